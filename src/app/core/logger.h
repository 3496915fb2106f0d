#pragma once

#include "app/const.h"
#include "app/stdext/format.h"

#include <cstdint>
#include <deque>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>

class Logger
{
public:
    using OnLogCallback = std::function<void(Fw::LogLevel, std::string_view, long long)>;

    struct LogMessage
    {
        Fw::LogLevel level;
        std::string message;
        int64_t when;
    };

    void log(Fw::LogLevel level, std::string_view message);
    void logFunc(Fw::LogLevel level, std::string_view message, std::string_view prettyFunction);

    void fine(std::string_view what) { log(Fw::LogFine, what); }
    void debug(std::string_view what) { log(Fw::LogDebug, what); }
    void info(std::string_view what) { log(Fw::LogInfo, what); }
    void warning(std::string_view what) { log(Fw::LogWarning, what); }
    void error(std::string_view what) { log(Fw::LogError, what); }
    [[noreturn]] void fatal(std::string_view what);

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

    void setLogFile(std::string_view file);
    void setOnLog(const OnLogCallback& onLog) { m_onLog = onLog; }
    void fireOldMessages();

    void setLevel(Fw::LogLevel level) { m_level = level; }
    Fw::LogLevel getLevel() const { return m_level; }

    const std::deque<LogMessage>& getLastMessages() const { return m_logMessages; }

private:
    std::deque<LogMessage> m_logMessages;
    OnLogCallback m_onLog;
    std::ofstream m_outFile;
    Fw::LogLevel m_level{ Fw::LogDebug };
};

extern Logger g_logger;
