#pragma once

// The sample started in this process as the client starts it: the
// application with its window, graphics, draw pools and interface, the
// framework's script API, and the sample's own "init.lua" loading its
// modules. The loops are not run; the benchmarks step the frames
// themselves on a pinned clock. Once per process, taken down at exit.
#include "game/map/widgets/client.h"
#include "programservices.h"

#include "app/core/clock.h"
#include "app/core/eventdispatcher.h"
#include "app/core/graphicalapplication.h"
#include "app/platform/platform.h"
#include "app/platform/platformwindow.h"
#include "app/platform/x11/x11display.h"
#include "graphics/drawpool/drawpoolmanager.h"
#include "graphics/painter/graphics.h"
#include "resources/resourcemanager.h"
#include "script/luainterface.h"
#include "ui/manager/uimanager.h"
#include "ui/widget/uiwidget.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace samplebench {

class Session
{
public:
    static constexpr int64_t StartMicros = 10'000'000;

    // The started sample, or null without a display or when it failed.
    // The first call's start-up options hold for the process.
    static Session* get(const std::vector<std::string>& options = {})
    {
        static std::unique_ptr<Session> session = start(options);
        return session.get();
    }

    ~Session()
    {
        g_app.GraphicalApplication::deinit();
        g_client.terminate();
        g_app.GraphicalApplication::terminate();
        std::filesystem::remove_all(m_userDir);
        g_clock.pinForTesting(-1);
    }

    UIWidgetPtr mainWindow() const { return g_ui.getRootWidget() ? g_ui.getRootWidget()->recursiveGetChildById("mainWindow") : nullptr; }

    // Moves the pinned clock on.
    void advance(int64_t micros)
    {
        m_micros += micros;
        g_clock.pinForTesting(m_micros);
    }

private:
    static std::unique_ptr<Session> start(const std::vector<std::string>& options)
    {
        if (!std::getenv("DISPLAY"))
            return nullptr;
        auto session = std::unique_ptr<Session>(new Session());
        if (!session->startSample(options))
            return nullptr;
        return session;
    }

    Session() = default;

    bool startSample(const std::vector<std::string>& options)
    {
        setenv("QEN_HEADLESS", "1", 1);
        X11Display::initThreads();
        g_clock.pinForTesting(m_micros);
        g_clock.update();

        std::string pattern = (std::filesystem::temp_directory_path() / "qen-samplebench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            return false;
        m_userDir = pattern;

        // The work directory is found from the current one, as run.sh starts it.
        std::filesystem::current_path(QEN_SAMPLE_DIR);
        std::vector<std::string> args{ "bench_program" };
        // The platform reads the process's own command line into args.
        g_platform.init(args);
        args.insert(args.end(), options.begin(), options.end());
        g_resources.init(args[0].c_str());
        g_resources.setUserDirOverride(m_userDir.string());
        if (!g_resources.discoverWorkDir("init.lua"))
            return false;

        connectProgramServices();
        auto* context = new GraphicalApplicationContext(Client::getSpriteSize(), m_game);
        g_app.GraphicalApplication::init(args, context);
        g_client.init();
        if (!g_lua.safeRunScript("init.lua"))
            return false;
        // As run() does before its loops: queued work done, the window shown.
        g_app.mainPoll();
        g_app.poll();
        g_window.show();
        g_app.mainPoll();
        g_app.poll();
        return mainWindow() != nullptr;
    }

    int64_t m_micros{ StartMicros };
    std::filesystem::path m_userDir;
    std::shared_ptr<ApplicationDrawEvents> m_game = gameDrawEvents();
};

}
