#include "script/api/game/mapapi.h"

#include "game/objects/animatedtext.h"
#include "game/creatures/creature.h"
#include "game/luavalues/gameluavalues.h"
#include "game/objects/item.h"
#include "game/map/core/map.h"
#include "game/map/core/tile.h"
#include "game/objects/statictext.h"
#include "script/luabinder.h"
#include "script/luainterface.h"
#include "script/luavaluecasts.h"
#include "script/luavaluecasts_containers.h"

#include <initializer_list>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace script {

namespace {

void setIntegerTable(const char* name, std::initializer_list<std::pair<const char*, int>> fields)
{
    g_lua.createTable(0, static_cast<int>(fields.size()));
    for (const auto& [field, value] : fields) {
        g_lua.pushInteger(value);
        g_lua.setField(field);
    }
    g_lua.setGlobal(name);
}

void registerPathFindTables()
{
    setIntegerTable("PathFindResults", { { "Ok", Kvc::PathFindResultOk },
                                         { "Position", Kvc::PathFindResultPosition },
                                         { "Impossible", Kvc::PathFindResultImpossible },
                                         { "TooFar", Kvc::PathFindResultTooFar },
                                         { "NoWay", Kvc::PathFindResultNoWay } });
    setIntegerTable("PathFindFlags", { { "AllowNullTiles", Kvc::PathFindAllowNullTiles },
                                       { "AllowCreatures", Kvc::PathFindAllowCreatures },
                                       { "AllowNonPathable", Kvc::PathFindAllowNonPathable },
                                       { "AllowNonWalkable", Kvc::PathFindAllowNonWalkable } });
}

using Route = std::tuple<std::vector<Kvc::Direction>, Kvc::PathFindResult>;

} // namespace

void registerMapApi()
{
    registerPathFindTables();
    Map* const map = &g_map;
    using Creatures = std::vector<CreaturePtr>;
    const char* const g = "g_map";
    g_lua.registerSingletonClass(g);
    g_lua.bindSingletonFunction<bool(const Position&) const>(g, "isLookPossible", &Map::isLookPossible, map);
    g_lua.bindSingletonFunction<void(const ThingPtr&, const Position&, int16_t)>(g, "addThing", &Map::addThing, map);
    g_lua.bindSingletonFunction<void(const std::shared_ptr<StaticText>&, const Position&)>(g, "addStaticText", &Map::addStaticText, map);
    g_lua.bindSingletonFunction<void(const std::shared_ptr<AnimatedText>&, const Position&)>(g, "addAnimatedText", &Map::addAnimatedText,
                                                                                            map);
    g_lua.bindSingletonFunction<ThingPtr(const Position&, int16_t) const>(g, "getThing", &Map::getThing, map);
    g_lua.bindSingletonFunction<bool(const Position&, int16_t)>(g, "removeThingByPos", &Map::removeThingByPos, map);
    g_lua.bindSingletonFunction<bool(const ThingPtr&)>(g, "removeThing", &Map::removeThing, map);
    g_lua.bindSingletonFunction<void(const ThingPtr&)>(g, "removeThingColor", &Map::removeThingColor, map);
    g_lua.bindSingletonFunction<void(const ThingPtr&, const Color&)>(g, "colorizeThing", &Map::colorizeThing, map);
    g_lua.bindSingletonFunction<void()>(g, "clean", &Map::clean, map);
    g_lua.bindSingletonFunction<void(const Position&)>(g, "cleanTile", &Map::cleanTile, map);
    g_lua.bindSingletonFunction<void()>(g, "cleanTexts", &Map::cleanTexts, map);
    g_lua.bindSingletonFunction<TilePtr(const Position&) const>(g, "getTile", &Map::getTile, map);
    g_lua.bindSingletonFunction<std::vector<TilePtr>(int8_t) const>(g, "getTiles", &Map::getTiles, map);
    g_lua.bindSingletonFunction<void(const Position&)>(g, "setCentralPosition", &Map::setCentralPosition, map);
    g_lua.bindSingletonFunction<Position() const>(g, "getCentralPosition", &Map::getCentralPosition, map);
    g_lua.bindSingletonFunction<CreaturePtr(uint32_t) const>(g, "getCreatureById", &Map::getCreatureById, map);
    g_lua.bindSingletonFunction<void(uint32_t)>(g, "removeCreatureById", &Map::removeCreatureById, map);
    g_lua.bindSingletonFunction<Creatures(const Position&, bool) const>(g, "getSpectators", &Map::getSpectators, map);
    g_lua.bindSingletonFunction<Creatures(const Position&, bool, int, int) const>(g, "getSpectatorsInRange", &Map::getSpectatorsInRange,
                                                                                    map);
    g_lua.bindSingletonFunction<Creatures(const Position&, bool, int, int, int, int) const>(g, "getSpectatorsInRangeEx",
                                                                                              &Map::getSpectatorsInRangeEx, map);
    // Two results: the steps, then the outcome.
    g_lua.bindSingletonFunction<Route(const Position&, const Position&, int, int) const>(g, "findPath", &Map::findPath, map);
    g_lua.bindSingletonFunction<const TilePtr&(const Position&)>(g, "createTile", &Map::createTile, map);
    g_lua.bindSingletonFunction<void(uint16_t)>(g, "setWidth", &Map::setWidth, map);
    g_lua.bindSingletonFunction<void(uint16_t)>(g, "setHeight", &Map::setHeight, map);
    g_lua.bindSingletonFunction<Size() const>(g, "getSize", &Map::getSize, map);
    g_lua.bindSingletonFunction<void(float)>(g, "beginGhostMode", &Map::beginGhostMode, map);
    g_lua.bindSingletonFunction<void()>(g, "endGhostMode", &Map::endGhostMode, map);
    g_lua.bindSingletonFunction<Map::ItemsByPosition(uint16_t, uint32_t) const>(g, "findItemsById", &Map::findItemsById, map);
    g_lua.bindSingletonFunction<void(bool)>(g, "setFloatingEffect", &Map::setFloatingEffect, map);
    g_lua.bindSingletonFunction<bool() const>(g, "isDrawingFloatingEffects", &Map::isDrawingFloatingEffects, map);
    g_lua.bindSingletonFunction<int(const Position&) const>(g, "getMinimapColor", &Map::getMinimapColor, map);
    g_lua.bindSingletonFunction<bool(const Position&, const Position&) const>(g, "isSightClear", &Map::isSightClear, map);
    g_lua.bindSingletonFunction<Map::EveryPath(const Position&, int, const std::map<std::string, std::string>&) const>(
        g, "findEveryPath", &Map::findEveryPath, map);
    g_lua.bindSingletonFunction<Creatures(const Position&, const std::string&, Kvc::Direction) const>(
        g, "getSpectatorsByPattern", &Map::getSpectatorsByPattern, map);
}

} // namespace script
