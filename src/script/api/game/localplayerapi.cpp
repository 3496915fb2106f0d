#include "script/api/game/gameapi.h"

#include "game/luavalues/gameluavalues.h"
#include "game/objects/item.h"
#include "game/creatures/localplayer.h"
#include "script/luabinder.h"
#include "script/luainterface.h"
#include "script/luavaluecasts.h"

#include <utility>

namespace script {

void registerLocalPlayerApi()
{
    using P = LocalPlayer;
    g_lua.registerClass("LocalPlayer", "Player");
    using SkillValue = uint16_t(Kvc::Skill) const;
    using Wide = uint32_t() const;
    using Short = uint16_t() const;
    using Flag = bool() const;
    g_lua.bindClassMemberFunction<P, void()>("unlockWalk", &P::unlockWalk);
    g_lua.bindClassMemberFunction<P, void(uint16_t)>("lockWalk", &P::lockWalk);
    g_lua.bindClassMemberFunction<P, Flag>("isWalkLocked", &P::isWalkLocked);
    g_lua.bindClassMemberFunction<P, bool(bool)>("canWalk", &P::canWalk);
    g_lua.bindClassMemberFunction<P, void(uint64_t)>("setStates", &P::setStates);
    g_lua.bindClassMemberFunction<P, void(Kvc::Skill, uint16_t, uint16_t)>("setSkill", &P::setSkill);
    g_lua.bindClassMemberFunction<P, void(uint32_t, uint32_t)>("setHealth", &P::setHealth);
    g_lua.bindClassMemberFunction<P, void(uint32_t)>("setTotalCapacity", &P::setTotalCapacity);
    g_lua.bindClassMemberFunction<P, void(uint32_t)>("setFreeCapacity", &P::setFreeCapacity);
    g_lua.bindClassMemberFunction<P, void(uint64_t)>("setExperience", &P::setExperience);
    g_lua.bindClassMemberFunction<P, void(uint16_t, uint16_t)>("setLevel", &P::setLevel);
    g_lua.bindClassMemberFunction<P, void(uint32_t, uint32_t)>("setMana", &P::setMana);
    g_lua.bindClassMemberFunction<P, void(uint32_t, uint32_t)>("setManaShield", &P::setManaShield);
    g_lua.bindClassMemberFunction<P, void(uint16_t, uint16_t)>("setMagicLevel", &P::setMagicLevel);
    g_lua.bindClassMemberFunction<P, void(uint8_t)>("setSoul", &P::setSoul);
    g_lua.bindClassMemberFunction<P, void(uint16_t)>("setStamina", &P::setStamina);
    g_lua.bindClassMemberFunction<P, void(bool)>("setKnown", &P::setKnown);
    g_lua.bindClassMemberFunction<P, void(Kvc::InventorySlot, const ItemPtr&)>("setInventoryItem", &P::setInventoryItem);
    g_lua.bindClassMemberFunction<P, uint64_t() const>("getStates", &P::getStates);
    g_lua.bindClassMemberFunction<P, SkillValue>("getSkillLevel", &P::getSkillLevel);
    g_lua.bindClassMemberFunction<P, SkillValue>("getSkillBaseLevel", &P::getSkillBaseLevel);
    g_lua.bindClassMemberFunction<P, SkillValue>("getSkillLevelPercent", &P::getSkillLevelPercent);
    g_lua.bindClassMemberFunction<P, Wide>("getHealth", &P::getHealth);
    g_lua.bindClassMemberFunction<P, Wide>("getMaxHealth", &P::getMaxHealth);
    g_lua.bindClassMemberFunction<P, Wide>("getFreeCapacity", &P::getFreeCapacity);
    g_lua.bindClassMemberFunction<P, uint64_t() const>("getExperience", &P::getExperience);
    g_lua.bindClassMemberFunction<P, Short>("getLevel", &P::getLevel);
    g_lua.bindClassMemberFunction<P, Short>("getLevelPercent", &P::getLevelPercent);
    g_lua.bindClassMemberFunction<P, Wide>("getMana", &P::getMana);
    g_lua.bindClassMemberFunction<P, Wide>("getMaxMana", &P::getMaxMana);
    g_lua.bindClassMemberFunction<P, Wide>("getManaShield", &P::getManaShield);
    g_lua.bindClassMemberFunction<P, Wide>("getMaxManaShield", &P::getMaxManaShield);
    g_lua.bindClassMemberFunction<P, Short>("getMagicLevel", &P::getMagicLevel);
    g_lua.bindClassMemberFunction<P, Short>("getMagicLevelPercent", &P::getMagicLevelPercent);
    g_lua.bindClassMemberFunction<P, uint8_t() const>("getSoul", &P::getSoul);
    g_lua.bindClassMemberFunction<P, Short>("getStamina", &P::getStamina);
    g_lua.bindClassMemberFunction<P, Short>("getOfflineTrainingTime", &P::getOfflineTrainingTime);
    g_lua.bindClassMemberFunction<P, Short>("getStoreExpBoostTime", &P::getStoreExpBoostTime);
    g_lua.bindClassMemberFunction<P, Short>("getRegenerationTime", &P::getRegenerationTime);
    g_lua.bindClassMemberFunction<P, Short>("getBaseMagicLevel", &P::getBaseMagicLevel);
    g_lua.bindClassMemberFunction<P, Wide>("getTotalCapacity", &P::getTotalCapacity);
    g_lua.bindClassMemberFunction<P, Wide>("getBaseCapacity", &P::getBaseCapacity);
    g_lua.bindClassMemberFunction<P, ItemPtr(Kvc::InventorySlot) const>("getInventoryItem", &P::getInventoryItem);
    g_lua.bindClassMemberFunction<P, bool(uint16_t, uint8_t) const>("hasEquippedItemId", &P::hasEquippedItemId);
    g_lua.bindClassMemberFunction<P, uint32_t(uint16_t, uint8_t) const>("getInventoryCount", &P::getInventoryCount);
    g_lua.bindClassMemberFunction<P, uint8_t() const>("getVocation", &P::getVocation);
    g_lua.bindClassMemberFunction<P, Short>("getBlessings", &P::getBlessings);
    g_lua.bindClassMemberFunction<P, Flag>("isPremium", &P::isPremium);
    g_lua.bindClassMemberFunction<P, Flag>("isKnown", &P::isKnown);
    g_lua.bindClassMemberFunction<P, void(Kvc::Direction)>("preWalk", &P::preWalk);
    g_lua.bindClassMemberFunction<P, bool(const Position&) const>("hasSight", &P::hasSight);
    g_lua.bindClassMemberFunction<P, Flag>("isAutoWalking", &P::isAutoWalking);
    g_lua.bindClassMemberFunction<P, void()>("stopAutoWalk", &P::stopAutoWalk);
    g_lua.bindClassMemberFunction<P, Flag>("isServerWalking", &P::isServerWalking);
    g_lua.bindClassMemberFunction<P, Flag>("isPreWalking", &P::isPreWalking);
    g_lua.bindClassMemberFunction<P, Flag>("isSupplyStashAvailable", &P::isSupplyStashAvailable);
    g_lua.bindClassMemberFunction<P, bool(const Position&, bool)>("autoWalk", &P::autoWalk);
    g_lua.bindClassMemberFunction<P, uint64_t(Kvc::ResourceTypes_t) const>("getResourceBalance", &P::getResourceBalance);
    g_lua.bindClassMemberFunction<P, void(Kvc::ResourceTypes_t, uint64_t)>("setResourceBalance", &P::setResourceBalance);
    g_lua.bindClassMemberFunction<P, uint64_t() const>("getTotalMoney", &P::getTotalMoney);
    g_lua.bindClassMemberFunction<P, uint8_t() const>("getHarmony", &P::getHarmony);
    g_lua.bindClassMemberFunction<P, Flag>("isSerene", &P::isSerene);
}

} // namespace script
