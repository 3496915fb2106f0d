#include "app/core/logger.h"

#include <cstdio>
#include <cstdlib>

// First cut: plain standard output; the spdlog sinks, the logging thread and
// the fatal path follow.
Logger g_logger;

void Logger::log(Fw::LogLevel level, std::string_view message)
{
    if (level <= Fw::LogDebug || level < m_level)
        return;
    std::fwrite(message.data(), 1, message.size(), stdout);
    std::fputc('\n', stdout);
    if (level >= Fw::LogError)
        std::fflush(stdout);
}

void Logger::logFunc(Fw::LogLevel level, std::string_view message, std::string_view)
{
    log(level, message);
}

void Logger::fatal(std::string_view what)
{
    log(Fw::LogFatal, what);
    std::fflush(nullptr);
    std::_Exit(255);
}

void Logger::traceError(std::string_view what) { logFunc(Fw::LogError, what, __PRETTY_FUNCTION__); }
void Logger::traceWarning(std::string_view what) { logFunc(Fw::LogWarning, what, __PRETTY_FUNCTION__); }
void Logger::traceDebug(std::string_view what) { logFunc(Fw::LogDebug, what, __PRETTY_FUNCTION__); }

void Logger::setLogFile(std::string_view) {}

void Logger::fireOldMessages()
{
    if (!m_onLog)
        return;
    for (const auto& m : m_logMessages)
        m_onLog(m.level, m.message, m.when);
}
