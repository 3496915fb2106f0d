#include "programservices.h"

#include "app/core/graphicalapplication.h"
#include "app/platform/platformwindow.h"
#include "game/session/game.h"
#include "game/map/minimap/minimapimagery.h"
#include "game/map/widgets/client.h"
#include "game/protocol/core/protocolgame.h"
#include "game/things/sprites/spriteappearances.h"
#include "game/things/sprites/spritemanager.h"
#include "game/things/types/thingtypemanager.h"
#include "graphics/drawpool/drawpoolmanager.h"
#include "graphics/painter/graphics.h"
#include "graphics/graphicshooks.h"
#include "graphics/textures/imagepixelloader.h"
#include "graphics/shaders/shadermanager.h"
#include "net/connection.h"
#include "net/gamefeature.h"
#include "net/gamehook.h"
#include "net/http/http.h"
#include "net/proxymanager.h"
#include "resources/config/configmanager.h"
#include "resources/mouse/mouse.h"
#include "resources/resourcemanager.h"
#include "script/api/framework/applicationapi.h"
#include "script/api/game/gameapi.h"
#include "script/luainterface.h"
#include "services/imagery/mapimagerystore.h"
#include "services/imagery/minimaplink.h"
#include "sound/manager/soundgamehooks.h"
#include "sound/manager/soundmanager.h"
#include "ui/html/htmlmanager.h"
#include "updater/updatersettings.h"
#include "ui/base/uidrawhooks.h"
#include "ui/manager/uimanager.h"
#include "ui/widget/uiwidget.h"

std::shared_ptr<ApplicationDrawEvents> gameDrawEvents()
{
    g_client.setLuaRegistration(script::registerGameApi);
    // Without it g_game.loginWorld has no protocol to log in with.
    ProtocolGame::installFactory();
    return { &g_client, [](ApplicationDrawEvents*) {} };
}

namespace {

void connectWindow()
{
    auto& graphics = g_app.getGraphicalServices();
    graphics.initWindow = [] { g_window.init(); };
    graphics.terminateWindow = [] { g_window.terminate(); };
    graphics.setTitleBarColor = [](const Color& color) { g_window.setTitleBarColor(color); };
    // Cursor handles belong to the display connection that the window closes.
    graphics.clearMouseCursors = [] { g_mouse.clearCursors(); };
    graphics.showWindow = [] { g_window.show(); };
    graphics.hideWindow = [] { g_window.hide(); };
    graphics.pollWindow = [] { g_window.poll(); };
    graphics.swapBuffers = [] { g_window.swapBuffers(); };
    graphics.isWindowVisible = [] { return g_window.isVisible(); };
    graphics.isVerticalSyncRequested = [] { return g_window.isVerticalSyncEnabled(); };
    graphics.windowSize = [] { return g_window.getSize(); };
    graphics.displayDensity = [] { return g_window.getDisplayDensity(); };
    graphics.setDisplayDensity = [](float density) { g_window.setDisplayDensity(density); };
    graphics.displayRefreshRate = [] { return g_window.getDisplayRefreshRate(); };
    graphics.setWindowCallbacks = [](auto onResize, auto onInputEvent, auto onClose) {
        g_window.setOnResize(onResize);
        g_window.setOnInputEvent(onInputEvent);
        g_window.setOnClose(onClose);
    };
    connectGraphicsHooks(graphics);
}

void connectThings()
{
    auto& graphics = g_app.getGraphicalServices();
    graphics.thingTypeCount = [](uint8_t category) { return g_things.getThingTypeCount(category); };
    graphics.releaseIdleThingType = [](uint8_t category, size_t index, int64_t idleMillis) {
        g_things.releaseIdleTextures(category, index, idleMillis);
    };
}

void connectUi()
{
    auto& graphics = g_app.getGraphicalServices();
    graphics.initUi = [] { g_ui.init(); };
    graphics.terminateUi = [] { g_ui.terminate(); };
    graphics.releaseHtmlDocuments = [] { g_html.clear(); };
    graphics.renderUi = [] { g_ui.render(DrawPoolForeground); };
    graphics.isGameOnline = [] { return g_game.isOnline(); };
    g_uiDrawHooks.preDraw = [](DrawPoolType pool, const std::function<void()>& draw, const std::function<void()>& afterDraw,
                               const Rect& dest, const Rect& src, const Color& color) {
        g_drawPool.preDraw(pool, draw, afterDraw, dest, src, color);
    };
    g_uiDrawHooks.viewportSize = [] { return g_graphics.getViewportSize(); };
    g_uiDrawHooks.drawWidget = [](UIWidget& widget, const Rect& visibleRect, DrawPoolType pool) {
        widget.draw(visibleRect, pool);
    };
    graphics.resizeUi = [](const Size& size) { g_ui.resize(size); };
    graphics.uiInputEvent = [](const InputEvent& event) { g_ui.inputEvent(event); };
}

void connectSound()
{
    auto& graphics = g_app.getGraphicalServices();
    graphics.initSound = [] { g_sounds.init(); };
    graphics.pollSound = [] { g_sounds.poll(); };
    graphics.terminateSound = [] { g_sounds.terminate(); };
    setGameSoundHooks(&g_soundGameHooks);
    UIWidget::setSoundPlayer([](int soundId) { g_sounds.playUISound(soundId); });
}

}

void connectProgramServices()
{
    auto& services = g_app.getServices();
    script::connectApplication(g_app);
    services.initConfigs = [] { g_configs.init(); };
    services.terminateConfigs = [] { g_configs.terminate(); };
    services.terminateResources = [] { g_resources.terminate(); };
    services.executablePath = [] { return g_resources.getExecutablePath().string(); };
    services.pollNetwork = [] { Connection::poll(); };
    services.terminateNetwork = [] { Connection::terminate(); };
    setProxyManager(&g_proxy);
    services.initProxies = [] { g_proxy.init(); };
    services.terminateProxies = [] { g_proxy.terminate(); };
    g_resources.setSourcePathHook([] { return g_lua.getCurrentSourcePath(0); });
    ImagePixelLoader::install();
    g_resources.setDownloadLookupHook([](std::string& name) { return g_http.getFileBody(name); });
    connectWindow();
    connectThings();
    connectUi();
    connectSound();
    g_minimapImagery.install(&imageryForMinimap());
    g_mapImageryStore.setPinnedPrefix(qen::updater::buildUpdaterSettings().imageryPrefix());
}
