#include "game/luavalues/cyclopedialuavalues.h"

#include "script/luainterface.h"
#include "script/luavaluecasts.h"

using luavalue::setField;

int push_luavalue(const CyclopediaCharacterGeneralStats& stats)
{
    g_lua.createTable(0, 26);
    setField("xperiencee", static_cast<double>(stats.experience));
    setField("level", stats.level);
    setField("levelPercent", stats.levelPercent);
    setField("baseExpGain", stats.baseExpGain);
    setField("lowLevelExpBonus", stats.lowLevelExpBonus);
    setField("XpBoostPercent", stats.XpBoostPercent);
    setField("staminaExpBonus", stats.staminaExpBonus);
    setField("XpBoostBonusRemainingTime", stats.XpBoostBonusRemainingTime);
    setField("canBuyXpBoost", stats.canBuyXpBoost);
    setField("health", stats.health);
    setField("maxHealth", stats.maxHealth);
    setField("mana", stats.mana);
    setField("maxMana", stats.maxMana);
    setField("soul", stats.soul);
    setField("staminaMinutes", stats.staminaMinutes);
    setField("regenerationCondition", stats.regenerationCondition);
    setField("offlineTrainingTime", stats.offlineTrainingTime);
    setField("speed", stats.speed);
    setField("baseSpeed", stats.baseSpeed);
    setField("capacity", stats.capacity);
    setField("baseCapacity", stats.baseCapacity);
    setField("freeCapacity", stats.freeCapacity);
    setField("magicLevel", stats.magicLevel);
    setField("baseMagicLevel", stats.baseMagicLevel);
    setField("loyaltyMagicLevel", stats.loyaltyMagicLevel);
    setField("magicLevelPercent", stats.magicLevelPercent);
    return 1;
}

int push_luavalue(const CyclopediaCharacterCombatStats& stats)
{
    g_lua.createTable(0, 7);
    setField("weaponElement", stats.weaponElement);
    setField("weaponMaxHitChance", stats.weaponMaxHitChance);
    setField("weaponElementDamage", stats.weaponElementDamage);
    setField("weaponElementType", stats.weaponElementType);
    setField("defense", stats.defense);
    setField("armor", stats.armor);
    setField("haveBlessings", stats.haveBlessings);
    return 1;
}

int push_luavalue(const CyclopediaElementValue& entry)
{
    g_lua.createTable(0, 2);
    setField("element", entry.element);
    setField("value", entry.value);
    return 1;
}

int push_luavalue(const CyclopediaWeaponAccuracy& entry)
{
    g_lua.createTable(0, 2);
    setField("range", entry.range);
    setField("chance", entry.chance);
    return 1;
}

int push_luavalue(const CyclopediaTargetDamage& entry)
{
    g_lua.createTable(0, 2);
    setField("name", entry.name);
    setField("value", entry.value);
    return 1;
}

int push_luavalue(const CyclopediaSkillBonus& entry)
{
    g_lua.createTable(0, 3);
    setField("skillId", entry.skillId);
    setField("valueA", entry.valueA);
    setField("valueB", entry.valueB);
    return 1;
}

int push_luavalue(const CyclopediaCharacterOffenceStats& stats)
{
    g_lua.createTable(0, 60);
    setField("critChanceTotal", stats.critChanceTotal);
    setField("critChanceEquipament", stats.critChanceEquipament);
    setField("critChanceFlat", stats.critChanceFlat);
    setField("critChanceImbuement", stats.critChanceImbuement);
    setField("critChanceWheel", stats.critChanceWheel);
    setField("critChanceConcoction", stats.critChanceConcoction);
    setField("critDamageTotal", stats.critDamageTotal);
    setField("critDamageEquipament", stats.critDamageEquipament);
    setField("critDamageFlat", stats.critDamageFlat);
    setField("critDamageImbuement", stats.critDamageImbuement);
    setField("critDamageWheel", stats.critDamageWheel);
    setField("critDamageConcoction", stats.critDamageConcoction);
    setField("lifeLeechTotal", stats.lifeLeechTotal);
    setField("lifeLeechEquipament", stats.lifeLeechEquipament);
    setField("lifeLeechImbuement", stats.lifeLeechImbuement);
    setField("lifeLeechWheel", stats.lifeLeechWheel);
    setField("lifeLeechEventBonus", stats.lifeLeechEventBonus);
    setField("manaLeechTotal", stats.manaLeechTotal);
    setField("manaLeechEquipament", stats.manaLeechEquipament);
    setField("manaLeechImbuement", stats.manaLeechImbuement);
    setField("manaLeechWheel", stats.manaLeechWheel);
    setField("manaLeechEventBonus", stats.manaLeechEventBonus);
    setField("onslaught", stats.onslaught);
    setField("onslaughtBase", stats.onslaughtBase);
    setField("onslaughtBonus", stats.onslaughtBonus);
    setField("onslaughtEventBonus", stats.onslaughtEventBonus);
    setField("cleavePercent", stats.cleavePercent);
    setField("perfectShotDamage", stats.perfectShotDamage);
    setField("flatDamage", stats.flatDamage);
    setField("flatDamageBase", stats.flatDamageBase);
    setField("flatDamageWheel", stats.flatDamageWheel);
    setField("weaponAttack", stats.weaponAttack);
    setField("weaponFlatModifier", stats.weaponFlatModifier);
    setField("weaponDamage", stats.weaponDamage);
    setField("weaponSkillType", stats.weaponSkillType);
    setField("weaponSkillLevel", stats.weaponSkillLevel);
    setField("weaponSkillModifier", stats.weaponSkillModifier);
    setField("weaponElement", stats.weaponElement);
    setField("weaponElementDamage", stats.weaponElementDamage);
    setField("weaponElementType", stats.weaponElementType);
    setField("weaponAccuracy", stats.weaponAccuracy);
    setField("damagePowerfulFoes", stats.damagePowerfulFoes);
    setField("damageSpecificTargets", stats.damageSpecificTargets);
    setField("damageElements", stats.damageElements);
    setField("offensiveRuneDamage", stats.offensiveRuneDamage);
    setField("autoAttackDamage", stats.autoAttackDamage);
    setField("critDamageElements", stats.critDamageElements);
    setField("critDamageOffensiveRunes", stats.critDamageOffensiveRunes);
    setField("critDamageAutoAttack", stats.critDamageAutoAttack);
    setField("lifeGainHit", stats.lifeGainHit);
    setField("manaGainHit", stats.manaGainHit);
    setField("lifeGainKill", stats.lifeGainKill);
    setField("manaGainKill", stats.manaGainKill);
    setField("extraDamageSkills", stats.extraDamageSkills);
    setField("extraDamageSpells", stats.extraDamageSpells);
    setField("extraHealingSpells", stats.extraHealingSpells);
    setField("damageHighHp", stats.damageHighHp);
    setField("damageLowHp", stats.damageLowHp);
    setField("armorPenetration", stats.armorPenetration);
    setField("elementalPierce", stats.elementalPierce);
    return 1;
}

int push_luavalue(const CyclopediaCharacterDefenceStats& stats)
{
    g_lua.createTable(0, 21);
    setField("dodgeTotal", stats.dodgeTotal);
    setField("dodgeBase", stats.dodgeBase);
    setField("dodgeBonus", stats.dodgeBonus);
    setField("dodgeWheel", stats.dodgeWheel);
    setField("magicShieldCapacity", stats.magicShieldCapacity);
    setField("magicShieldCapacityFlat", stats.magicShieldCapacityFlat);
    setField("magicShieldCapacityPercent", stats.magicShieldCapacityPercent);
    setField("reflectPhysical", stats.reflectPhysical);
    setField("armor", stats.armor);
    setField("defense", stats.defense);
    setField("defenseEquipment", stats.defenseEquipment);
    setField("defenseSkillType", stats.defenseSkillType);
    setField("shieldingSkill", stats.shieldingSkill);
    setField("defenseWheel", stats.defenseWheel);
    setField("mitigation", stats.mitigation);
    setField("mitigationBase", stats.mitigationBase);
    setField("mitigationEquipment", stats.mitigationEquipment);
    setField("mitigationShield", stats.mitigationShield);
    setField("mitigationWheel", stats.mitigationWheel);
    setField("mitigationCombatTactics", stats.mitigationCombatTactics);
    setField("resistances", stats.resistances);
    return 1;
}

int push_luavalue(const CyclopediaTimedBonus& entry)
{
    g_lua.createTable(0, 2);
    setField("id", entry.id);
    setField("duration", entry.duration);
    return 1;
}

int push_luavalue(const CyclopediaAugment& entry)
{
    g_lua.createTable(0, 3);
    setField("spellId", entry.spellId);
    setField("type", entry.type);
    setField("value", entry.value);
    return 1;
}

int push_luavalue(const CyclopediaCharacterMiscStats& stats)
{
    g_lua.createTable(0, 18);
    setField("momentumTotal", stats.momentumTotal);
    setField("momentumBase", stats.momentumBase);
    setField("momentumBonus", stats.momentumBonus);
    setField("momentumWheel", stats.momentumWheel);
    setField("dodgeTotal", stats.dodgeTotal);
    setField("dodgeBase", stats.dodgeBase);
    setField("dodgeBonus", stats.dodgeBonus);
    setField("dodgeWheel", stats.dodgeWheel);
    setField("damageReflectionTotal", stats.damageReflectionTotal);
    setField("damageReflectionBase", stats.damageReflectionBase);
    setField("damageReflectionBonus", stats.damageReflectionBonus);
    setField("haveBlesses", stats.haveBlesses);
    setField("totalBlesses", stats.totalBlesses);
    setField("concoctions", stats.concoctions);
    setField("activeFoods", stats.activeFoods);
    setField("weaponProficiencyAugments", stats.weaponProficiencyAugments);
    setField("wheelAugments", stats.wheelAugments);
    setField("equippedAugments", stats.equippedAugments);
    return 1;
}

int push_luavalue(const CyclopediaCharacterRecentDeath& death)
{
    g_lua.createTable(0, 2);
    setField("timestamp", death.timestamp);
    setField("cause", death.cause);
    return 1;
}

int push_luavalue(const CyclopediaCharacterRecentPvpKill& kill)
{
    g_lua.createTable(0, 3);
    setField("timestamp", kill.timestamp);
    setField("description", kill.description);
    setField("status", kill.status);
    return 1;
}

int push_luavalue(const CyclopediaCharacterItem& item)
{
    g_lua.createTable(0, 3);
    setField("itemId", item.itemId);
    setField("tier", item.tier);
    setField("amount", item.amount);
    return 1;
}

int push_luavalue(const CyclopediaCharacterItemSummary& summary)
{
    g_lua.createTable(0, 5);
    setField("inventory", summary.inventory);
    setField("store", summary.store);
    setField("stash", summary.stash);
    setField("depot", summary.depot);
    setField("inbox", summary.inbox);
    return 1;
}

int push_luavalue(const CyclopediaCharacterColors& colors)
{
    g_lua.createTable(0, 8);
    setField("lookHead", colors.lookHead);
    setField("lookBody", colors.lookBody);
    setField("lookLegs", colors.lookLegs);
    setField("lookFeet", colors.lookFeet);
    setField("lookMountHead", colors.lookMountHead);
    setField("lookMountBody", colors.lookMountBody);
    setField("lookMountLegs", colors.lookMountLegs);
    setField("lookMountFeet", colors.lookMountFeet);
    return 1;
}

int push_luavalue(const CyclopediaCharacterOutfit& outfit)
{
    g_lua.createTable(0, 5);
    setField("lookType", outfit.lookType);
    setField("name", outfit.name);
    setField("addons", outfit.addons);
    setField("type", outfit.type);
    setField("isCurrent", outfit.isCurrent);
    return 1;
}

int push_luavalue(const CyclopediaCharacterMount& mount)
{
    g_lua.createTable(0, 4);
    setField("mountId", mount.mountId);
    setField("name", mount.name);
    setField("type", mount.type);
    setField("isCurrent", mount.isCurrent);
    return 1;
}

int push_luavalue(const CyclopediaCharacterFamiliar& familiar)
{
    g_lua.createTable(0, 4);
    setField("lookType", familiar.lookType);
    setField("name", familiar.name);
    setField("type", familiar.type);
    setField("isCurrent", familiar.isCurrent);
    return 1;
}
