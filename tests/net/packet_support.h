#pragma once

#include "protocol_support.h"

#include "app/core/clock.h"
#include "app/core/eventdispatcher.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace nettest {

// Runs in a fresh working directory with a pinned clock; records land in
// its "records" folder.
class PacketRecordTest : public ProtocolTest
{
protected:
    void SetUp() override
    {
        ProtocolTest::SetUp();
        m_previous = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / "qen-records-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_directory = pattern;
        std::filesystem::current_path(m_directory);
        g_dispatcher.init();
        setNow(1000000);
    }
    void TearDown() override
    {
        g_dispatcher.poll();
        g_clock.pinForTesting(-1);
        g_clock.update();
        std::filesystem::current_path(m_previous);
        std::filesystem::remove_all(m_directory);
        ProtocolTest::TearDown();
    }

    void setNow(int64_t millis)
    {
        m_now = millis;
        g_clock.pinForTesting(millis * 1000);
        g_clock.update();
    }
    // Moves the clock on and runs what became due, then the network jobs.
    void advance(int64_t millis)
    {
        setNow(m_now + millis);
        g_dispatcher.poll();
        Connection::poll();
    }

    static std::string readFile(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }
    static void writeRecord(const std::string& name, const std::string& text)
    {
        std::filesystem::create_directories("records");
        std::ofstream(std::filesystem::path("records") / name, std::ios::binary) << text;
    }

    std::filesystem::path m_directory;
    std::filesystem::path m_previous;
    int64_t m_now{ 0 };
};

}
