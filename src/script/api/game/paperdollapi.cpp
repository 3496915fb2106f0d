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
    g_lua.bindClassMemberFunction<P, void(uint8_t)>("setPriority", &P::setPriority);
    g_lua.bindClassMemberFunction<P, void()>("reset", &P::reset);
    const std::pair<const char*, void (P::*)(uint8_t)> colorSetters[] = {
        { "setColor", &P::setColor },         { "setHeadColor", &P::setHeadColor }, { "setBodyColor", &P::setBodyColor },
        { "setLegsColor", &P::setLegsColor }, { "setFeetColor", &P::setFeetColor },
    };
    for (const auto& [name, setter] : colorSetters)
        g_lua.bindClassMemberFunction<P, void(uint8_t)>(name, setter);
    const std::pair<const char*, uint8_t (P::*)() const> colorGetters[] = {
        { "getHeadColor", &P::getHeadColor },
        { "getBodyColor", &P::getBodyColor },
        { "getLegsColor", &P::getLegsColor },
        { "getFeetColor", &P::getFeetColor },
    };
    for (const auto& [name, getter] : colorGetters)
        g_lua.bindClassMemberFunction<P, uint8_t() const>(name, getter);
    g_lua.bindClassMemberFunction<P, float() const>("getSpeed", &P::getSpeed);
    g_lua.bindClassMemberFunction<P, void(float)>("setSpeed", &P::setSpeed);
    g_lua.bindClassMemberFunction<P, void(float)>("setOpacity", &P::setOpacity);
    g_lua.bindClassMemberFunction<P, void(float)>("setSizeFactor", &P::setSizeFactor);
    g_lua.bindClassMemberFunction<P, void(uint32_t)>("setAddons", &P::setAddons);
    g_lua.bindClassMemberFunction<P, uint32_t(uint32_t) const>("hasAddon", &P::hasAddon);
    g_lua.bindClassMemberFunction<P, void(uint32_t)>("setAddon", &P::setAddon);
    g_lua.bindClassMemberFunction<P, void(uint32_t)>("removeAddon", &P::removeAddon);
    g_lua.bindClassMemberFunction<P, void(const Outfit&)>("setColorByOutfit", &P::setColorByOutfit);
    const std::pair<const char*, void (P::*)(bool)> flagSetters[] = {
        { "setOnlyAddon", &P::setOnlyAddon },
        { "setCanDrawOnUI", &P::setCanDrawOnUI },
        { "setUseMountPattern", &P::setUseMountPattern },
        { "setShowOnMount", &P::setShowOnMount },
        { "setOnTop", &P::setOnTop },
    };
    for (const auto& [name, setter] : flagSetters)
        g_lua.bindClassMemberFunction<P, void(bool)>(name, setter);
    g_lua.bindClassMemberFunction<P, void(int16_t, int16_t)>("setOffset", &P::setOffset);
    g_lua.bindClassMemberFunction<P, void(uint8_t, int8_t, int8_t, bool)>("setDirOffset", &P::setDirOffset);
    g_lua.bindClassMemberFunction<P, void(uint8_t, bool)>("setOnTopByDir", &P::setOnTopByDir);
    g_lua.bindClassMemberFunction<P, void(std::string_view)>("setShader", &P::setShader);
    g_lua.bindClassMemberFunction<P, bool() const>("canDrawOnUI", &P::canDrawOnUI);
    g_lua.bindClassMemberFunction<P, void(int16_t, int16_t)>("setMountOffset", &P::setMountOffset);
    g_lua.bindClassMemberFunction<P, void(uint8_t, bool)>("setMountOnTopByDir", &P::setMountOnTopByDir);
    g_lua.bindClassMemberFunction<P, void(uint8_t, int8_t, int8_t, bool)>("setMountDirOffset", &P::setMountDirOffset);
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
