#pragma once

#include "app/core/applicationservices.h"

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// What the entry function hands the application; owned by it from init on.
class ApplicationContext
{
public:
    virtual ~ApplicationContext() = default;
};

// The application object: names, start-up arguments and run state; starts
// and stops the framework services in a fixed order and turns exit, close
// and restart requests into script hooks.
class Application
{
public:
    Application() = default;
    virtual ~Application();

    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    virtual void init(std::vector<std::string>& args, ApplicationContext* context);
    virtual void deinit();
    virtual void terminate();
    virtual void run() = 0;
    virtual void poll();
    virtual void exit();
    virtual void close();
    virtual void restart();

    void setServices(ApplicationServices services) { m_services = std::move(services); }
    ApplicationServices& getServices() { return m_services; }

    void setName(std::string_view name) { m_name = name; }
    void setCompactName(std::string_view compactName) { m_compactName = compactName; }
    void setOrganizationName(std::string_view organizationName) { m_organizationName = organizationName; }
    const std::string& getName() const { return m_name; }
    const std::string& getCompactName() const { return m_compactName; }
    const std::string& getOrganizationName() const { return m_organizationName; }

    bool isRunning() const { return m_running.load(); }
    bool isStopping() const { return m_stopping.load(); }
    bool isTerminated() const { return m_terminated.load(); }
    // A loop ended by an exception; the run stopped early.
    bool hasFailed() const { return m_failed.load(); }

    const std::string& getStartupOptions() const { return m_startupOptions; }
    const std::vector<std::string>& getStartupArgs() const { return m_startupArgs; }
    ApplicationContext* getContext() const { return m_context.get(); }

    void setBuildId(std::string_view buildId) { m_buildId = buildId; }
    const std::string& getBuildId() const { return m_buildId; }
    static std::string getVersion();
    static std::string getBuildCompiler();
    static std::string getBuildDate();
    static std::string getBuildRevision();
    static std::string getBuildCommit();
    static std::string getBuildType();
    static std::string getBuildArch();
    static std::string getOs();

    // The start-up options as the log shows them: each argument after the
    // program path preceded by a blank, the values of secret options masked.
    static std::string describeStartupOptions(const std::vector<std::string>& args);

protected:
    // Turns a caught SIGINT or SIGTERM into a close posted to g_dispatcher;
    // called by the main poll, never by the handler.
    void dispatchPendingSignal();
    bool callHook(std::string_view field);
    void callHook(std::string_view field, uint16_t value);
    void call(const std::function<void()>& hook) { if (hook) hook(); }
    void markFailed(std::string_view where, std::string_view what);

    ApplicationServices m_services;
    std::atomic<bool> m_running{ false };
    std::atomic<bool> m_stopping{ false };
    std::atomic<bool> m_terminated{ false };
    std::atomic<bool> m_failed{ false };
    // Set by the first main poll, which from then on turns signals into a
    // close; a signal before that ends the process in order.
    std::atomic<bool> m_signalsPolled{ false };

private:
    static void exitSignalHandler(int signal);
    static void startSignalWatcher();
    static void watchSignals();
    [[noreturn]] static void endOnSignal(int signal);

    std::string m_organizationName{ "morvo" };
    std::string m_name{ "KVEngine - Meridane" };
    std::string m_compactName{ "kvengine" };
    std::string m_startupOptions;
    std::vector<std::string> m_startupArgs;
    std::string m_buildId;
    std::unique_ptr<ApplicationContext> m_context;
};
