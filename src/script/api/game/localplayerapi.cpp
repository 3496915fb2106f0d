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
    g_lua.bindClassMemberFunction<P, void(Kvc::ResourceTypes_t, uint64_t)>("setResourceBalance", &P::setResourceBalance);
    using SkillValue = uint16_t(Kvc::Skill) const;
    g_lua.bindClassMemberFunction<P, SkillValue>("getSkillLevel", &P::getSkillLevel);
    g_lua.bindClassMemberFunction<P, SkillValue>("getSkillBaseLevel", &P::getSkillBaseLevel);
    g_lua.bindClassMemberFunction<P, SkillValue>("getSkillLevelPercent", &P::getSkillLevelPercent);
    using Wide = uint32_t() const;
    const std::pair<const char*, Wide P::*> wides[] = {
        { "getHealth", &P::getHealth },           { "getMaxHealth", &P::getMaxHealth },
        { "getFreeCapacity", &P::getFreeCapacity }, { "getTotalCapacity", &P::getTotalCapacity },
        { "getBaseCapacity", &P::getBaseCapacity }, { "getMana", &P::getMana },
        { "getMaxMana", &P::getMaxMana },         { "getManaShield", &P::getManaShield },
        { "getMaxManaShield", &P::getMaxManaShield },
    };
    for (const auto& [name, getter] : wides)
        g_lua.bindClassMemberFunction<P, Wide>(name, getter);
    g_lua.bindClassMemberFunction<P, uint64_t() const>("getExperience", &P::getExperience);
    using Short = uint16_t() const;
    const std::pair<const char*, Short P::*> shorts[] = {
        { "getLevel", &P::getLevel },
        { "getLevelPercent", &P::getLevelPercent },
        { "getMagicLevel", &P::getMagicLevel },
        { "getMagicLevelPercent", &P::getMagicLevelPercent },
        { "getBaseMagicLevel", &P::getBaseMagicLevel },
        { "getStamina", &P::getStamina },
        { "getOfflineTrainingTime", &P::getOfflineTrainingTime },
        { "getStoreExpBoostTime", &P::getStoreExpBoostTime },
        { "getRegenerationTime", &P::getRegenerationTime },
        { "getBlessings", &P::getBlessings },
    };
    for (const auto& [name, getter] : shorts)
        g_lua.bindClassMemberFunction<P, Short>(name, getter);
    g_lua.bindClassMemberFunction<P, uint8_t() const>("getSoul", &P::getSoul);
    g_lua.bindClassMemberFunction<P, ItemPtr(Kvc::InventorySlot) const>("getInventoryItem", &P::getInventoryItem);
    g_lua.bindClassMemberFunction<P, bool(uint16_t, uint8_t) const>("hasEquippedItemId", &P::hasEquippedItemId);
    g_lua.bindClassMemberFunction<P, uint32_t(uint16_t, uint8_t) const>("getInventoryCount", &P::getInventoryCount);
    g_lua.bindClassMemberFunction<P, uint8_t() const>("getHarmony", &P::getHarmony);
    using Flag = bool() const;
    const std::pair<const char*, Flag P::*> flags[] = {
        { "isPremium", &P::isPremium },
        { "isKnown", &P::isKnown },
        { "isSerene", &P::isSerene },
        { "isSupplyStashAvailable", &P::isSupplyStashAvailable },
        { "isPreWalking", &P::isPreWalking },
        { "isAutoWalking", &P::isAutoWalking },
        { "isServerWalking", &P::isServerWalking },
        { "isWalkLocked", &P::isWalkLocked },
    };
    for (const auto& [name, flag] : flags)
        g_lua.bindClassMemberFunction<P, Flag>(name, flag);
    g_lua.bindClassMemberFunction<P, void()>("unlockWalk", &P::unlockWalk);
    g_lua.bindClassMemberFunction<P, void(uint16_t)>("lockWalk", &P::lockWalk);
    g_lua.bindClassMemberFunction<P, bool(bool)>("canWalk", &P::canWalk);
    g_lua.bindClassMemberFunction<P, uint8_t() const>("getVocation", &P::getVocation);
    g_lua.bindClassMemberFunction<P, void(Kvc::Direction)>("preWalk", &P::preWalk);
    g_lua.bindClassMemberFunction<P, bool(const Position&) const>("hasSight", &P::hasSight);
    g_lua.bindClassMemberFunction<P, void()>("stopAutoWalk", &P::stopAutoWalk);
    g_lua.bindClassMemberFunction<P, bool(const Position&, bool)>("autoWalk", &P::autoWalk);
    g_lua.bindClassMemberFunction<P, uint64_t(Kvc::ResourceTypes_t) const>("getResourceBalance", &P::getResourceBalance);
    g_lua.bindClassMemberFunction<P, uint64_t() const>("getTotalMoney", &P::getTotalMoney);
}

} // namespace script
