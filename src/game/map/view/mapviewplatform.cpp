#include "game/map/view/mapviewplatform.h"

#include "app/core/graphicalapplication.h"
#include "app/platform/platformwindow.h"
#include "graphics/painter/graphics.h"
#include "resources/mouse/mouse.h"

MapViewPlatform MapViewPlatform::system()
{
    MapViewPlatform platform;
    platform.maxTextureSize = [] { return g_graphics.getMaxTextureSize(); };
    platform.screenSize = [] { return g_window.getDisplaySize(); };
    platform.hudScale = [] { return g_app.getHUDScale(); };
    platform.mousePosition = [] { return g_window.getMousePosition(); };
    platform.cursorId = [](const std::string& name) { return g_mouse.getCursorId(name); };
    platform.isCursorChanged = [] { return g_mouse.isCursorChanged(); };
    platform.setMouseCursor = [](int id) { g_window.setMouseCursor(id); };
    platform.restoreMouseCursor = [] { g_window.restoreMouseCursor(); };
    platform.displayDensity = [] { return g_window.getDisplayDensity(); };
    return platform;
}
