#include "script/api/game/gameapi.h"

#include "game/objects/effect.h"
#include "game/luavalues/gameluavalues.h"
#include "game/objects/item.h"
#include "game/objects/missile.h"
#include "script/api/records/thingdataconversions.h"
#include "script/luabinder.h"
#include "script/luainterface.h"
#include "script/luavaluecasts.h"
#include "script/luavaluecasts_containers.h"

#include <string>
#include <vector>

namespace script {

void registerItemApi()
{
    using I = Item;
    g_lua.registerClass("Item", "Thing");
    using Flag = bool() const;
    g_lua.bindClassStaticFunction<I, ItemPtr(int)>("create", &I::create);
    g_lua.bindClassMemberFunction<I, ItemPtr() const>("clone", &I::clone);
    g_lua.bindClassMemberFunction<I, void(int)>("setCount", &I::setCount);
    g_lua.bindClassMemberFunction<I, void(const std::string&)>("setTooltip", &I::setTooltip);
    g_lua.bindClassMemberFunction<I, void(uint8_t)>("setTier", &I::setTier);
    g_lua.bindClassMemberFunction<I, int() const>("getCount", &I::getCount);
    g_lua.bindClassMemberFunction<I, int() const>("getSubType", &I::getSubType);
    g_lua.bindClassMemberFunction<I, int() const>("getCountOrSubType", &I::getCountOrSubType);
    g_lua.bindClassMemberFunction<I, uint32_t() const>("getId", &I::getId);
    g_lua.bindClassMemberFunction<I, const std::string&() const>("getTooltip", &I::getTooltip);
    g_lua.bindClassMemberFunction<I, uint32_t() const>("getDurationTime", &I::getDurationTime);
    g_lua.bindClassMemberFunction<I, uint8_t() const>("getTier", &I::getTier);
    g_lua.bindClassMemberFunction<I, uint32_t() const>("getCharges", &I::getCharges);
    g_lua.bindClassMemberFunction<I, Flag>("isStackable", &Thing::isStackable);
    g_lua.bindClassMemberFunction<I, Flag>("isMarketable", &Thing::isMarketable);
    g_lua.bindClassMemberFunction<I, Flag>("isFluidContainer", &Thing::isFluidContainer);
    g_lua.bindClassMemberFunction<I, const MarketData&() const>("getMarketData", &I::getMarketData);
    g_lua.bindClassMemberFunction<I, const std::vector<NPCData>&() const>("getNpcSaleData", &I::getNpcSaleData);
    g_lua.bindClassMemberFunction<I, int() const>("getMeanPrice", &I::getMeanPrice);
    g_lua.bindClassMemberFunction<I, int() const>("getClothSlot", &I::getClothSlot);
    g_lua.bindClassMemberFunction<I, Flag>("hasWearOut", &Thing::hasWearOut);
    g_lua.bindClassMemberFunction<I, Flag>("hasClockExpire", &Thing::hasClockExpire);
    g_lua.bindClassMemberFunction<I, Flag>("hasExpire", &Thing::hasExpire);
    g_lua.bindClassMemberFunction<I, Flag>("hasExpireStop", &Thing::hasExpireStop);
    g_lua.bindClassMemberFunction<I, uint32_t() const>("getCyclopediaType", &I::getCyclopediaType);
    g_lua.bindClassMemberFunction<I, uint32_t() const>("getProficiencyId", &I::getProficiencyId);
    g_lua.bindClassMemberFunction<I, uint32_t() const>("getWeaponType", &I::getWeaponType);
    g_lua.bindClassMemberFunction<I, uint32_t() const>("getMinimumLevel", &I::getMinimumLevel);
    g_lua.bindClassMemberFunction<I, uint32_t() const>("getImbueSlots", &I::getImbueSlots);
    g_lua.bindClassMemberFunction<I, std::vector<uint32_t>() const>("getRestrictVocation", &I::getRestrictVocation);
    g_lua.bindClassMemberFunction<I, Flag>("isDualWield", &Thing::isDualWield);
}

void registerEffectApi()
{
    g_lua.registerClass("Effect", "Thing");
    g_lua.bindClassStaticFunction<Effect, EffectPtr()>("create", &Effect::create);
    g_lua.bindClassMemberFunction<Effect, void(uint32_t)>("setId", &Effect::setId);
    g_lua.bindClassMemberFunction<Effect, void(bool)>("setPermanent", &Effect::setPermanent);
    g_lua.bindClassMemberFunction<Effect, bool() const>("isPermanent", &Effect::isPermanent);

    g_lua.registerClass("Missile", "Thing");
    g_lua.bindClassStaticFunction<Missile, MissilePtr()>("create", &Missile::create);
    g_lua.bindClassMemberFunction<Missile, void(uint32_t)>("setId", &Missile::setId);
    g_lua.bindClassMemberFunction<Missile, void(const Position&, const Position&)>("setPath", &Missile::setPath);
}

} // namespace script
