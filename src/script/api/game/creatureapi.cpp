#include "script/api/game/gameapi.h"

#include "game/creatures/creature.h"
#include "game/luavalues/gameluavalues.h"
#include "game/creatures/monster.h"
#include "game/creatures/npc.h"
#include "game/creatures/paperdoll.h"
#include "game/creatures/player.h"
#include "script/api/ui/classbinding.h"
#include "script/luabinder.h"
#include "script/luainterface.h"
#include "script/luavaluecasts.h"
#include "script/luavaluecasts_containers.h"
#include "ui/widget/uiwidget.h"

#include <lua.hpp>

#include <string>
#include <vector>

namespace script {
namespace {

// The string read would take a table or nil as "" and wipe the shader
// name: only text reaches the bound setter. Run in the binder's closure, the
// refusal carries the prefix of every failed engine call.
void guardNameShaderSetter()
{
    auto setter = luabinder::member_adapter(&Creature::setNameShader);
    g_lua.getGlobal("Creature");
    g_lua.pushCppFunction([setter](LuaInterface* lua) {
        lua_settop(lua->getCurrentState(), 2);
        if (!lua->isString(2))
            throw LuaBadValueCastException(lua->typeName(2), "std::string");
        return setter(lua);
    });
    g_lua.setField("setNameShader");
    g_lua.pop();
}

// Calls the bound getStepDuration (upvalue 1) with the invalid direction in
// place of a missing one, so that it answers for the step under way as the
// engine's own calls do, not for a step north.
int getStepDurationOfCurrentStep(lua_State* L)
{
    lua_settop(L, 3);
    if (lua_isnil(L, 3)) {
        lua_pushinteger(L, Kvc::InvalidDirection);
        lua_replace(L, 3);
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, 3, LUA_MULTRET);
    return lua_gettop(L);
}

void fillMissingStepDirection()
{
    lua_State* L = g_lua.getCurrentState();
    lua_getglobal(L, "Creature");
    lua_getfield(L, -1, "getStepDuration");
    lua_pushcclosure(L, &getStepDurationOfCurrentStep, 1);
    lua_setfield(L, -2, "getStepDuration");
    lua_pop(L, 1);
}

}

void registerCreatureApi()
{
    using C = Creature;
    g_lua.registerClass("Creature", "Thing");
    g_lua.bindClassStaticFunction<C, CreaturePtr()>("create", &C::create);
    const ClassBinding<C> c;
    using Query = bool() const;
    using TextureSetter = void(const std::string&);
    using Cr = Creature;
    c.bind<uint32_t() const>("getId", &C::getId);
    c.bind<uint32_t() const>("getMasterId", &C::getMasterId);
    c.bind<const std::string&() const>("getName", &C::getName);
    c.bind<uint8_t() const>("getHealthPercent", &C::getHealthPercent);
    c.bind<uint8_t() const>("getManaPercent", &C::getManaPercent);
    c.bind<uint16_t() const>("getSpeed", &C::getSpeed);
    c.bind<uint16_t() const>("getBaseSpeed", &C::getBaseSpeed);
    c.bind<uint8_t() const>("getSkull", &C::getSkull);
    c.bind<uint8_t() const>("getShield", &C::getShield);
    c.bind<uint8_t() const>("getEmblem", &C::getEmblem);
    c.bind<uint8_t() const>("getType", &C::getType);
    c.bind<uint8_t() const>("getIcon", &C::getIcon);
    c.bind<const std::vector<C::Icon>&() const>("getIcons", &C::getIcons);
    c.bind<void(const Outfit&, bool)>("setOutfit", &C::setOutfit);
    c.bind<const Outfit&() const>("getOutfit", &C::getOutfit);
    c.bind<Kvc::Direction() const>("getDirection", &C::getDirection);
    c.bind<uint16_t(bool, Kvc::Direction)>("getStepDuration", &C::getStepDuration);
    c.bind<float() const>("getStepProgress", &C::getStepProgress);
    c.bind<int64_t() const>("getWalkTicksElapsed", &C::getWalkTicksElapsed);
    c.bind<float() const>("getStepTicksLeft", &C::getStepTicksLeft);
    c.bind<void(Kvc::Direction)>("setDirection", &C::setDirection);
    c.bind<TextureSetter>("setSkullTexture", &C::setSkullTexture);
    c.bind<void(const std::string&, bool)>("setShieldTexture", &C::setShieldTexture);
    c.bind<TextureSetter>("setEmblemTexture", &C::setEmblemTexture);
    c.bind<TextureSetter>("setTypeTexture", &C::setTypeTexture);
    c.bind<TextureSetter>("setIconTexture", &C::setIconTexture);
    c.bind<void(const std::string&, const Rect&, uint16_t)>("setIconsTexture", &C::setIconsTexture);
    c.bind<void(uint16_t)>("setStaticWalking", &C::setStaticWalking);
    c.bind<void(uint8_t)>("setManaPercent", &C::setManaPercent);
    c.bind<void(const Color&)>("showStaticSquare", &C::showStaticSquare);
    c.bind<void()>("hideStaticSquare", &C::hideStaticSquare);
    c.bind<Query>("isWalking", &C::isWalking);
    c.bind<Query>("isInvisible", &C::isInvisible);
    c.bind<Query>("isDead", &C::isDead);
    c.bind<Query>("isRemoved", &C::isRemoved);
    c.bind<Query>("canBeSeen", &C::canBeSeen);
    c.bind<void(int, int)>("jump", &C::jump);
    c.bind<void(std::string_view)>("setMountShader", &C::setMountShader);
    c.bind<void(const std::string&)>("setNameShader", &C::setNameShader);
    c.bind<const std::string&() const>("getNameShader", &C::getNameShader);
    c.bind<void(bool)>("setDrawOutfitColor", &C::setDrawOutfitColor);
    c.bind<void(bool)>("setDisableWalkAnimation", &C::setDisableWalkAnimation);
    c.bind<Query>("isDisabledWalkAnimation", &C::isDisabledWalkAnimation);
    c.bind<Query>("isTimedSquareVisible", &C::isTimedSquareVisible);
    c.bind<const Color&() const>("getTimedSquareColor", &C::getTimedSquareColor);
    c.bind<Query>("isStaticSquareVisible", &C::isStaticSquareVisible);
    c.bind<const Color&() const>("getStaticSquareColor", &C::getStaticSquareColor);
    c.bind<void(uint8_t, uint8_t, uint16_t)>("setBounce", &C::setBounce);
    c.bind<void(bool)>("setTyping", &C::setTyping);
    c.bind<bool() const>("getTyping", &C::getTyping);
    c.bind<void()>("sendTyping", &C::sendTyping);
    c.bind<TextureSetter>("setTypingIconTexture", &C::setTypingIconTexture);
    c.bind<const UIWidgetPtr&() const>("getWidgetInformation", &C::getWidgetInformation);
    c.bind<void(const UIWidgetPtr&)>("setWidgetInformation", &C::setWidgetInformation);
    c.bind<Query>("isFullHealth", &C::isFullHealth);
    c.bind<Query>("isCovered", &C::isCovered);
    g_lua.bindClassMemberFunction<Cr, const std::vector<PaperdollPtr>&() const>("getPaperdolls", &Cr::getPaperdolls);
    g_lua.bindClassMemberFunction<Cr, void(const PaperdollPtr&)>("attachPaperdoll", &Cr::attachPaperdoll);
    g_lua.bindClassMemberFunction<Cr, bool(uint16_t)>("detachPaperdollById", &Cr::detachPaperdollById);
    g_lua.bindClassMemberFunction<Cr, PaperdollPtr(uint16_t) const>("getPaperdollById", &Cr::getPaperdollById);
    g_lua.bindClassMemberFunction<Cr, void()>("clearPaperdolls", &Cr::clearPaperdolls);
    c.bind<void(const std::string&, const Color&)>("setText", &C::setText);
    c.bind<std::string() const>("getText", &C::getText);
    c.bind<void()>("clearText", &C::clearText);
    c.bind<bool(int) const>("canShoot", &C::canShoot);
    c.bind<void(uint8_t)>("setVocation", &C::setVocation);
    c.bind<uint8_t() const>("getVocation", &C::getVocation);
    // Both wrap a function bound above.
    guardNameShaderSetter();
    fillMissingStepDirection();
}

void registerPlayerClassesApi()
{
    g_lua.registerClass("Player", "Creature");
    g_lua.registerClass("Npc", "Creature");
    g_lua.registerClass("Monster", "Creature");
}

} // namespace script
