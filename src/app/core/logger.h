#pragma once

#include "app/const.h"
#include "app/core/loghistory.h"
#include "app/stdext/format.h"

#include <atomic>
#include <cstdint>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

class Logger
{
public:
    using OnLogCallback = std::function<void(Fw::LogLevel, std::string_view, long long)>;
    // Set by the script host: the traceback of the running script while an
    // engine function called from a script runs, otherwise an empty text.
    using ScriptTracebackHook = std::function<std::string()>;
    // Set by the window layer: shows the fatal message box. May be called
    // from any thread, and only when a display exists.
    using FatalDisplayHook = std::function<void(std::string_view)>;

    static constexpr size_t MaxLastMessages = 1000;
    // Longer lines are kept cut to this many bytes (and "...") in the last lines.
    static constexpr size_t MaxLastMessageLength = 4096;

    using LogMessage = LogHistory::Line;

    void log(Fw::LogLevel level, std::string_view message);
    void logFunc(Fw::LogLevel level, std::string_view message, std::string_view prettyFunction);

    void fine(std::string_view what) { log(Fw::LogFine, what); }
    void debug(std::string_view what) { log(Fw::LogDebug, what); }
    void info(std::string_view what) { log(Fw::LogInfo, what); }
    void warning(std::string_view what) { log(Fw::LogWarning, what); }
    void error(std::string_view what) { log(Fw::LogError, what); }
    [[noreturn]] void fatal(std::string_view what);
    // The scripts' fatal: a level set above fatal drops the line, which then
    // does not end the process.
    void logFatal(std::string_view what) { log(Fw::LogFatal, what); }

    template<typename... Args>
    void debug(std::string_view fmt, Args&&... args) { log(Fw::LogDebug, stdext::format(fmt, std::forward<Args>(args)...)); }
    template<typename... Args>
    void info(std::string_view fmt, Args&&... args) { log(Fw::LogInfo, stdext::format(fmt, std::forward<Args>(args)...)); }
    template<typename... Args>
    void warning(std::string_view fmt, Args&&... args) { log(Fw::LogWarning, stdext::format(fmt, std::forward<Args>(args)...)); }
    template<typename... Args>
    void error(std::string_view fmt, Args&&... args) { log(Fw::LogError, stdext::format(fmt, std::forward<Args>(args)...)); }
    template<typename... Args>
    [[noreturn]] void fatal(std::string_view fmt, Args&&... args) { fatal(std::string_view(stdext::format(fmt, std::forward<Args>(args)...))); }

    void traceError(std::string_view what);
    void traceWarning(std::string_view what);
    void traceDebug(std::string_view what);
    template<typename... Args>
    void traceError(std::string_view fmt, Args&&... args) { traceError(std::string_view(stdext::format(fmt, std::forward<Args>(args)...))); }
    template<typename... Args>
    void traceWarning(std::string_view fmt, Args&&... args) { traceWarning(std::string_view(stdext::format(fmt, std::forward<Args>(args)...))); }
    template<typename... Args>
    void traceDebug(std::string_view fmt, Args&&... args) { traceDebug(std::string_view(stdext::format(fmt, std::forward<Args>(args)...))); }

    // Another running instance that writes the file keeps it: this one then
    // writes beside it under a numbered name and says so in its first line.
    void setLogFile(std::string_view file);
    // The name the log file was opened under, empty before setLogFile.
    std::string getLogFile() const;
    // Writes out every buffered line; buffered lines are also written once a
    // second, so a crash loses at most that much.
    void flush();
    // For a process about to end: writes out every line and lets no thread
    // log another, so the console never shows a line the log file lacks.
    void flushAndHold();
    void setOnLog(const OnLogCallback& onLog);
    void fireOldMessages();

    void setLevel(Fw::LogLevel level) { m_level.store(level, std::memory_order_relaxed); }
    Fw::LogLevel getLevel() const { return m_level.load(std::memory_order_relaxed); }

    // The thread index (stdext::get_thread_id) that writes every line while
    // the loops run; -1 lets every thread write its own lines.
    void setLoggingThread(int threadId) { m_loggingThread.store(threadId, std::memory_order_release); }
    int getLoggingThread() const { return m_loggingThread.load(std::memory_order_acquire); }

    void setScriptTracebackHook(ScriptTracebackHook hook) { m_scriptTraceback = std::move(hook); }
    void setFatalDisplayHook(FatalDisplayHook hook) { m_fatalDisplay = std::move(hook); }

    const LogHistory& getLastMessages() const { return m_logMessages; }

private:
    bool isDropped(Fw::LogLevel level) const;
    bool isForeignThread() const;
    // The text as the last lines keep it; valid until this thread logs again.
    std::string_view write(Fw::LogLevel level, std::string_view message);
    void remember(Fw::LogLevel level, std::string_view message);
    [[noreturn]] void endProcess(std::string_view message);

    LogHistory m_logMessages{ MaxLastMessages };
    OnLogCallback m_onLog;
    std::ofstream m_outFile;
    // Guards the last lines, the listener and the fallback file: before and
    // after the loops several threads may log at once.
    mutable std::mutex m_mutex;
    // Held over a whole line, both sinks: flushAndHold takes it for good.
    std::mutex m_lineMutex;
    std::atomic<Fw::LogLevel> m_level{ Fw::LogDebug };
    std::atomic<int> m_loggingThread{ -1 };
    std::atomic<bool> m_fatalSeen{ false };
    std::string m_logFile;
    ScriptTracebackHook m_scriptTraceback;
    FatalDisplayHook m_fatalDisplay;
};

extern Logger g_logger;
