#include "script/api/game/mapapi.h"

#include "game/map/minimap/satellitemap.h"
#include "script/luabinder.h"
#include "script/luainterface.h"

#include <string>

namespace script {

void registerSatelliteMapApi()
{
    SatelliteMap* const map = &g_satelliteMap;
    using Directory = const std::string&;
    g_lua.registerSingletonClass("g_satelliteMap");
    g_lua.bindSingletonFunction<int(Directory)>("g_satelliteMap", "loadDirectory", &SatelliteMap::loadDirectory, map);
    g_lua.bindSingletonFunction<int(Directory, int, int)>("g_satelliteMap", "loadFloors", &SatelliteMap::loadFloors, map);
    g_lua.bindSingletonFunction<void()>("g_satelliteMap", "clear", &SatelliteMap::clear, map);
    g_lua.bindSingletonFunction<bool(int) const>("g_satelliteMap", "hasChunksForFloor", &SatelliteMap::hasChunksForFloor, map);
    g_lua.bindSingletonFunction<bool(int) const>("g_satelliteMap", "hasChunksForView", &SatelliteMap::hasChunksForView, map);
    g_lua.bindSingletonFunction<bool(int) const>("g_satelliteMap", "hasMinimapChunksForFloor", &SatelliteMap::hasMinimapChunksForFloor,
                                                 map);
}

} // namespace script
