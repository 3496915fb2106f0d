#pragma once

// The sound tests' ground: OpenAL Soft on its null backend (set by CTest,
// and here as well for a binary started by hand), QEN_HEADLESS out of the
// way unless a test sets it, a fade clock and a shared clock the test moves,
// and a mounted temporary folder for sound files.

#include "app/core/clock.h"
#include "app/core/logger.h"
#include "resources/resourcemanager.h"
#include "script/luatest.h"
#include "sound/manager/soundmanager.h"
#include "sound/sources/soundsource.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include <unistd.h>

namespace soundtest {

inline float g_fadeNow = 0;
inline float fadeNow() { return g_fadeNow; }

// Keeps an environment variable's value and puts it back.
class EnvGuard
{
public:
    explicit EnvGuard(const char* name) : m_name(name)
    {
        if (const char* value = std::getenv(name))
            m_saved = value;
    }
    ~EnvGuard()
    {
        if (m_saved)
            setenv(m_name, m_saved->c_str(), 1);
        else
            unsetenv(m_name);
    }
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_saved;
};

inline size_t countOf(std::string_view text, std::string_view what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}

class SoundTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("ALSOFT_DRIVERS", "null", 0);
        unsetenv("QEN_HEADLESS");
        g_fadeNow = 0;
        SoundSource::setFadeClock(fadeNow);
        g_resources.init(nullptr);
        char pattern[] = "/tmp/qen-sound-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_folder = pattern;
        ASSERT_TRUE(g_resources.addSearchPath(m_folder.string(), true));
    }
    void TearDown() override
    {
        g_clock.pinForTesting(-1);
        g_clock.update();
        g_sounds.terminate();
        g_sounds = SoundManager();
        SoundSource::setFadeClock(nullptr);
        g_resources.terminate();
        std::filesystem::remove_all(m_folder);
    }

    // A sound poll the given time after the last one (100 ms: one that runs).
    void pollSounds(int64_t ms = 100)
    {
        m_now += ms;
        g_clock.pinForTesting(m_now * 1000);
        g_clock.update();
        g_sounds.poll();
    }

    // A file of the mounted folder, by its virtual path without the "/".
    void writeFile(const std::string& name, std::string_view bytes) const
    {
        const auto path = m_folder / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    EnvGuard m_headless{ "QEN_HEADLESS" };
    int64_t m_now{ 1000 };
    std::filesystem::path m_folder;
};

}
