#include "updater/relaunch.h"
#include "updater/updatersettings.h"

#include "app/platform/platform.h"
#include "waitlimit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

using namespace qen::updater;

namespace {

std::vector<std::string> splitNul(const std::string& text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1)
        parts.push_back(text.substr(start, end - start));
    return parts;
}

class RelaunchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_root = std::filesystem::temp_directory_path() / ("qen-relaunch-" + std::to_string(::getpid()));
        m_folder = m_root / "Quennith 74 \"build\"";
        std::filesystem::create_directories(m_folder);
        m_exe = (m_folder / "quennith").string();
        std::filesystem::copy_file(QEN_RELAUNCH_HELPER, m_exe);
        std::filesystem::permissions(m_exe, std::filesystem::perms::owner_all);
        m_record = (m_root / "record").string();
        ::setenv("QEN_RELAUNCH_RECORD", m_record.c_str(), 1);
    }
    void TearDown() override
    {
        ::unsetenv("QEN_RELAUNCH_RECORD");
        std::filesystem::remove_all(m_root);
    }

    std::vector<std::string> waitForRecord() const
    {
        const auto limit = std::chrono::steady_clock::now() + testwait::scaled(std::chrono::seconds(10));
        while (std::chrono::steady_clock::now() < limit) {
            std::ifstream in(m_record, std::ios::binary);
            if (in) {
                std::stringstream text;
                text << in.rdbuf();
                return splitNul(text.str());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return {};
    }

    std::filesystem::path m_root;
    std::filesystem::path m_folder;
    std::string m_exe;
    std::string m_record;
};

} // namespace

TEST_F(RelaunchTest, ArgumentsArriveIntactInTheExecutablesFolder)
{
    // A descriptor this process leaves open must not reach the new build.
    const int leaked = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaked, 3);
    const std::vector<std::string> arguments = {
        "--lang=pl", "two words", "", "say \"hi\"", "C:\\path with\\", "back\\\\slashes\\\"", "\t tab", "--updated",
    };
    ASSERT_TRUE(relaunchExecutable(m_exe, arguments));
    ::close(leaked);

    const std::vector<std::string> record = waitForRecord();
    ASSERT_EQ(record.size(), arguments.size() + 2);
    EXPECT_EQ(record[0], m_folder.string());
    EXPECT_EQ(record[1], "");
    EXPECT_EQ(std::vector<std::string>(record.begin() + 2, record.end()), arguments);
}

TEST_F(RelaunchTest, PathThatCannotStartGivesFalse)
{
    EXPECT_FALSE(relaunchExecutable((m_folder / "missing").string(), { "--updated" }));
    const std::string plain = (m_folder / "plain").string();
    std::ofstream(plain) << "#!/bin/sh\n";
    std::filesystem::permissions(plain, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_FALSE(relaunchExecutable(plain, { "--updated" }));
    EXPECT_FALSE(relaunchExecutable("", {}));
}

TEST(UpdaterOpenSite, OnlyWebAddressesReachTheOpener)
{
    std::vector<std::vector<std::string>> started;
    g_platform.setLauncher([&started](const std::vector<std::string>& argv) {
        started.push_back(argv);
        return true;
    });
    const std::string page = buildUpdaterSettings().downloadPageUrl();
    openInShell(page);
    openInShell("http://127.0.0.1/download");
    for (const char* other : { "file:///etc/passwd", "ftp://host/file", "javascript:alert(1)", "", "/usr/bin/xterm",
                               "--help https://x/" })
        openInShell(other);
    g_platform.setLauncher({});

    const std::vector<std::vector<std::string>> expected = { { "xdg-open", page },
                                                             { "xdg-open", "http://127.0.0.1/download" } };
    EXPECT_EQ(started, expected);
    EXPECT_TRUE(page.starts_with("https://"));
}
