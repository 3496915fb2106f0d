#include "app/core/logger.h"

#include "app/core/eventdispatcher.h"
#include "app/platform/platform.h"
#include "app/stdext/thread.h"

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

Logger g_logger;

namespace {

constexpr const char* ConsolePattern = "[%Y-%m-%d %H:%M:%S.%e] [%^%l%$] %v";
constexpr const char* FilePattern = "[%Y-%m-%d %H:%M:%S.%e] [%l] %v";
constexpr int FatalExitCode = 255;

struct LibraryLogger
{
    std::shared_ptr<spdlog::logger> logger;
    // Holds the one file sink of the last successful setLogFile; swapping
    // its content is locked by the sink itself, so lines written meanwhile
    // by other threads stay whole.
    std::shared_ptr<spdlog::sinks::dist_sink_mt> files;
};

// Never destroyed: lines logged by exit handlers and late static
// destructors still find their sinks.
LibraryLogger& libraryLogger()
{
    static LibraryLogger* instance = [] {
        auto* library = new LibraryLogger;
        try {
            auto console = std::make_shared<spdlog::sinks::stdout_color_sink_mt>();
            console->set_color_mode(spdlog::color_mode::always);
            console->set_pattern(ConsolePattern);
            auto files = std::make_shared<spdlog::sinks::dist_sink_mt>();
            // The file first: a line that shows on the console is already
            // on its way to the log, whatever ends the process next.
            auto logger = std::make_shared<spdlog::logger>("kvengine", spdlog::sinks_init_list{ files, console });
            logger->set_level(spdlog::level::trace);
            logger->flush_on(spdlog::level::warn);
            spdlog::set_default_logger(logger);
            library->logger = std::move(logger);
            library->files = std::move(files);
        } catch (...) {
            library->logger.reset();
            library->files.reset();
        }
        return library;
    }();
    return *instance;
}

spdlog::level::level_enum toLibraryLevel(Fw::LogLevel level)
{
    switch (level) {
        case Fw::LogFine: return spdlog::level::trace;
        case Fw::LogDebug: return spdlog::level::debug;
        case Fw::LogInfo: return spdlog::level::info;
        case Fw::LogWarning: return spdlog::level::warn;
        case Fw::LogError: return spdlog::level::err;
        case Fw::LogFatal: return spdlog::level::critical;
    }
    return spdlog::level::info;
}

std::string_view levelPrefix(Fw::LogLevel level)
{
    switch (level) {
        case Fw::LogWarning: return "WARNING: ";
        case Fw::LogError: return "ERROR: ";
        case Fw::LogFatal: return "FATAL ERROR: ";
        default: return {};
    }
}

std::string_view shortFunctionName(std::string_view signature)
{
    signature = signature.substr(0, signature.find('('));
    if (const size_t blank = signature.rfind(' '); blank != std::string_view::npos)
        signature.remove_prefix(blank + 1);
    return signature;
}

void writeAll(int fd, std::string_view text)
{
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written <= 0)
            return;
        text.remove_prefix(static_cast<size_t>(written));
    }
}

// The lock on the log file this process writes, held until it switches to
// another file; a second instance on the same user folder sees it taken.
struct LogFileLock
{
    std::string name;
    int fd{ -1 };
};

LogFileLock g_logFileLock;

std::string numberedName(const std::string& name, int number)
{
    const size_t slash = name.rfind('/');
    const size_t dot = name.rfind('.');
    const size_t at = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1) ? dot : name.size();
    return name.substr(0, at) + "-" + std::to_string(number) + name.substr(at);
}

// The first of name, name-2, name-3... that no other process writes. Where
// the file cannot even be opened, name comes back and the sink reports why.
std::string claimLogFile(const std::string& name)
{
    static std::mutex claiming;
    std::lock_guard lock(claiming);
    if (name == g_logFileLock.name)
        return name;
    constexpr int MaxInstances = 64;
    for (int number = 1; number <= MaxInstances; ++number) {
        const std::string candidate = number == 1 ? name : numberedName(name, number);
        if (candidate == g_logFileLock.name)
            return candidate;
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            return name;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            if (g_logFileLock.fd >= 0)
                ::close(g_logFileLock.fd);
            g_logFileLock = { candidate, fd };
            return candidate;
        }
        const int error = errno;
        ::close(fd);
        // A file system without locks cannot tell: write where asked.
        if (error != EWOULDBLOCK)
            return name;
    }
    return name;
}

void startPeriodicFlush()
{
    static std::once_flag started;
    std::call_once(started, [] { spdlog::flush_every(std::chrono::seconds(1)); });
}

bool displayAvailable()
{
    const char* display = std::getenv("DISPLAY");
    return display && *display && !std::getenv("QEN_HEADLESS");
}

}

bool Logger::isDropped(Fw::LogLevel level) const
{
    return level <= Fw::LogDebug || level < getLevel() ||
           (level == Fw::LogInfo && m_fatalSeen.load(std::memory_order_acquire));
}

bool Logger::isForeignThread() const
{
    const int loggingThread = getLoggingThread();
    return loggingThread >= 0 && loggingThread != static_cast<int>(stdext::get_thread_id());
}

void Logger::log(Fw::LogLevel level, std::string_view message)
{
    if (isDropped(level))
        return;

    // A fatal line ends the process from the thread that logs it: handing it
    // to the logging thread would let the caller run on.
    if (level == Fw::LogFatal) {
        write(level, message);
        endProcess(message);
    }

    if (isForeignThread()) {
        g_dispatcher.addEvent([this, level, text = std::string(message)] { log(level, text); });
        return;
    }

    remember(level, write(level, message));
}

std::string_view Logger::write(Fw::LogLevel level, std::string_view message)
{
    const std::lock_guard line(m_lineMutex);
    const auto& library = libraryLogger();
    std::string_view stored = message;
    if (library.logger) {
        library.logger->log(toLibraryLevel(level), message);
        if (level >= Fw::LogError)
            library.logger->flush();
    } else {
        // Reused: a line logged again and again allocates nothing.
        thread_local std::string line;
        line.assign(levelPrefix(level));
        line += message;
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stdout);
        stored = std::string_view(line.data(), line.size() - 1);
    }

    std::lock_guard lock(m_mutex);
    if (m_outFile.is_open() && m_outFile.good()) {
        m_outFile << stored << '\n';
        m_outFile.flush();
    }
    return stored;
}

namespace {

// Set while the listener runs on this thread: what it logs, and what its
// failure logs, is not handed back to it, or it would feed itself a line
// every poll.
thread_local bool t_inListener = false;

}

void Logger::remember(Fw::LogLevel level, std::string_view message)
{
    const int64_t now = std::time(nullptr);
    bool hasListener;
    {
        std::lock_guard lock(m_mutex);
        // A thousand lines of a hostile peer's dumps would hold hundreds of megabytes.
        m_logMessages.add(level, message, now, MaxLastMessageLength);
        hasListener = static_cast<bool>(m_onLog) && !t_inListener;
    }
    // The listener usually writes to the user interface: it runs from the
    // dispatcher, never inside a logging call, and it is the listener set
    // when the event runs that gets the line.
    if (hasListener)
        g_dispatcher.addEvent([this, level, text = std::string(message), now] {
            OnLogCallback onLog;
            {
                std::lock_guard lock(m_mutex);
                onLog = m_onLog;
            }
            if (!onLog)
                return;
            t_inListener = true;
            struct Leave
            {
                ~Leave() { t_inListener = false; }
            } leave;
            onLog(level, text, now);
        });
}

void Logger::logFunc(Fw::LogLevel level, std::string_view message, std::string_view prettyFunction)
{
    if (isDropped(level))
        return;
    if (level != Fw::LogFatal && isForeignThread()) {
        g_dispatcher.addEvent([this, level, text = std::string(message), signature = std::string(prettyFunction)] {
            logFunc(level, text, signature);
        });
        return;
    }

    const std::string_view where = shortFunctionName(prettyFunction);
    std::string composed(message);
    if (!where.empty()) {
        // The script state belongs to the logging thread; a fatal line from
        // another thread goes without the script's traceback.
        if (m_scriptTraceback && !isForeignThread())
            composed += m_scriptTraceback();
        composed += g_platform.traceback(where);
    }
    log(level, composed);
}

void Logger::fatal(std::string_view what)
{
    log(Fw::LogFatal, what);
    // Reached only when the level filter dropped the line; callers still
    // rely on fatal never returning.
    endProcess(what);
}

void Logger::endProcess(std::string_view message)
{
    static std::atomic<bool> ending{ false };
    thread_local bool endingHere = false;
    if (endingHere)
        std::_Exit(FatalExitCode);
    endingHere = true;
    if (ending.exchange(true)) {
        // Another thread is already ending the process.
        for (;;)
            ::pause();
    }

    flush();
    std::fflush(nullptr);

    std::string line("FATAL ERROR: ");
    line += message;
    line += '\n';
    writeAll(STDERR_FILENO, line);

    if (m_fatalDisplay && displayAvailable()) {
        try {
            m_fatalDisplay(message);
        } catch (...) {
        }
    }
    m_fatalSeen.store(true, std::memory_order_release);
    std::_Exit(FatalExitCode);
}

void Logger::traceError(std::string_view what) { logFunc(Fw::LogError, what, __PRETTY_FUNCTION__); }
void Logger::traceWarning(std::string_view what) { logFunc(Fw::LogWarning, what, __PRETTY_FUNCTION__); }
void Logger::traceDebug(std::string_view what) { logFunc(Fw::LogDebug, what, __PRETTY_FUNCTION__); }

void Logger::setLogFile(std::string_view file)
{
    if (isForeignThread()) {
        g_dispatcher.addEvent([this, name = std::string(file)] { setLogFile(name); });
        return;
    }

    // File names are bytes on this system and the engine's texts UTF-8, so
    // the name is used as given.
    const std::string asked(file);
    const std::string name = claimLogFile(asked);
    {
        std::lock_guard lock(m_mutex);
        m_logFile = name;
    }
    if (const auto& library = libraryLogger(); library.logger) {
        try {
            auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(name, true);
            sink->set_pattern(FilePattern);
            library.files->set_sinks({ sink });
            library.logger->flush();
            startPeriodicFlush();
            if (name != asked)
                log(Fw::LogWarning, stdext::format("Log file '{}' is in use by another instance; this one writes to '{}'", asked, name));
            return;
        } catch (const spdlog::spdlog_ex& e) {
            log(Fw::LogError, stdext::format("Unable to save log to '{}' using spdlog: {}", name, e.what()));
        }
    }

    bool good;
    {
        std::lock_guard lock(m_mutex);
        if (m_outFile.is_open())
            m_outFile.close();
        m_outFile.clear();
        m_outFile.open(name, std::ios::out | std::ios::app);
        good = m_outFile.is_open() && m_outFile.good();
        if (good)
            m_outFile.flush();
    }
    if (!good)
        log(Fw::LogError, stdext::format("Unable to save log to '{}'", name));
}

std::string Logger::getLogFile() const
{
    std::lock_guard lock(m_mutex);
    return m_logFile;
}

void Logger::flush()
{
    if (const auto& library = libraryLogger(); library.logger) {
        try {
            library.logger->flush();
        } catch (...) {
        }
    }
    std::lock_guard lock(m_mutex);
    if (m_outFile.is_open())
        m_outFile.flush();
}

void Logger::flushAndHold()
{
    // Never let go: the process ends with it held.
    m_lineMutex.lock();
    flush();
}

void Logger::setOnLog(const OnLogCallback& onLog)
{
    std::lock_guard lock(m_mutex);
    m_onLog = onLog;
}

void Logger::fireOldMessages()
{
    OnLogCallback onLog;
    std::vector<LogMessage> messages;
    {
        std::lock_guard lock(m_mutex);
        if (!m_onLog)
            return;
        onLog = m_onLog;
        messages.assign(m_logMessages.begin(), m_logMessages.end());
    }
    for (const auto& m : messages)
        onLog(m.level, m.message, m.when);
}
