#include "script/api/game/gameapi.h"

#include "game/objects/container.h"
#include "game/luavalues/gameluavalues.h"
#include "game/objects/item.h"
#include "script/luabinder.h"
#include "script/luainterface.h"
#include "script/luavaluecasts.h"
#include "script/luavaluecasts_containers.h"

#include <deque>
#include <string>

namespace script {

void registerContainerApi()
{
    using C = Container;
    g_lua.registerClass("Container");
    g_lua.bindClassMemberFunction<C, ItemPtr(int) const>("getItem", &C::getItem);
    g_lua.bindClassMemberFunction<C, const std::deque<ItemPtr>&() const>("getItems", &C::getItems);
    g_lua.bindClassMemberFunction<C, int() const>("getItemsCount", &C::getItemsCount);
    g_lua.bindClassMemberFunction<C, Position(int) const>("getSlotPosition", &C::getSlotPosition);
    g_lua.bindClassMemberFunction<C, const std::string&() const>("getName", &C::getName);
    g_lua.bindClassMemberFunction<C, int() const>("getId", &C::getId);
    g_lua.bindClassMemberFunction<C, int() const>("getCapacity", &C::getCapacity);
    g_lua.bindClassMemberFunction<C, const ItemPtr&() const>("getContainerItem", &C::getContainerItem);
    g_lua.bindClassMemberFunction<C, bool() const>("hasParent", &C::hasParent);
    g_lua.bindClassMemberFunction<C, bool() const>("isClosed", &C::isClosed);
    g_lua.bindClassMemberFunction<C, bool() const>("isUnlocked", &C::isUnlocked);
    g_lua.bindClassMemberFunction<C, bool() const>("hasPages", &C::hasPages);
    g_lua.bindClassMemberFunction<C, int() const>("getSize", &C::getSize);
    g_lua.bindClassMemberFunction<C, int() const>("getFirstIndex", &C::getFirstIndex);
}

} // namespace script
