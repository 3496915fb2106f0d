#include "script/api/game/gameapi.h"

#include "game/creatures/creature.h"
#include "game/luavalues/gameluavalues.h"
#include "game/objects/item.h"
#include "game/creatures/localplayer.h"
#include "game/map/core/tile.h"
#include "script/luabinder.h"
#include "script/luainterface.h"
#include "script/luavaluecasts.h"
#include "script/luavaluecasts_containers.h"

#include <string>
#include <vector>

// A tile's things reach scripts as an array table, bottom first. Global, so
// that the binder's calls find it by the list's own namespace.
int push_luavalue(const ThingList& things)
{
    return luavalue::pushSequence(things);
}

namespace script {

void registerTileApi()
{
    using T = Tile;
    g_lua.registerClass("Tile", "AttachableObject");
    using Query = bool() const;
    g_lua.bindClassMemberFunction<T, void()>("clean", &T::clean);
    g_lua.bindClassMemberFunction<T, void(const ThingPtr&, int)>("addThing", &T::addThing);
    g_lua.bindClassMemberFunction<T, ThingPtr(int) const>("getThing", &T::getThing);
    g_lua.bindClassMemberFunction<T, const ThingList&() const>("getThings", &T::getThings);
    g_lua.bindClassMemberFunction<T, std::vector<ItemPtr>() const>("getItems", &T::getItems);
    g_lua.bindClassMemberFunction<T, int(const ThingPtr&) const>("getThingStackPos", &T::getThingStackPos);
    g_lua.bindClassMemberFunction<T, int() const>("getThingCount", &T::getThingCount);
    g_lua.bindClassMemberFunction<T, ThingPtr() const>("getTopThing", &T::getTopThing);
    g_lua.bindClassMemberFunction<T, bool(const ThingPtr&)>("removeThing", &T::removeThing);
    g_lua.bindClassMemberFunction<T, ThingPtr() const>("getTopLookThing", &T::getTopLookThing);
    g_lua.bindClassMemberFunction<T, ThingPtr() const>("getTopUseThing", &T::getTopUseThing);
    g_lua.bindClassMemberFunction<T, CreaturePtr(bool) const>("getTopCreature", &T::getTopCreature);
    g_lua.bindClassMemberFunction<T, ThingPtr() const>("getTopMoveThing", &T::getTopMoveThing);
    g_lua.bindClassMemberFunction<T, ThingPtr() const>("getTopMultiUseThing", &T::getTopMultiUseThing);
    g_lua.bindClassMemberFunction<T, const Position&() const>("getPosition", &T::getPosition);
    g_lua.bindClassMemberFunction<T, std::vector<CreaturePtr>() const>("getCreatures", &T::getCreatures);
    g_lua.bindClassMemberFunction<T, ItemPtr() const>("getGround", &T::getGround);
    g_lua.bindClassMemberFunction<T, bool(bool) const>("isWalkable", &T::isWalkable);
    g_lua.bindClassMemberFunction<T, bool(int) const>("hasElevation", &T::hasElevation);
    g_lua.bindClassMemberFunction<T, Query>("hasFloorChange", &T::hasFloorChange);
    g_lua.bindClassMemberFunction<T, bool(int8_t)>("isCovered", &T::isCovered);
    g_lua.bindClassMemberFunction<T, bool(uint8_t, bool)>("isCompletelyCovered", &T::isCompletelyCovered);
    g_lua.bindClassMemberFunction<T, Query>("isFullGround", &T::isFullGround);
    g_lua.bindClassMemberFunction<T, Query>("isFullyOpaque", &T::isFullyOpaque);
    g_lua.bindClassMemberFunction<T, Query>("isLookPossible", &T::isLookPossible);
    g_lua.bindClassMemberFunction<T, bool() const>("isEmpty", &T::isEmpty);
    g_lua.bindClassMemberFunction<T, Query>("isClickable", &T::isClickable);
    g_lua.bindClassMemberFunction<T, Query>("isPathable", &T::isPathable);
    g_lua.bindClassMemberFunction<T, Query>("hasCreatures", &T::hasCreatures);
    g_lua.bindClassMemberFunction<T, void(TileSelectType)>("select", &T::select);
    g_lua.bindClassMemberFunction<T, void()>("unselect", &T::unselect);
    g_lua.bindClassMemberFunction<T, bool() const>("isSelected", &T::isSelected);
    g_lua.bindClassMemberFunction<T, void(const std::string&, const Color&)>("setText", &T::setText);
    g_lua.bindClassMemberFunction<T, std::string() const>("getText", &T::getText);
    g_lua.bindClassMemberFunction<T, void(int, const Color&)>("setTimer", &T::setTimer);
    g_lua.bindClassMemberFunction<T, int() const>("getTimer", &T::getTimer);
    g_lua.bindClassMemberFunction<T, void(const Color&)>("setFill", &T::setFill);
    g_lua.bindClassMemberFunction<T, bool(int) const>("canShoot", &T::canShoot);
}

}
