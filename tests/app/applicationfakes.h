#pragma once

#include "app/core/graphicalapplication.h"

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// Services of a graphical application that only write down what was called.
class FakeServices
{
public:
    void add(std::string call)
    {
        std::lock_guard lock(m_mutex);
        m_calls.push_back(std::move(call));
    }

    std::vector<std::string> calls()
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }

    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_calls.clear();
    }

    // What a script hook g_app.<field> does and answers.
    std::map<std::string, std::function<bool()>, std::less<>> hooks;
    std::atomic<bool> visible{ false };

    void wire(GraphicalApplication& app)
    {
        auto& s = app.getServices();
        s.initConfigs = logger("initConfigs");
        s.terminateConfigs = logger("terminateConfigs");
        s.initScripts = logger("initScripts");
        s.registerScriptApi = logger("registerScriptApi");
        s.collectScriptGarbage = logger("collectScriptGarbage");
        s.terminateScripts = logger("terminateScripts");
        s.setScriptThread = [this](int id) { add(id < 0 ? "setScriptThread -1" : "setScriptThread worker"); };
        s.callAppHook = [this](std::string_view field) {
            add("hook " + std::string(field));
            const auto hook = hooks.find(field);
            return hook != hooks.end() && hook->second();
        };
        s.callAppHookWithValue = [this](std::string_view field, uint16_t value) {
            add("hook " + std::string(field) + " " + std::to_string(value));
        };
        s.unloadModules = logger("unloadModules");
        s.initProxies = logger("initProxies");
        s.pollNetwork = logger("pollNetwork");
        s.terminateNetwork = logger("terminateNetwork");
        s.terminateProxies = logger("terminateProxies");
        s.terminateResources = logger("terminateResources");

        auto& g = app.getGraphicalServices();
        g.initWindow = logger("initWindow");
        g.terminateWindow = logger("terminateWindow");
        g.showWindow = [this] { add("showWindow"); visible = true; };
        g.hideWindow = [this] { add("hideWindow"); visible = false; };
        g.pollWindow = logger("pollWindow");
        g.swapBuffers = logger("swapBuffers");
        g.setTitleBarColor = [this](const Color&) { add("setTitleBarColor"); };
        g.isWindowVisible = [this] { return visible.load(); };
        g.windowSize = [] { return Size(800, 600); };
        g.displayDensity = [] { return 1.0f; };
        g.setWindowCallbacks = [this](auto, auto, auto) { add("setWindowCallbacks"); };
        g.initGraphics = logger("initGraphics");
        g.terminateGraphics = logger("terminateGraphics");
        g.resizeGraphics = sizeLogger("resizeGraphics");
        g.initDrawPools = [this](uint8_t spriteSize) { add("initDrawPools " + std::to_string(spriteSize)); };
        g.terminateDrawPools = logger("terminateDrawPools");
        g.drawPools = logger("drawPools");
        g.resizeForegroundPool = sizeLogger("resizeForegroundPool");
        g.pollTextures = logger("pollTextures");
        g.pollParticles = logger("pollParticles");
        g.terminateParticles = logger("terminateParticles");
        g.releaseHtmlDocuments = logger("releaseHtmlDocuments");
        g.initUi = logger("initUi");
        g.terminateUi = logger("terminateUi");
        g.renderUi = logger("renderUi");
        g.resizeUi = sizeLogger("resizeUi");
        g.initSound = logger("initSound");
        g.pollSound = logger("pollSound");
        g.terminateSound = logger("terminateSound");
        g.clearMouseCursors = logger("clearMouseCursors");
    }

private:
    std::function<void()> logger(std::string name)
    {
        return [this, name] { add(name); };
    }

    std::function<void(const Size&)> sizeLogger(std::string name)
    {
        return [this, name](const Size& size) {
            add(name + " " + std::to_string(size.width) + "x" + std::to_string(size.height));
        };
    }

    std::mutex m_mutex;
    std::vector<std::string> m_calls;
};
