#include "app/core/application.h"

#include "app/core/clock.h"
#include "app/core/eventdispatcher.h"
#include "app/core/logger.h"
#include "app/core/threadpool.h"
#include "app/platform/platform.h"
#include "app/stdext/format.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <locale>
#include <mutex>
#include <thread>

namespace {

// The application the signal handler reports to.
std::atomic<Application*> g_signalTarget{ nullptr };
// Only the first signal of the run is accepted, even when its close is refused.
std::atomic<bool> g_signalAccepted{ false };
// Set by the handler, taken by the main poll.
std::atomic<bool> g_signalPending{ false };

// The handler's wake-up call to the signal watcher. Made once and never
// closed: a handler may write to it at any moment of the run.
int g_signalPipe[2]{ -1, -1 };

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<Application*>::is_always_lock_free,
              "the signal handler needs lock-free flags");

constexpr std::string_view MaskedValue = "***";

bool containsSecretWord(std::string_view optionName)
{
    static constexpr std::array<std::string_view, 3> words{ "password", "secret", "token" };
    for (const auto word : words) {
        if (optionName.find(word) != std::string_view::npos)
            return true;
    }
    return false;
}

}

Application::~Application()
{
    Application* self = this;
    g_signalTarget.compare_exchange_strong(self, nullptr);
}

void Application::init(std::vector<std::string>& args, ApplicationContext* context)
{
    m_context.reset(context);

    g_signalTarget.store(this);
    startSignalWatcher();
    std::signal(SIGTERM, &Application::exitSignalHandler);
    std::signal(SIGINT, &Application::exitSignalHandler);

    std::locale::global(std::locale());

    g_dispatcher.init();
    g_textDispatcher.init();
    g_mainDispatcher.init();

    std::string options;
    for (size_t i = 1; i < args.size(); ++i)
        options += " " + args[i];
    if (!options.empty())
        g_logger.info("Startup options: {}", describeStartupOptions(args));
    m_startupOptions = options;
    m_startupArgs = args;

    if (m_startupOptions.find("-mobile") != std::string::npos)
        g_platform.setDevice({ DeviceMobile, OsAndroid });

    call(m_services.initConfigs);
    call(m_services.initScripts);
    call(m_services.registerScriptApi);
    call(m_services.initProxies);
}

void Application::deinit()
{
    callHook("onTerminate");
    poll();
    Application::poll();

    g_textDispatcher.shutdown();
    g_dispatcher.shutdown();
    g_mainDispatcher.shutdown();

    call(m_services.unloadModules);
    call(m_services.collectScriptGarbage);
}

void Application::terminate()
{
    call(m_services.terminateNetwork);
    // Background jobs read files and post to scripts: let them finish before
    // the settings, the file system and the script state go away.
    if (g_threadPool)
        g_threadPool->wait();
    call(m_services.terminateConfigs);
    call(m_services.terminateResources);
    call(m_services.terminateScripts);
    call(m_services.terminateProxies);

    auto pool = std::move(g_threadPool);
    pool.reset();

    m_terminated = true;
    // From here a signal ends the process at once: nothing buffered may be lost.
    g_logger.flush();
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
}

void Application::poll()
{
    g_clock.update();
    call(m_services.pollNetwork);
    g_dispatcher.poll();
    call(m_services.pollNetwork);
    g_clock.update();
}

void Application::exit()
{
    callHook("onExit");
    m_stopping = true;
}

void Application::close()
{
    if (callHook("onClose"))
        return;
    exit();
}

void Application::restart()
{
    callHook("onRestart");
    const std::string program = m_services.executablePath ? m_services.executablePath() : std::string();
    // The new process gets the arguments we were started with; the program
    // path itself is its argument 0, not a further argument.
    std::vector<std::string> arguments;
    if (m_startupArgs.size() > 1)
        arguments.assign(m_startupArgs.begin() + 1, m_startupArgs.end());
    if (!g_platform.spawnProcess(program, arguments))
        g_logger.warning("Unable to restart '{}'", program);
    exit();
}

void Application::dispatchPendingSignal()
{
    m_signalsPolled.store(true);
    if (!g_signalPending.exchange(false))
        return;
    g_dispatcher.addEvent([this] { close(); });
}

bool Application::callHook(std::string_view field)
{
    return m_services.callAppHook ? m_services.callAppHook(field) : false;
}

void Application::callHook(std::string_view field, uint16_t value)
{
    if (m_services.callAppHookWithValue)
        m_services.callAppHookWithValue(field, value);
}

void Application::markFailed(std::string_view where, std::string_view what)
{
    g_logger.error("The {} stopped on an exception: {}", where, what);
    m_failed = true;
    m_stopping = true;
}

void Application::exitSignalHandler(int signal)
{
    if (signal != SIGINT && signal != SIGTERM)
        return;
    Application* app = g_signalTarget.load();
    if (!app || g_signalAccepted.load() || app->m_stopping.load() || app->m_terminated.load())
        return;
    g_signalAccepted = true;
    g_signalPending = true;
    // Once the loops poll, the main poll takes the signal. Deciding here, not
    // when the watcher wakes, keeps a late wake-up from ending an application
    // made after this one.
    if (app->m_signalsPolled.load())
        return;
    const int savedErrno = errno;
    const char number = static_cast<char>(signal);
    if (::write(g_signalPipe[1], &number, 1) < 0) {
        // Nothing to do: the pending flag still reaches the main poll.
    }
    errno = savedErrno;
}

void Application::startSignalWatcher()
{
    static std::once_flag started;
    std::call_once(started, [] {
        if (::pipe2(g_signalPipe, O_CLOEXEC) != 0)
            return;
        std::thread(&Application::watchSignals).detach();
    });
}

void Application::watchSignals()
{
    for (;;) {
        char number = 0;
        const ssize_t got = ::read(g_signalPipe[0], &number, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return;
        // Once the loops poll, the main poll turns the signal into a close;
        // before that nothing would ever look at it (a start-up script may
        // never return), so the process ends here.
        Application* app = g_signalTarget.load();
        if (app && !app->m_signalsPolled.load() && !app->m_terminated.load())
            endOnSignal(number);
    }
}

void Application::endOnSignal(int signal)
{
    g_logger.warning("Stopped by {} before the main loop polled", signal == SIGINT ? "SIGINT" : "SIGTERM");
    // A start-up script may still be logging: its next line must not reach
    // the console after the file's last write.
    g_logger.flushAndHold();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    std::_Exit(128 + signal);
}

std::string Application::describeStartupOptions(const std::vector<std::string>& args)
{
    std::string text;
    bool maskNext = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        text += ' ';
        if (maskNext) {
            text += MaskedValue;
            maskNext = false;
            continue;
        }
        const size_t equals = arg.find('=');
        const std::string_view name = arg.substr(0, equals);
        const bool secret = arg.starts_with("-") && (name == "--encrypt" || containsSecretWord(name));
        // "--password value": the value is the next argument.
        if (secret && equals == std::string_view::npos) {
            text += arg;
            maskNext = true;
            continue;
        }
        if (secret) {
            text += arg.substr(0, equals + 1);
            text += MaskedValue;
            continue;
        }
        text += arg;
    }
    return text;
}

std::string Application::getVersion() { return "4.x"; }

std::string Application::getBuildCompiler()
{
#if defined(__clang__)
    return stdext::format("clang {}", __clang_major__);
#elif defined(__GNUC__)
    return stdext::format("gcc {}", __GNUC__);
#else
    return "unknown";
#endif
}

std::string Application::getBuildDate() { return __DATE__; }
std::string Application::getBuildRevision() { return "0.000"; }
std::string Application::getBuildCommit() { return "desenv"; }
std::string Application::getBuildType() { return "Release"; }

std::string Application::getBuildArch()
{
#if defined(__x86_64__)
    return "x64";
#elif defined(__aarch64__)
    return "arm64";
#else
    return "x86";
#endif
}

std::string Application::getOs() { return "linux"; }
