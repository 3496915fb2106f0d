#include "program/childprocess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Not the sample: its window title belongs to the sample's own test.
const std::string LoggedDir = QEN_TEST_DATA_DIR "/program/logged";
const std::string BusyDir = QEN_TEST_DATA_DIR "/program/busy";
const std::string ModulesDir = QEN_TEST_DATA_DIR "/program/modules";

class UserDir
{
public:
    UserDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qen-user-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~UserDir() { std::filesystem::remove_all(m_path); }
    const std::filesystem::path& path() const { return m_path; }
    std::string arg() const { return "--user-dir=" + m_path.string(); }

private:
    std::filesystem::path m_path;
};

std::string readText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The texts of the console lines that hold marker, without time and level.
std::vector<std::string> messages(const std::string& out, const std::string& marker)
{
    std::vector<std::string> found;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        const size_t at = line.find(marker);
        if (at != std::string::npos)
            found.push_back(line.substr(at));
    }
    return found;
}

// A whole log: every line ends, and every line of the start-up script that
// the console showed after the log was opened is in it.
void expectWholeLog(const std::filesystem::path& log, const std::string& out)
{
    if (!std::filesystem::exists(log))
        return; // the run ended before the log file was set
    const std::string text = readText(log);
    ASSERT_TRUE(text.empty() || text.back() == '\n') << text;
    for (const auto& line : messages(out, "logged: "))
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n--- log\n" << text << "--- console\n" << out;
}

ChildProcess::Options loggedRun(const UserDir& user)
{
    return { { "--no-update", user.arg() }, LoggedDir, { "QEN_HEADLESS=1" }, {} };
}

TEST(SignalRunTest, SignalsAcrossStartUpAndShutDownEndInOrder)
{
    // From the first delay on the signal is repeated every few milliseconds
    // until the process is gone, so the later signals land in every moment
    // of the shut-down too, also after the default handlers came back.
    struct Case
    {
        int delayMillis;
        int signal;
    };
    const std::vector<Case> cases{ { 0, SIGTERM },   { 15, SIGINT },   { 40, SIGTERM },  { 80, SIGINT },
                                   { 150, SIGTERM }, { 300, SIGINT },  { 600, SIGTERM }, { 1000, SIGINT } };
    for (const Case& c : cases) {
        SCOPED_TRACE("signal " + std::to_string(c.signal) + " after " + std::to_string(c.delayMillis) + " ms");
        UserDir user;
        ChildProcess program(QEN_PROGRAM, loggedRun(user));
        ASSERT_TRUE(program.started());
        std::this_thread::sleep_for(std::chrono::milliseconds(c.delayMillis));
        int status = -1;
        for (int round = 0; round < 2000 && status == -1; ++round) {
            program.signal(c.signal);
            status = program.wait(std::chrono::milliseconds(5));
        }
        if (status == -1)
            status = program.wait();
        EXPECT_TRUE(status == 0 || status == 128 + c.signal) << status << "\n" << program.output();
        expectWholeLog(user.path() / "quennith.log", program.output());
    }
}

TEST(SignalRunTest, AStartScriptThatNeverReturnsEndsOnSigterm)
{
    UserDir user;
    ChildProcess program(QEN_PROGRAM, { { "--no-update", user.arg() }, BusyDir, { "QEN_HEADLESS=1" }, {} });
    ASSERT_TRUE(program.waitForOutput("busy: start")) << program.output();
    program.signal(SIGTERM);
    EXPECT_EQ(program.wait(std::chrono::seconds(10)), 128 + SIGTERM) << program.output();
    const std::string log = readText(user.path() / "quennith.log");
    EXPECT_NE(log.find("busy: start"), std::string::npos) << log;
    EXPECT_NE(log.find("Stopped by SIGTERM before the main loop polled"), std::string::npos) << log;
}

TEST(SignalRunTest, TwoInstancesOnOneUserFolderKeepBothLogs)
{
    UserDir user;
    ChildProcess first(QEN_PROGRAM, loggedRun(user));
    ASSERT_TRUE(first.waitForOutput("logged: running until closed")) << first.output();
    ChildProcess second(QEN_PROGRAM, loggedRun(user));
    ASSERT_TRUE(second.waitForOutput("logged: running until closed")) << second.output();
    first.signal(SIGTERM);
    second.signal(SIGTERM);
    EXPECT_EQ(first.wait(), 0) << first.output();
    EXPECT_EQ(second.wait(), 0) << second.output();

    const std::string firstLog = readText(user.path() / "quennith.log");
    const std::string secondLog = readText(user.path() / "quennith-2.log");
    for (const std::string* log : { &firstLog, &secondLog }) {
        EXPECT_NE(log->find("logged: start-up script ran"), std::string::npos) << *log;
        EXPECT_NE(log->find("logged: shutting down"), std::string::npos) << *log;
    }
    EXPECT_EQ(firstLog.find("in use by another instance"), std::string::npos) << firstLog;
    const std::string firstLine = secondLog.substr(0, secondLog.find('\n'));
    EXPECT_NE(firstLine.find("Log file '" + (user.path() / "quennith.log").string() +
                             "' is in use by another instance; this one writes to '" +
                             (user.path() / "quennith-2.log").string() + "'"),
              std::string::npos)
        << secondLog;
}

TEST(SignalRunTest, WithoutAWriteDirectoryTheStartScriptsOpenNoLogFile)
{
    for (const std::string& dir : { LoggedDir, ModulesDir }) {
        SCOPED_TRACE(dir);
        ChildProcess program(QEN_PROGRAM, { { "--no-update", "--user-dir=/dev/null/qen" }, dir, { "QEN_HEADLESS=1" }, {} });
        ASSERT_TRUE(program.started());
        if (dir == LoggedDir) {
            ASSERT_TRUE(program.waitForOutput("logged: running until closed")) << program.output();
            program.signal(SIGTERM);
        }
        EXPECT_EQ(program.wait(), 0) << program.output();
        EXPECT_NE(program.output().find("Unable to create user directory '/dev/null/qen'"), std::string::npos)
            << program.output();
        EXPECT_EQ(program.output().find("Unable to save log to"), std::string::npos) << program.output();
        EXPECT_EQ(program.output().find("'/quennith.log'"), std::string::npos) << program.output();
    }
}

}
