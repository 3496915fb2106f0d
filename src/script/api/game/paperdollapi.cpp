#include "script/api/game/gameapi.h"

#include "game/creatures/creature.h"
#include "game/luavalues/gameluavalues.h"
#include "game/base/outfit.h"
#include "game/creatures/paperdoll.h"
#include "game/creatures/paperdollmanager.h"
#include "script/luabinder.h"
#include "script/luainterface.h"
#include "script/luavaluecasts.h"
#include "script/luavaluecasts_containers.h"

#include <string_view>
#include <vector>

namespace script {

void registerPaperdollApi()
{
    using P = Paperdoll;
    g_lua.registerClass("Paperdoll");
    g_lua.bindClassMemberFunction<P, PaperdollPtr() const>("clone", &P::clone);
    g_lua.bindClassMemberFunction<P, uint16_t() const>("getId", &P::getId);
    g_lua.bindClassMemberFunction<P, float() const>("getSpeed", &P::getSpeed);
    g_lua.bindClassMemberFunction<P, void(bool)>("setOnTop", &P::setOnTop);
    g_lua.bindClassMemberFunction<P, void(float)>("setSpeed", &P::setSpeed);
    g_lua.bindClassMemberFunction<P, void(float)>("setOpacity", &P::setOpacity);
    g_lua.bindClassMemberFunction<P, void(int16_t, int16_t)>("setOffset", &P::setOffset);
    g_lua.bindClassMemberFunction<P, void(Kvc::Direction, int8_t, int8_t, bool)>("setDirOffset", &P::setDirOffset);
    g_lua.bindClassMemberFunction<P, void(Kvc::Direction, bool)>("setOnTopByDir", &P::setOnTopByDir);
    g_lua.bindClassMemberFunction<P, void(std::string_view)>("setShader", &P::setShader);
    g_lua.bindClassMemberFunction<P, void(float)>("setSizeFactor", &P::setSizeFactor);
    g_lua.bindClassMemberFunction<P, void(uint8_t)>("setPriority", &P::setPriority);
    g_lua.bindClassMemberFunction<P, bool() const>("canDrawOnUI", &P::canDrawOnUI);
    g_lua.bindClassMemberFunction<P, void(bool)>("setCanDrawOnUI", &P::setCanDrawOnUI);
    g_lua.bindClassMemberFunction<P, void(bool)>("setOnlyAddon", &P::setOnlyAddon);
    g_lua.bindClassMemberFunction<P, void(uint32_t)>("setAddons", &P::setAddons);
    g_lua.bindClassMemberFunction<P, uint32_t(uint32_t) const>("hasAddon", &P::hasAddon);
    g_lua.bindClassMemberFunction<P, void(uint32_t)>("setAddon", &P::setAddon);
    g_lua.bindClassMemberFunction<P, void(uint32_t)>("removeAddon", &P::removeAddon);
    g_lua.bindClassMemberFunction<P, void()>("reset", &P::reset);
    g_lua.bindClassMemberFunction<P, void(uint8_t)>("setColor", &P::setColor);
    g_lua.bindClassMemberFunction<P, void(uint8_t)>("setHeadColor", &P::setHeadColor);
    g_lua.bindClassMemberFunction<P, void(uint8_t)>("setBodyColor", &P::setBodyColor);
    g_lua.bindClassMemberFunction<P, void(uint8_t)>("setLegsColor", &P::setLegsColor);
    g_lua.bindClassMemberFunction<P, void(uint8_t)>("setFeetColor", &P::setFeetColor);
    g_lua.bindClassMemberFunction<P, uint8_t() const>("getHeadColor", &P::getHeadColor);
    g_lua.bindClassMemberFunction<P, uint8_t() const>("getBodyColor", &P::getBodyColor);
    g_lua.bindClassMemberFunction<P, uint8_t() const>("getLegsColor", &P::getLegsColor);
    g_lua.bindClassMemberFunction<P, uint8_t() const>("getFeetColor", &P::getFeetColor);
    g_lua.bindClassMemberFunction<P, void(const Outfit&)>("setColorByOutfit", &P::setColorByOutfit);
    g_lua.bindClassMemberFunction<P, void(int16_t, int16_t)>("setMountOffset", &P::setMountOffset);
    g_lua.bindClassMemberFunction<P, void(Kvc::Direction, bool)>("setMountOnTopByDir", &P::setMountOnTopByDir);
    g_lua.bindClassMemberFunction<P, void(Kvc::Direction, int8_t, int8_t, bool)>("setMountDirOffset", &P::setMountDirOffset);
    g_lua.bindClassMemberFunction<P, void(bool)>("setUseMountPattern", &P::setUseMountPattern);
    g_lua.bindClassMemberFunction<P, void(bool)>("setShowOnMount", &P::setShowOnMount);
}

void registerPaperdollsTable()
{
    PaperdollManager* const registry = &g_paperdolls;
    const char* table = "g_paperdolls";
    using M = PaperdollManager;
    g_lua.registerSingletonClass(table);
    g_lua.bindSingletonFunction<PaperdollPtr(uint16_t)>(table, "getById", &M::getById, registry);
    g_lua.bindSingletonFunction<PaperdollPtr(uint16_t, uint16_t)>(table, "register", &M::registerPaperdoll, registry);
    g_lua.bindSingletonFunction<void(uint16_t)>(table, "remove", &M::remove, registry);
    g_lua.bindSingletonFunction<void()>(table, "clear", &M::clear, registry);
}

} // namespace script
