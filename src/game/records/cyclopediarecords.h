#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

// The cyclopedia's character pages as the server sends them; the client
// keeps none of it, the records live while their hook runs. Field names
// are the keys the scripts read, spellings included.

struct CyclopediaCharacterGeneralStats
{
    uint64_t experience{ 0 };
    uint16_t level{ 0 };
    uint16_t levelPercent{ 0 };
    uint16_t baseExpGain{ 0 };
    uint16_t lowLevelExpBonus{ 0 };
    uint16_t XpBoostPercent{ 0 };
    uint16_t staminaExpBonus{ 0 };
    uint16_t XpBoostBonusRemainingTime{ 0 };
    uint8_t canBuyXpBoost{ 0 };
    uint32_t health{ 0 };
    uint32_t maxHealth{ 0 };
    uint32_t mana{ 0 };
    uint32_t maxMana{ 0 };
    uint8_t soul{ 0 };
    uint16_t staminaMinutes{ 0 };
    uint16_t regenerationCondition{ 0 };
    uint16_t offlineTrainingTime{ 0 };
    uint16_t speed{ 0 };
    uint16_t baseSpeed{ 0 };
    uint32_t capacity{ 0 };
    uint32_t baseCapacity{ 0 };
    uint32_t freeCapacity{ 0 };
    uint16_t magicLevel{ 0 };
    uint16_t baseMagicLevel{ 0 };
    uint16_t loyaltyMagicLevel{ 0 };
    uint16_t magicLevelPercent{ 0 };
};

struct CyclopediaCharacterCombatStats
{
    uint8_t weaponElement{ 0 };
    uint16_t weaponMaxHitChance{ 0 };
    uint8_t weaponElementDamage{ 0 };
    uint8_t weaponElementType{ 0 };
    uint16_t defense{ 0 };
    uint16_t armor{ 0 };
    uint8_t haveBlessings{ 0 };
};

// Both stats pages list skills and their values as small arrays.
using CyclopediaSkillValues = std::vector<uint16_t>;

struct CyclopediaElementValue
{
    uint8_t element{ 0 };
    double value{ 0 };
};

struct CyclopediaWeaponAccuracy
{
    uint8_t range{ 0 };
    double chance{ 0 };
};

struct CyclopediaTargetDamage
{
    std::string name;
    double value{ 0 };
};

struct CyclopediaSkillBonus
{
    uint8_t skillId{ 0 };
    double valueA{ 0 };
    double valueB{ 0 };
};

struct CyclopediaCharacterOffenceStats
{
    double critChanceTotal{ 0 };
    double critChanceFlat{ 0 };
    double critChanceEquipament{ 0 };
    double critChanceImbuement{ 0 };
    double critChanceWheel{ 0 };
    double critChanceConcoction{ 0 };
    double critDamageTotal{ 0 };
    double critDamageFlat{ 0 };
    double critDamageEquipament{ 0 };
    double critDamageImbuement{ 0 };
    double critDamageWheel{ 0 };
    double critDamageConcoction{ 0 };
    double lifeLeechTotal{ 0 };
    double lifeLeechEquipament{ 0 };
    double lifeLeechImbuement{ 0 };
    double lifeLeechWheel{ 0 };
    double lifeLeechEventBonus{ 0 };
    double manaLeechTotal{ 0 };
    double manaLeechEquipament{ 0 };
    double manaLeechImbuement{ 0 };
    double manaLeechWheel{ 0 };
    double manaLeechEventBonus{ 0 };
    double onslaught{ 0 };
    double onslaughtBase{ 0 };
    double onslaughtBonus{ 0 };
    double onslaughtEventBonus{ 0 };
    double cleavePercent{ 0 };
    std::vector<uint16_t> perfectShotDamage;
    uint16_t flatDamage{ 0 };
    uint16_t flatDamageBase{ 0 };
    uint16_t flatDamageWheel{ 0 };
    uint16_t weaponAttack{ 0 };
    uint16_t weaponFlatModifier{ 0 };
    uint16_t weaponDamage{ 0 };
    uint8_t weaponSkillType{ 0 };
    uint16_t weaponSkillLevel{ 0 };
    uint16_t weaponSkillModifier{ 0 };
    uint8_t weaponElement{ 0 };
    double weaponElementDamage{ 0 };
    uint8_t weaponElementType{ 0 };
    std::vector<CyclopediaWeaponAccuracy> weaponAccuracy;
    double damagePowerfulFoes{ 0 };
    std::vector<CyclopediaTargetDamage> damageSpecificTargets;
    std::vector<CyclopediaElementValue> damageElements;
    double offensiveRuneDamage{ 0 };
    double autoAttackDamage{ 0 };
    std::vector<CyclopediaElementValue> critDamageElements;
    double critDamageOffensiveRunes{ 0 };
    double critDamageAutoAttack{ 0 };
    uint16_t lifeGainHit{ 0 };
    uint16_t manaGainHit{ 0 };
    uint16_t lifeGainKill{ 0 };
    uint16_t manaGainKill{ 0 };
    std::vector<CyclopediaSkillBonus> extraDamageSkills;
    std::vector<CyclopediaSkillBonus> extraDamageSpells;
    std::vector<CyclopediaSkillBonus> extraHealingSpells;
    double damageHighHp{ 0 };
    double damageLowHp{ 0 };
    double armorPenetration{ 0 };
    std::vector<CyclopediaElementValue> elementalPierce;
};

struct CyclopediaCharacterDefenceStats
{
    double dodgeTotal{ 0 };
    double dodgeBase{ 0 };
    double dodgeBonus{ 0 };
    double dodgeWheel{ 0 };
    uint32_t magicShieldCapacity{ 0 };
    uint16_t magicShieldCapacityFlat{ 0 };
    double magicShieldCapacityPercent{ 0 };
    uint16_t reflectPhysical{ 0 };
    uint16_t armor{ 0 };
    uint16_t defense{ 0 };
    uint16_t defenseEquipment{ 0 };
    uint8_t defenseSkillType{ 0 };
    uint16_t shieldingSkill{ 0 };
    uint16_t defenseWheel{ 0 };
    double mitigation{ 0 };
    double mitigationBase{ 0 };
    double mitigationEquipment{ 0 };
    double mitigationShield{ 0 };
    double mitigationWheel{ 0 };
    double mitigationCombatTactics{ 0 };
    std::vector<CyclopediaElementValue> resistances;
};

struct CyclopediaTimedBonus
{
    uint16_t id{ 0 };
    uint32_t duration{ 0 };
};

struct CyclopediaAugment
{
    uint16_t spellId{ 0 };
    uint8_t type{ 0 };
    double value{ 0 };
};

struct CyclopediaCharacterMiscStats
{
    double momentumTotal{ 0 };
    double momentumBase{ 0 };
    double momentumBonus{ 0 };
    double momentumWheel{ 0 };
    double dodgeTotal{ 0 };
    double dodgeBase{ 0 };
    double dodgeBonus{ 0 };
    double dodgeWheel{ 0 };
    double damageReflectionTotal{ 0 };
    double damageReflectionBase{ 0 };
    double damageReflectionBonus{ 0 };
    uint8_t haveBlesses{ 0 };
    uint8_t totalBlesses{ 0 };
    std::vector<CyclopediaTimedBonus> concoctions;
    std::vector<CyclopediaTimedBonus> activeFoods;
    std::vector<CyclopediaAugment> weaponProficiencyAugments;
    std::vector<CyclopediaAugment> wheelAugments;
    std::vector<CyclopediaAugment> equippedAugments;
};

struct CyclopediaCharacterRecentDeath
{
    uint32_t timestamp{ 0 };
    std::string cause;
};

struct CyclopediaCharacterRecentPvpKill
{
    uint32_t timestamp{ 0 };
    std::string description;
    uint8_t status{ 0 };
};

struct CyclopediaCharacterItem
{
    uint16_t itemId{ 0 };
    uint8_t tier{ 0 };
    uint32_t amount{ 0 };
};

struct CyclopediaCharacterItemSummary
{
    std::vector<CyclopediaCharacterItem> inventory;
    std::vector<CyclopediaCharacterItem> store;
    std::vector<CyclopediaCharacterItem> stash;
    std::vector<CyclopediaCharacterItem> depot;
    std::vector<CyclopediaCharacterItem> inbox;
};

struct CyclopediaCharacterColors
{
    uint8_t lookHead{ 0 };
    uint8_t lookBody{ 0 };
    uint8_t lookLegs{ 0 };
    uint8_t lookFeet{ 0 };
    uint8_t lookMountHead{ 0 };
    uint8_t lookMountBody{ 0 };
    uint8_t lookMountLegs{ 0 };
    uint8_t lookMountFeet{ 0 };
};

struct CyclopediaCharacterOutfit
{
    uint16_t lookType{ 0 };
    std::string name;
    uint8_t addons{ 0 };
    uint8_t type{ 0 };
    uint32_t isCurrent{ 0 };
};

struct CyclopediaCharacterMount
{
    uint16_t mountId{ 0 };
    std::string name;
    uint8_t type{ 0 };
    uint32_t isCurrent{ 0 };
};

struct CyclopediaCharacterFamiliar
{
    uint16_t lookType{ 0 };
    std::string name;
    uint8_t type{ 0 };
    uint32_t isCurrent{ 0 };
};

// The store summary and badges reach the scripts as unnamed values.
using CyclopediaStoreSummaryEntry = std::tuple<std::string, uint8_t>;
using CyclopediaStoreSummaryHouse = std::tuple<uint16_t, std::string, uint8_t>;
using CyclopediaBadge = std::tuple<uint32_t, std::string>;
