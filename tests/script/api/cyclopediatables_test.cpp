#include "script/api/recordtabletest.h"

#include "game/luavalues/cyclopedialuavalues.h"
#include "script/luavaluecasts.h"

#include <string>
#include <vector>

namespace {

CyclopediaCharacterGeneralStats generalStats(uint8_t canBuyXpBoost)
{
    CyclopediaCharacterGeneralStats stats;
    stats.experience = uint64_t{ 1 } << 40;
    stats.level = 1;
    stats.levelPercent = 2;
    stats.baseExpGain = 3;
    stats.lowLevelExpBonus = 4;
    stats.XpBoostPercent = 5;
    stats.staminaExpBonus = 6;
    stats.XpBoostBonusRemainingTime = 7;
    stats.canBuyXpBoost = canBuyXpBoost;
    stats.health = 2147483648u;
    stats.maxHealth = 4294967295u;
    stats.mana = 10;
    stats.maxMana = 11;
    stats.soul = 12;
    stats.staminaMinutes = 13;
    stats.regenerationCondition = 14;
    stats.offlineTrainingTime = 15;
    stats.speed = 16;
    stats.baseSpeed = 17;
    stats.capacity = 3000000000u;
    stats.baseCapacity = 19;
    stats.freeCapacity = 20;
    stats.magicLevel = 21;
    stats.baseMagicLevel = 22;
    stats.loyaltyMagicLevel = 23;
    stats.magicLevelPercent = 65535;
    return stats;
}

std::string generalTable(int canBuyXpBoost)
{
    return R"({ xperiencee = 1099511627776, level = 1, levelPercent = 2, baseExpGain = 3, lowLevelExpBonus = 4,
        XpBoostPercent = 5, staminaExpBonus = 6, XpBoostBonusRemainingTime = 7, canBuyXpBoost = )" +
           std::to_string(canBuyXpBoost) + R"(,
        health = 2147483648, maxHealth = 4294967295, mana = 10, maxMana = 11, soul = 12, staminaMinutes = 13,
        regenerationCondition = 14, offlineTrainingTime = 15, speed = 16, baseSpeed = 17, capacity = 3000000000,
        baseCapacity = 19, freeCapacity = 20, magicLevel = 21, baseMagicLevel = 22, loyaltyMagicLevel = 23,
        magicLevelPercent = 65535 })";
}

CyclopediaCharacterOffenceStats offenceStats()
{
    CyclopediaCharacterOffenceStats s;
    s.critChanceTotal = 0.5;
    s.critChanceEquipament = 1;
    s.critChanceFlat = 2;
    s.critChanceImbuement = 3;
    s.critChanceWheel = 4;
    s.critChanceConcoction = 5;
    s.critDamageTotal = 6;
    s.critDamageEquipament = 7;
    s.critDamageFlat = 8;
    s.critDamageImbuement = 9;
    s.critDamageWheel = 10;
    s.critDamageConcoction = 11;
    s.lifeLeechTotal = 12;
    s.lifeLeechEquipament = 13;
    s.lifeLeechImbuement = 14;
    s.lifeLeechWheel = 15;
    s.lifeLeechEventBonus = 16;
    s.manaLeechTotal = 17;
    s.manaLeechEquipament = 18;
    s.manaLeechImbuement = 19;
    s.manaLeechWheel = 20;
    s.manaLeechEventBonus = 21;
    s.onslaught = 22;
    s.onslaughtBase = 23;
    s.onslaughtBonus = 24;
    s.onslaughtEventBonus = 25;
    s.cleavePercent = 26.25;
    s.perfectShotDamage = { 1, 65535 };
    s.flatDamage = 27;
    s.flatDamageBase = 28;
    s.flatDamageWheel = 29;
    s.weaponAttack = 30;
    s.weaponFlatModifier = 31;
    s.weaponDamage = 32;
    s.weaponSkillType = 33;
    s.weaponSkillLevel = 34;
    s.weaponSkillModifier = 35;
    s.weaponElement = 36;
    s.weaponElementDamage = 37.5;
    s.weaponElementType = 38;
    s.weaponAccuracy = { { 1, 0.75 } };
    s.damagePowerfulFoes = 39;
    s.damageSpecificTargets = { { "Dragon", 40 } };
    s.damageElements = { { 1, 41 } };
    s.offensiveRuneDamage = 42;
    s.autoAttackDamage = 43;
    s.critDamageElements = { { 2, 44 } };
    s.critDamageOffensiveRunes = 45;
    s.critDamageAutoAttack = 46;
    s.lifeGainHit = 47;
    s.manaGainHit = 48;
    s.lifeGainKill = 49;
    s.manaGainKill = 50;
    s.extraDamageSkills = { { 3, 51, 52 } };
    s.extraDamageSpells = { { 4, 53, 54 } };
    s.extraHealingSpells = { { 5, 55, 56 } };
    s.damageHighHp = 57;
    s.damageLowHp = 58;
    s.armorPenetration = 59;
    s.elementalPierce = { { 6, 60 } };
    return s;
}

const char* const OffenceTable = R"({
    critChanceTotal = 0.5, critChanceEquipament = 1, critChanceFlat = 2, critChanceImbuement = 3,
    critChanceWheel = 4, critChanceConcoction = 5, critDamageTotal = 6, critDamageEquipament = 7,
    critDamageFlat = 8, critDamageImbuement = 9, critDamageWheel = 10, critDamageConcoction = 11,
    lifeLeechTotal = 12, lifeLeechEquipament = 13, lifeLeechImbuement = 14, lifeLeechWheel = 15,
    lifeLeechEventBonus = 16, manaLeechTotal = 17, manaLeechEquipament = 18, manaLeechImbuement = 19,
    manaLeechWheel = 20, manaLeechEventBonus = 21, onslaught = 22, onslaughtBase = 23, onslaughtBonus = 24,
    onslaughtEventBonus = 25, cleavePercent = 26.25, perfectShotDamage = { 1, 65535 },
    flatDamage = 27, flatDamageBase = 28, flatDamageWheel = 29, weaponAttack = 30, weaponFlatModifier = 31,
    weaponDamage = 32, weaponSkillType = 33, weaponSkillLevel = 34, weaponSkillModifier = 35,
    weaponElement = 36, weaponElementDamage = 37.5, weaponElementType = 38,
    weaponAccuracy = { { range = 1, chance = 0.75 } }, damagePowerfulFoes = 39,
    damageSpecificTargets = { { name = "Dragon", value = 40 } }, damageElements = { { element = 1, value = 41 } },
    offensiveRuneDamage = 42, autoAttackDamage = 43, critDamageElements = { { element = 2, value = 44 } },
    critDamageOffensiveRunes = 45, critDamageAutoAttack = 46, lifeGainHit = 47, manaGainHit = 48,
    lifeGainKill = 49, manaGainKill = 50,
    extraDamageSkills = { { skillId = 3, valueA = 51, valueB = 52 } },
    extraDamageSpells = { { skillId = 4, valueA = 53, valueB = 54 } },
    extraHealingSpells = { { skillId = 5, valueA = 55, valueB = 56 } },
    damageHighHp = 57, damageLowHp = 58, armorPenetration = 59, elementalPierce = { { element = 6, value = 60 } } })";

const char* const EmptyOffenceTable = R"({
    critChanceTotal = 0, critChanceEquipament = 0, critChanceFlat = 0, critChanceImbuement = 0,
    critChanceWheel = 0, critChanceConcoction = 0, critDamageTotal = 0, critDamageEquipament = 0,
    critDamageFlat = 0, critDamageImbuement = 0, critDamageWheel = 0, critDamageConcoction = 0,
    lifeLeechTotal = 0, lifeLeechEquipament = 0, lifeLeechImbuement = 0, lifeLeechWheel = 0,
    lifeLeechEventBonus = 0, manaLeechTotal = 0, manaLeechEquipament = 0, manaLeechImbuement = 0,
    manaLeechWheel = 0, manaLeechEventBonus = 0, onslaught = 0, onslaughtBase = 0, onslaughtBonus = 0,
    onslaughtEventBonus = 0, cleavePercent = 0, perfectShotDamage = {},
    flatDamage = 0, flatDamageBase = 0, flatDamageWheel = 0, weaponAttack = 0, weaponFlatModifier = 0,
    weaponDamage = 0, weaponSkillType = 0, weaponSkillLevel = 0, weaponSkillModifier = 0,
    weaponElement = 0, weaponElementDamage = 0, weaponElementType = 0, weaponAccuracy = {},
    damagePowerfulFoes = 0, damageSpecificTargets = {}, damageElements = {}, offensiveRuneDamage = 0,
    autoAttackDamage = 0, critDamageElements = {}, critDamageOffensiveRunes = 0, critDamageAutoAttack = 0,
    lifeGainHit = 0, manaGainHit = 0, lifeGainKill = 0, manaGainKill = 0, extraDamageSkills = {},
    extraDamageSpells = {}, extraHealingSpells = {}, damageHighHp = 0, damageLowHp = 0, armorPenetration = 0,
    elementalPierce = {} })";

CyclopediaCharacterDefenceStats defenceStats()
{
    CyclopediaCharacterDefenceStats s;
    s.dodgeTotal = 1.5;
    s.dodgeBase = 2;
    s.dodgeBonus = 3;
    s.dodgeWheel = 4;
    s.magicShieldCapacity = 4294967295u;
    s.magicShieldCapacityFlat = 5;
    s.magicShieldCapacityPercent = 6.5;
    s.reflectPhysical = 7;
    s.armor = 8;
    s.defense = 9;
    s.defenseEquipment = 10;
    s.defenseSkillType = 11;
    s.shieldingSkill = 12;
    s.defenseWheel = 13;
    s.mitigation = 14.5;
    s.mitigationBase = 15;
    s.mitigationEquipment = 16;
    s.mitigationShield = 17;
    s.mitigationWheel = 18;
    s.mitigationCombatTactics = 19;
    s.resistances = { { 0, -5.5 }, { 255, 20 } };
    return s;
}

const char* const DefenceKeys = R"(dodgeTotal = 1.5, dodgeBase = 2, dodgeBonus = 3, dodgeWheel = 4,
    magicShieldCapacity = 4294967295, magicShieldCapacityFlat = 5, magicShieldCapacityPercent = 6.5,
    reflectPhysical = 7, armor = 8, defense = 9, defenseEquipment = 10, defenseSkillType = 11,
    shieldingSkill = 12, defenseWheel = 13, mitigation = 14.5, mitigationBase = 15, mitigationEquipment = 16,
    mitigationShield = 17, mitigationWheel = 18, mitigationCombatTactics = 19)";

CyclopediaCharacterMiscStats miscStats()
{
    CyclopediaCharacterMiscStats s;
    s.momentumTotal = 1;
    s.momentumBase = 2;
    s.momentumBonus = 3;
    s.momentumWheel = 4.5;
    s.dodgeTotal = 5;
    s.dodgeBase = 6;
    s.dodgeBonus = 7;
    s.dodgeWheel = 8;
    s.damageReflectionTotal = 9;
    s.damageReflectionBase = 10;
    s.damageReflectionBonus = 11;
    s.haveBlesses = 12;
    s.totalBlesses = 13;
    s.concoctions = { { 14, 4294967295u } };
    s.activeFoods = { { 15, 16 } };
    s.weaponProficiencyAugments = { { 17, 1, 0.5 } };
    s.wheelAugments = { { 18, 2, 19 } };
    s.equippedAugments = { { 65535, 255, -1 } };
    return s;
}

const char* const MiscKeys = R"(momentumTotal = 1, momentumBase = 2, momentumBonus = 3, momentumWheel = 4.5,
    dodgeTotal = 5, dodgeBase = 6, dodgeBonus = 7, dodgeWheel = 8, damageReflectionTotal = 9,
    damageReflectionBase = 10, damageReflectionBonus = 11, haveBlesses = 12, totalBlesses = 13)";

class CyclopediaTablesTest : public RecordTableTest
{};

TEST_F(CyclopediaTablesTest, StatisticsPages)
{
    CyclopediaCharacterDefenceStats noResistances = defenceStats();
    noResistances.resistances.clear();

    expectRows({
        { "general stats, no xp boost to buy", pushing(generalStats(0)), generalTable(0) },
        { "general stats, xp boost to buy", pushing(generalStats(1)), generalTable(1) },
        { "combat stats", pushing(CyclopediaCharacterCombatStats{ 1, 65535, 3, 4, 5, 6, 255 }),
          "{ weaponElement = 1, weaponMaxHitChance = 65535, weaponElementDamage = 3, weaponElementType = 4, "
          "defense = 5, armor = 6, haveBlessings = 255 }" },
        { "offence stats", pushing(offenceStats()), OffenceTable },
        { "offence stats, lists empty", pushing(CyclopediaCharacterOffenceStats{}), EmptyOffenceTable },
        { "defence stats", pushing(defenceStats()),
          std::string("{ ") + DefenceKeys + ", resistances = { { element = 0, value = -5.5 }, { element = 255, value = 20 } } }" },
        { "defence stats, no resistances", pushing(noResistances), std::string("{ ") + DefenceKeys + ", resistances = {} }" },
        { "misc stats", pushing(miscStats()),
          std::string("{ ") + MiscKeys +
              R"(, concoctions = { { id = 14, duration = 4294967295 } }, activeFoods = { { id = 15, duration = 16 } },
                 weaponProficiencyAugments = { { spellId = 17, type = 1, value = 0.5 } },
                 wheelAugments = { { spellId = 18, type = 2, value = 19 } },
                 equippedAugments = { { spellId = 65535, type = 255, value = -1 } } })" },
        { "misc stats, lists empty", pushing(CyclopediaCharacterMiscStats{}),
          R"({ momentumTotal = 0, momentumBase = 0, momentumBonus = 0, momentumWheel = 0, dodgeTotal = 0,
               dodgeBase = 0, dodgeBonus = 0, dodgeWheel = 0, damageReflectionTotal = 0, damageReflectionBase = 0,
               damageReflectionBonus = 0, haveBlesses = 0, totalBlesses = 0, concoctions = {}, activeFoods = {},
               weaponProficiencyAugments = {}, wheelAugments = {}, equippedAugments = {} })" },
    });
}

TEST_F(CyclopediaTablesTest, ItemsKillsDeathsAndAppearances)
{
    CyclopediaCharacterItemSummary summary;
    summary.inventory = { { 3031, 0, 4294967295u } };
    summary.store = { { 1, 1, 1 } };
    summary.stash = { { 2, 2, 2 } };
    summary.depot = { { 3, 3, 3 } };
    summary.inbox = { { 65535, 255, 2147483648u } };

    expectRows({
        { "item summary entry", pushing(CyclopediaCharacterItem{ 3031, 10, 2147483648u }),
          "{ itemId = 3031, tier = 10, amount = 2147483648 }" },
        { "item summary", pushing(summary),
          "{ inventory = { { itemId = 3031, tier = 0, amount = 4294967295 } }, "
          "store = { { itemId = 1, tier = 1, amount = 1 } }, stash = { { itemId = 2, tier = 2, amount = 2 } }, "
          "depot = { { itemId = 3, tier = 3, amount = 3 } }, "
          "inbox = { { itemId = 65535, tier = 255, amount = 2147483648 } } }" },
        { "item summary, lists empty", pushing(CyclopediaCharacterItemSummary{}),
          "{ inventory = {}, store = {}, stash = {}, depot = {}, inbox = {} }" },
        { "recent kills",
          pushing(std::vector<CyclopediaCharacterRecentPvpKill>{ { 3000000000u, "Killed Bob.", 1 }, { 1, "", 0 } }),
          R"({ { timestamp = 3000000000, description = "Killed Bob.", status = 1 },
               { timestamp = 1, description = "", status = 0 } })" },
        { "no recent kills", pushing(std::vector<CyclopediaCharacterRecentPvpKill>{}), "{}" },
        { "recent deaths", pushing(std::vector<CyclopediaCharacterRecentDeath>{ { 2147483648u, "Died to a rat." } }),
          R"({ { timestamp = 2147483648, cause = "Died to a rat." } })" },
        { "no recent deaths", pushing(std::vector<CyclopediaCharacterRecentDeath>{}), "{}" },
        { "colours", pushing(CyclopediaCharacterColors{ 1, 2, 3, 4, 5, 6, 7, 255 }),
          "{ lookHead = 1, lookBody = 2, lookLegs = 3, lookFeet = 4, lookMountHead = 5, lookMountBody = 6, "
          "lookMountLegs = 7, lookMountFeet = 255 }" },
        { "outfit, current", pushing(CyclopediaCharacterOutfit{ 128, "Citizen", 3, 1, 1 }),
          R"({ lookType = 128, name = "Citizen", addons = 3, type = 1, isCurrent = 1 })" },
        { "outfit, not current", pushing(CyclopediaCharacterOutfit{ 129, "Hunter", 0, 0, 0 }),
          R"({ lookType = 129, name = "Hunter", addons = 0, type = 0, isCurrent = 0 })" },
        { "mount", pushing(CyclopediaCharacterMount{ 368, "Widow Queen", 2, 1 }),
          R"({ mountId = 368, name = "Widow Queen", type = 2, isCurrent = 1 })" },
        { "familiar", pushing(CyclopediaCharacterFamiliar{ 992, "Thundergiant", 1, 0 }),
          R"({ lookType = 992, name = "Thundergiant", type = 1, isCurrent = 0 })" },
    });
}

} // namespace
