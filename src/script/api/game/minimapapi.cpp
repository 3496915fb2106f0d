#include "script/api/game/mapapi.h"

#include "game/luavalues/gameluavalues.h"
#include "game/map/minimap/minimap.h"
#include "script/luabinder.h"
#include "script/luainterface.h"

#include <string>

namespace script {

void registerMinimapApi()
{
    Minimap* const minimap = &g_minimap;
    using File = const std::string&;
    g_lua.registerSingletonClass("g_minimap");
    g_lua.bindSingletonFunction<void()>("g_minimap", "clean", &Minimap::clean, minimap);
    g_lua.bindSingletonFunction<bool(File, const Position&, float)>("g_minimap", "loadImage", &Minimap::loadImage, minimap);
    g_lua.bindSingletonFunction<void(File, const Rect&)>("g_minimap", "saveImage", &Minimap::saveImage, minimap);
    g_lua.bindSingletonFunction<bool(File)>("g_minimap", "loadKvmm", &Minimap::loadKvmm, minimap);
    g_lua.bindSingletonFunction<bool(File)>("g_minimap", "loadBaseKvmm", &Minimap::loadBaseKvmm, minimap);
    g_lua.bindSingletonFunction<void(File)>("g_minimap", "saveKvmm", &Minimap::saveKvmm, minimap);
}

} // namespace script
