#include "game/map/widgets/client.h"

#include "app/core/eventdispatcher.h"
#include "game/session/game.h"
#include "game/base/gameconfig.h"
#include "game/map/core/map.h"
#include "game/map/minimap/minimapimagery.h"
#include "game/map/minimap/minimap.h"
#include "game/map/widgets/uicreature.h"
#include "game/creatures/paperdollmanager.h"
#include "game/things/sprites/spriteappearances.h"
#include "game/things/sprites/spritemanager.h"
#include "game/things/types/thingtypemanager.h"
#include "graphics/drawpool/drawpoolmanager.h"
#include "graphics/painter/framebuffer.h"
#include "graphics/shaders/shadermanager.h"
#include "ui/manager/uimanager.h"

Client g_client;

void Client::init()
{
    if (m_luaRegistration)
        m_luaRegistration();
    g_gameConfig.init();
    g_map.init();
    g_minimap.init();
    g_game.init();
    g_shaders.init();
    g_spriteAppearances.init();
    g_things.init();
}

void Client::terminate()
{
    dropMapWidget();
    g_game.terminate();
    g_map.shutdown();
    g_minimap.clean();
    g_minimapImagery.get().terminate();
    g_things.clear();
    g_sprites.unload();
    g_spriteAppearances.unload();
    g_shaders.terminate();
    g_paperdolls.clear();
    g_gameConfig.terminate();
}

void Client::preDraw()
{
    // The interface is drawn next, beside the map: creature widgets change
    // the creatures they show now, not in that draw.
    UICreature::applyLooks();
    if (!m_mapWidget)
        return;
    if (m_mapWidget->isDestroyed()) {
        dropMapWidget();
        return;
    }
    m_mapWidget->updateMapViewRect();
    m_mapWidget->getMapView()->prepareFrame();
    if (m_frameWidget != m_mapWidget)
        m_frameWidget = m_mapWidget;
}

void Client::draw(DrawPoolType type)
{
    if (type == DrawPoolForeground) {
        g_ui.render(DrawPoolForeground);
        if (!g_game.isOnline())
            dropMapWidget();
        return;
    }
    if (!g_game.isOnline()) {
        // Offline no task reads the frame's copy; the map pool runs on the
        // processing thread, the others leave the cached widget to it.
        if (type == DrawPoolMap)
            dropMapWidget();
        return;
    }
    if (type == DrawPoolMap) {
        // The frame's copy stays with the tasks running beside this draw.
        if (m_mapWidget && m_mapWidget->isDestroyed())
            m_mapWidget.reset();
        if (!m_mapWidget)
            findMapWidget();
        if (m_mapWidget)
            m_mapWidget->draw(DrawPoolMap);
        return;
    }
    // The parallel tasks read only the frame's copy.
    const UIMapPtr& widget = m_frameWidget;
    if (!widget || widget->isDestroyed())
        return;
    if (type == DrawPoolForegroundMap) {
        g_textDispatcher.poll();
        widget->draw(DrawPoolMapLayer);
    }
    widget->draw(type);
}

bool Client::canDraw(DrawPoolType type) const
{
    const DrawPool* pool = g_drawPool.get(type);
    switch (type) {
        case DrawPoolMap:
            return g_game.isOnline();
        case DrawPoolMapLayer:
        case DrawPoolForegroundMap:
            return g_game.isOnline() && pool && pool->canRepaint();
        case DrawPoolLight:
            return g_game.isOnline() && m_mapWidget && m_mapWidget->isDrawingLights();
        case DrawPoolForeground:
            return pool && pool->canRepaint();
        default:
            return false;
    }
}

bool Client::isLoadingAsyncTexture()
{
    return g_game.isUsingProtobuf();
}

void Client::onLoadingAsyncTextureChange(bool)
{
    g_sprites.reload();
}

void Client::doMapScreenshot(std::string fileName)
{
    if (!m_mapWidget)
        return;
    if (fileName.empty())
        fileName = "screenshot_map.png";
    DrawPool* pool = g_drawPool.get(DrawPoolMap);
    FrameBuffer* frameBuffer = pool ? pool->getOwnFrameBuffer() : nullptr;
    if (!frameBuffer)
        return;
    const auto margin = static_cast<uint16_t>(3 * g_gameConfig.getSpriteSize());
    frameBuffer->doScreenshot(std::move(fileName), margin, margin);
}

void Client::dropMapWidget()
{
    m_mapWidget.reset();
    m_frameWidget.reset();
}

void Client::findMapWidget()
{
    const UIWidgetPtr& root = g_ui.getRootWidget();
    if (!root)
        return;
    m_mapWidget = std::dynamic_pointer_cast<UIMap>(root->recursiveGetChildById("gameMapPanel"));
}
