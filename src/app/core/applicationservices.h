#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// What the application object calls in the subsystems above this library.
// The executable wires each hook to its subsystem at start-up; a hook left
// unset does nothing and answers false, zero or an empty text.
struct ApplicationServices
{
    // Configuration files.
    std::function<void()> initConfigs;
    std::function<void()> terminateConfigs; // writes the settings back

    // Script host.
    std::function<void()> initScripts;
    std::function<void()> registerScriptApi;
    std::function<void()> collectScriptGarbage;
    std::function<void()> terminateScripts;
    // The thread allowed to call scripts while the loops run; -1 for any.
    std::function<void(int threadId)> setScriptThread;
    // Calls the script hook g_app.<field> without arguments; true when it
    // answered true.
    std::function<bool(std::string_view field)> callAppHook;
    std::function<void(std::string_view field, uint16_t value)> callAppHookWithValue;

    // Modules: unloads them, most recently loaded first, and forgets them.
    std::function<void()> unloadModules;

    // Networking.
    std::function<void()> initProxies;
    std::function<void()> pollNetwork;
    std::function<void()> terminateNetwork;
    std::function<void()> terminateProxies;

    // Resources.
    std::function<void()> terminateResources;
    std::function<std::string()> executablePath;
};
