#include "app/core/eventdispatcher.h"
#include "app/core/logger.h"
#include "app/stdext/thread.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Replaces the leading "[date time.millis]" of every line with "[T]"; a line
// without a well-formed stamp is left as it is, so the comparison fails.
std::string maskTimes(const std::string& text)
{
    static const std::regex stamp(R"(^\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3}\])");
    std::istringstream in(text);
    std::string out;
    std::string line;
    while (std::getline(in, line)) {
        out += std::regex_replace(line, stamp, "[T]", std::regex_constants::format_first_only);
        out += '\n';
    }
    return out;
}

std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

class TempDir
{
public:
    TempDir()
    {
        std::string pattern = (fs::temp_directory_path() / "qen-logger-XXXXXX").string();
        m_path = ::mkdtemp(pattern.data());
    }
    ~TempDir() { fs::remove_all(m_path); }
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

class LoggerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        reset();
        g_dispatcher.init();
        g_dispatcher.poll();
    }
    void TearDown() override { reset(); }

    static void reset()
    {
        g_logger.setLevel(Fw::LogDebug);
        g_logger.setOnLog(nullptr);
        g_logger.setLoggingThread(-1);
        g_logger.setScriptTracebackHook(nullptr);
        g_logger.setFatalDisplayHook(nullptr);
    }

    static std::string lastText() { return g_logger.getLastMessages().back().message; }

    // Console output of fn, with the time stamps masked.
    template<typename Fn>
    static std::string console(Fn&& fn)
    {
        testing::internal::CaptureStdout();
        fn();
        return maskTimes(testing::internal::GetCapturedStdout());
    }
};

TEST_F(LoggerTest, ConsoleLinesColourTheLevelName)
{
    EXPECT_EQ(console([] { g_logger.info("hello {}", "world"); }), "[T] [\033[32minfo\033[m] hello world\n");
    EXPECT_EQ(console([] { g_logger.warning("careful"); }), "[T] [\033[33m\033[1mwarning\033[m] careful\n");
    EXPECT_EQ(console([] { g_logger.error("broken: {}", 42); }), "[T] [\033[31m\033[1merror\033[m] broken: 42\n");
    // Braces in a plain text are not a format.
    EXPECT_EQ(console([] { g_logger.log(Fw::LogInfo, "{not a format}"); }), "[T] [\033[32minfo\033[m] {not a format}\n");
}

TEST_F(LoggerTest, FileLinesCarryThePlainLevelNameAndTheFileIsTruncated)
{
    TempDir dir;
    const fs::path file = dir.path() / "client.log";
    std::ofstream(file) << "old content\n";

    console([&] {
        g_logger.setLogFile(file.string());
        g_logger.info("one");
        g_logger.warning("two");
        g_logger.error("three");
        g_logger.log(static_cast<Fw::LogLevel>(9), "above fatal is info");
    });
    EXPECT_EQ(maskTimes(readAll(file)), "[T] [info] one\n"
                                        "[T] [warning] two\n"
                                        "[T] [error] three\n"
                                        "[T] [info] above fatal is info\n");
}

TEST_F(LoggerTest, SecondLogFileReplacesTheFirst)
{
    TempDir dir;
    const fs::path first = dir.path() / "first.log";
    const fs::path second = dir.path() / "second.log";
    console([&] {
        g_logger.setLogFile(first.string());
        g_logger.info("to first");
        g_logger.setLogFile(second.string());
        g_logger.info("to second");
    });
    EXPECT_EQ(maskTimes(readAll(first)), "[T] [info] to first\n");
    EXPECT_EQ(maskTimes(readAll(second)), "[T] [info] to second\n");
}

TEST_F(LoggerTest, UnwritableLogFileIsReportedAndLoggingGoesOn)
{
    TempDir dir;
    const fs::path blocker = dir.path() / "plain-file";
    std::ofstream(blocker) << "x";
    // Below a regular file nothing can be created, not even by root.
    const std::string file = (blocker / "client.log").string();

    const std::string out = console([&] {
        g_logger.setLogFile(file);
        g_logger.info("still logging");
    });

    const auto& lines = g_logger.getLastMessages();
    ASSERT_GE(lines.size(), 3u);
    const auto& spdlogFailure = lines[lines.size() - 3];
    const auto& fallbackFailure = lines[lines.size() - 2];
    EXPECT_EQ(spdlogFailure.level, Fw::LogError);
    EXPECT_TRUE(spdlogFailure.message.starts_with("Unable to save log to '" + file + "' using spdlog: ")) << spdlogFailure.message;
    EXPECT_EQ(fallbackFailure.level, Fw::LogError);
    EXPECT_EQ(fallbackFailure.message, "Unable to save log to '" + file + "'");
    EXPECT_EQ(lines.back().message, "still logging");
    EXPECT_NE(out.find("[T] [\033[32minfo\033[m] still logging\n"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(LoggerTest, LevelFilter)
{
    struct Case
    {
        Fw::LogLevel minimum;
        Fw::LogLevel level;
        bool written;
    };
    const Case cases[] = {
        { Fw::LogFine, Fw::LogFine, false },       // fine and debug are never written
        { Fw::LogFine, Fw::LogDebug, false },
        { Fw::LogFine, Fw::LogInfo, true },
        { Fw::LogDebug, Fw::LogInfo, true },       // the default lets info through
        { Fw::LogError, Fw::LogWarning, false },
        { Fw::LogError, Fw::LogError, true },
        { static_cast<Fw::LogLevel>(6), Fw::LogError, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "minimum " << int(c.minimum) << ", level " << int(c.level));
        g_logger.setLevel(c.minimum);
        const size_t before = g_logger.getLastMessages().size();
        const std::string text = "filtered " + std::to_string(c.level);
        const std::string out = console([&] { g_logger.log(c.level, text); });
        const bool remembered = g_logger.getLastMessages().size() != before && lastText() == text;
        EXPECT_EQ(remembered, c.written);
        EXPECT_EQ(out.find(text) != std::string::npos, c.written) << out;
    }
}

TEST_F(LoggerTest, KeepsTheLastThousandLinesForTheListener)
{
    console([] {
        for (int i = 1; i <= 1001; ++i)
            g_logger.info("line {}", i);
    });
    const auto& lines = g_logger.getLastMessages();
    ASSERT_EQ(lines.size(), Logger::MaxLastMessages);
    EXPECT_EQ(lines.front().message, "line 2");
    EXPECT_EQ(lines.back().message, "line 1001");

    std::vector<std::string> fired;
    g_logger.setOnLog([&](Fw::LogLevel level, std::string_view text, long long when) {
        EXPECT_EQ(level, Fw::LogInfo);
        EXPECT_GT(when, 1700000000);
        fired.emplace_back(text);
    });
    g_logger.fireOldMessages();
    ASSERT_EQ(fired.size(), 1000u);
    EXPECT_EQ(fired.front(), "line 2");
    EXPECT_EQ(fired.back(), "line 1001");
}

TEST_F(LoggerTest, TheLastLinesKeepLongLinesCutAtACharacter)
{
    const size_t limit = Logger::MaxLastMessageLength;
    // "é" is two bytes: the first sits on the limit's last byte.
    const std::string accented = std::string(limit - 1, 'a') + "\xC3\xA9" + std::string(100, 'b');
    const std::string exact(limit, 'x');
    const std::string shown = console([&] {
        g_logger.info(accented);
        g_logger.info(exact);
    });
    EXPECT_NE(shown.find(accented), std::string::npos) << "the console keeps the whole line";
    const auto& lines = g_logger.getLastMessages();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.end()[-2].message, std::string(limit - 1, 'a') + "...");
    EXPECT_EQ(lines.back().message, exact);
}

TEST_F(LoggerTest, TraceLinesEndWithTheShortNameOfTheirFunction)
{
    console([] { g_logger.traceError("plain"); });
    EXPECT_EQ(lastText(), "plain\nat:\n\t[C++]: Logger::traceError");
    console([] { g_logger.traceWarning("formatted {}", 7); });
    EXPECT_EQ(lastText(), "formatted 7\nat:\n\t[C++]: Logger::traceWarning");

    struct Case
    {
        std::string_view signature;
        std::string_view suffix;
    };
    const Case cases[] = {
        { "void Logger::traceError(std::string_view)", "\nat:\n\t[C++]: Logger::traceError" },
        { "void Logger::traceError(std::string_view, Args&& ...) [with Args = {int}; std::string_view = std::basic_string_view<char>]",
          "\nat:\n\t[C++]: Logger::traceError" },
        { "static std::shared_ptr<Event> EventDispatcher::addEvent(const std::function<void()>&)", "\nat:\n\t[C++]: EventDispatcher::addEvent" },
        { "main", "\nat:\n\t[C++]: main" },
        { "", "" },
        { "(anonymous)", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signature);
        console([&] { g_logger.logFunc(Fw::LogWarning, "text", c.signature); });
        EXPECT_EQ(lastText(), "text" + std::string(c.suffix));
    }
}

TEST_F(LoggerTest, ScriptTracebackGoesBeforeTheEnginePlace)
{
    g_logger.setScriptTracebackHook([] { return std::string("\nstack traceback:\n\tinit.lua:3: in main chunk"); });
    console([] { g_logger.traceError("bad call"); });
    EXPECT_EQ(lastText(), "bad call\nstack traceback:\n\tinit.lua:3: in main chunk\nat:\n\t[C++]: Logger::traceError");
}

TEST_F(LoggerTest, ListenerIsCalledOnlyFromTheDispatcher)
{
    struct Call
    {
        Fw::LogLevel level;
        std::string text;
        long long when;
    };
    std::vector<Call> calls;
    const auto listener = [&](Fw::LogLevel level, std::string_view text, long long when) {
        calls.push_back({ level, std::string(text), when });
    };

    console([] { g_logger.info("before the listener"); });
    g_logger.setOnLog(listener);
    g_dispatcher.poll();
    EXPECT_TRUE(calls.empty()) << "earlier lines only come through fireOldMessages";

    const long long start = std::time(nullptr);
    console([] {
        g_logger.warning("seen");
        g_logger.debug("never written");
    });
    EXPECT_TRUE(calls.empty());
    g_dispatcher.poll();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].level, Fw::LogWarning);
    EXPECT_EQ(calls[0].text, "seen");
    EXPECT_GE(calls[0].when, start);
    EXPECT_LE(calls[0].when, std::time(nullptr));

    // The listener set when the event runs is the one called.
    console([] { g_logger.error("listener gone"); });
    g_logger.setOnLog(nullptr);
    g_dispatcher.poll();
    EXPECT_EQ(calls.size(), 1u);
}

class LoggerConcurrency : public LoggerTest
{
};

TEST_F(LoggerConcurrency, WorkerLinesWaitForTheLoggingThreadsNextPoll)
{
    TempDir dir;
    const fs::path file = dir.path() / "late.log";
    g_logger.setLoggingThread(stdext::get_thread_id());

    const std::string whileWorking = console([&] {
        std::thread([&] {
            g_logger.warning("from a worker");
            g_logger.traceError("traced by a worker");
            g_logger.setLogFile(file.string());
            g_logger.info("into the file");
        }).join();
        g_logger.info("own line");
    });
    EXPECT_EQ(whileWorking, "[T] [\033[32minfo\033[m] own line\n");
    // The history is capped, so its size tells nothing once it is full.
    EXPECT_EQ(lastText(), "own line");
    EXPECT_FALSE(fs::exists(file));

    const std::string atPoll = console([] { g_dispatcher.poll(); });
    EXPECT_EQ(atPoll, "[T] [\033[33m\033[1mwarning\033[m] from a worker\n"
                      "[T] [\033[31m\033[1merror\033[m] traced by a worker\n"
                      "at:\n"
                      "\t[C++]: Logger::traceError\n"
                      "[T] [\033[32minfo\033[m] into the file\n");
    EXPECT_EQ(maskTimes(readAll(file)), "[T] [info] into the file\n");
    EXPECT_EQ(lastText(), "into the file");

    // Without a logging thread every thread writes its own lines at once.
    g_logger.setLoggingThread(-1);
    const std::string direct = console([] { std::thread([] { g_logger.info("at once"); }).join(); });
    EXPECT_EQ(direct, "[T] [\033[32minfo\033[m] at once\n");
}

TEST_F(LoggerConcurrency, LinesFromManyThreadsStayWholeWithoutALoggingThread)
{
    constexpr int threads = 4;
    constexpr int perThread = 200;
    testing::internal::CaptureStdout();
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([t] {
            for (int i = 0; i < perThread; ++i)
                g_logger.info("thread {} line {}", t, i);
        });
    for (auto& thread : pool)
        thread.join();
    const std::string out = testing::internal::GetCapturedStdout();

    std::vector<int> seen(threads, 0);
    for (const auto& line : g_logger.getLastMessages()) {
        if (!line.message.starts_with("thread "))
            continue;
        int t = -1;
        int i = -1;
        ASSERT_EQ(std::sscanf(line.message.c_str(), "thread %d line %d", &t, &i), 2) << line.message;
        ASSERT_GE(t, 0);
        ASSERT_LT(t, threads);
        EXPECT_EQ(i, seen[t]++) << "lines of one thread keep their order";
    }
    for (int t = 0; t < threads; ++t)
        EXPECT_EQ(seen[t], perThread);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), threads * perThread);
}

// Fatal lines end the process: each case runs in a child process.
class LoggerDeathTest : public LoggerTest
{
protected:
    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        LoggerTest::SetUp();
    }
};

TEST_F(LoggerDeathTest, FatalEndsWith255AndShowsTheBoxOnlyWithADisplay)
{
    struct Case
    {
        const char* display;
        const char* headless;
        bool boxShown;
    };
    const Case cases[] = {
        { nullptr, nullptr, false },
        { "", nullptr, false },
        { ":99", "1", false },
        { ":99", nullptr, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "DISPLAY=" << (c.display ? c.display : "(unset)")
                                        << " QEN_HEADLESS=" << (c.headless ? c.headless : "(unset)"));
        const auto run = [&] {
            c.display ? ::setenv("DISPLAY", c.display, 1) : ::unsetenv("DISPLAY");
            c.headless ? ::setenv("QEN_HEADLESS", c.headless, 1) : ::unsetenv("QEN_HEADLESS");
            // A box that must not appear ends the child with another status
            // instead of waiting for a click.
            g_logger.setFatalDisplayHook([&](std::string_view message) {
                std::fprintf(stderr, "box: %.*s\n", int(message.size()), message.data());
                std::fflush(stderr);
                if (!c.boxShown)
                    std::_Exit(3);
            });
            g_logger.fatal("cannot go on: {}", 1);
        };
        EXPECT_EXIT(run(), testing::ExitedWithCode(255),
                    c.boxShown ? "FATAL ERROR: cannot go on: 1\nbox: cannot go on: 1\n" : "FATAL ERROR: cannot go on: 1\n");
    }
}

TEST_F(LoggerDeathTest, FatalFromAWorkerThreadEndsTheProcess)
{
    const auto run = [] {
        ::unsetenv("DISPLAY");
        // Another thread is the logging thread: the fatal line must still
        // end the process at once instead of being handed over.
        g_logger.setLoggingThread(stdext::get_thread_id());
        std::thread([] { g_logger.log(Fw::LogFatal, "worker gave up"); }).join();
        std::_Exit(4);
    };
    EXPECT_EXIT(run(), testing::ExitedWithCode(255), "FATAL ERROR: worker gave up\n");
}

TEST_F(LoggerDeathTest, LevelAboveFatalSilencesFatalLinesButFatalStillNeverReturns)
{
    const auto logged = [] {
        ::unsetenv("DISPLAY");
        g_logger.setLevel(static_cast<Fw::LogLevel>(6));
        g_logger.log(Fw::LogFatal, "dropped");
        std::_Exit(5);
    };
    EXPECT_EXIT(logged(), testing::ExitedWithCode(5), "");

    const auto fatal = [] {
        ::unsetenv("DISPLAY");
        g_logger.setLevel(static_cast<Fw::LogLevel>(6));
        g_logger.fatal("dropped but final");
    };
    EXPECT_EXIT(fatal(), testing::ExitedWithCode(255), "FATAL ERROR: dropped but final\n");
}

}

namespace {

TEST_F(LoggerTest, ALogFileInUseElsewhereIsLeftAloneAndLinesReachTheDiskWithinASecond)
{
    TempDir dir;
    const fs::path file = dir.path() / "client.log";
    const fs::path beside = dir.path() / "client-2.log";
    std::ofstream(file) << "theirs\n";
    // Another running instance writes this file and holds its lock.
    const int theirs = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(theirs, 0);
    ASSERT_EQ(::flock(theirs, LOCK_EX), 0);

    console([&] { g_logger.setLogFile(file.string()); });
    // Outside the capture, which flushes every stream when it ends.
    g_logger.info("mine");
    EXPECT_EQ(readAll(file), "theirs\n");
    EXPECT_EQ(g_logger.getLogFile(), beside.string());

    // Info lines are buffered; the periodic flush writes them out unasked.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (readAll(beside).find("mine") == std::string::npos && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(maskTimes(readAll(beside)), "[T] [warning] Log file '" + file.string() +
                                              "' is in use by another instance; this one writes to '" +
                                              beside.string() + "'\n[T] [info] mine\n");
    ::close(theirs);
}

}
