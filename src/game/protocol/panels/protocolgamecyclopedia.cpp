#include "game/protocol/core/protocolgame.h"

#include "app/core/logger.h"
#include "game/luavalues/cyclopedialuavalues.h"
#include "game/session/game.h"
#include "game/luavalues/gameluavalues.h"
#include "game/objects/item.h"
#include "game/things/types/thingtypemanager.h"
#include "net/gamefeature.h"
#include "net/inputmessage.h"
#include "script/luaglobalfield.h"

// The cyclopedia's character pages (0xDA). Counts are never reserved: a
// count the bytes left cannot hold fails on the read instead.

namespace {

enum CharacterInfoType : uint8_t
{
    BaseInformation = 0,
    GeneralStats = 1,
    CombatStats = 2,
    RecentDeaths = 3,
    RecentPvpKills = 4,
    Achievements = 5,
    ItemSummary = 6,
    OutfitsAndMounts = 7,
    StoreSummary = 8,
    Inspection = 9,
    Badges = 10,
    Titles = 11,
    Wheel = 12,
    OffenceStats = 13,
    DefenceStats = 14,
    MiscStats = 15,
};

void skipBytes(const InputMessagePtr& message, int count)
{
    for (int i = 0; i < count; ++i)
        message->getU8();
}

std::vector<CyclopediaElementValue> elementList(const InputMessagePtr& message)
{
    std::vector<CyclopediaElementValue> list;
    const uint8_t count = message->getU8();
    for (uint8_t i = 0; i < count; ++i) {
        CyclopediaElementValue& entry = list.emplace_back();
        entry.element = message->getU8();
        entry.value = message->getDouble();
    }
    return list;
}

std::vector<CyclopediaSkillBonus> skillBonusList(const InputMessagePtr& message)
{
    std::vector<CyclopediaSkillBonus> list;
    const uint8_t count = message->getU8();
    for (uint8_t i = 0; i < count; ++i) {
        CyclopediaSkillBonus& entry = list.emplace_back();
        entry.skillId = message->getU8();
        entry.valueA = message->getDouble();
        entry.valueB = message->getDouble();
    }
    return list;
}

std::vector<CyclopediaTimedBonus> timedBonusList(const InputMessagePtr& message)
{
    std::vector<CyclopediaTimedBonus> list;
    const uint8_t count = message->getU8();
    for (uint8_t i = 0; i < count; ++i) {
        CyclopediaTimedBonus& entry = list.emplace_back();
        entry.id = message->getU16();
        skipBytes(message, 2);
        entry.duration = message->getU32();
    }
    return list;
}

std::vector<CyclopediaAugment> augmentList(const InputMessagePtr& message)
{
    std::vector<CyclopediaAugment> list;
    const uint8_t count = message->getU8();
    for (uint8_t i = 0; i < count; ++i) {
        CyclopediaAugment& entry = list.emplace_back();
        entry.spellId = message->getU16();
        entry.type = message->getU8();
        entry.value = message->getDouble();
    }
    return list;
}

template<typename First, typename Second>
std::vector<std::tuple<First, Second>> pairList(const InputMessagePtr& message)
{
    std::vector<std::tuple<First, Second>> list;
    const uint8_t count = message->getU8();
    for (uint8_t i = 0; i < count; ++i) {
        const First first = sizeof(First) == 1 ? static_cast<First>(message->getU8()) : static_cast<First>(message->getU16());
        const Second second = sizeof(Second) == 1 ? static_cast<Second>(message->getU8()) : static_cast<Second>(message->getU16());
        list.emplace_back(first, second);
    }
    return list;
}

// Skill ids whose value is followed by a skipped uint16.
std::vector<CyclopediaSkillValues> skillValues(const InputMessagePtr& message, std::initializer_list<uint16_t> ids)
{
    std::vector<CyclopediaSkillValues> list;
    for (const uint16_t id : ids) {
        const uint16_t value = message->getU16();
        message->getU16();
        list.push_back({ id, value });
    }
    return list;
}

enum class TierSource
{
    Item,
    ThingType,
};

std::vector<CyclopediaCharacterItem> itemList(const InputMessagePtr& message, TierSource source)
{
    std::vector<CyclopediaCharacterItem> list;
    const uint16_t count = message->getU16();
    for (uint16_t i = 0; i < count; ++i) {
        CyclopediaCharacterItem& entry = list.emplace_back();
        entry.itemId = message->getU16();
        int classification = 0;
        if (source == TierSource::Item) {
            if (const ItemPtr item = Item::create(entry.itemId))
                classification = item->getClassification();
        } else if (const ThingTypePtr& type = g_things.getThingType(entry.itemId, ThingCategoryItem)) {
            classification = type->getClassification();
        }
        if (classification != 0)
            entry.tier = message->getU8();
        entry.amount = message->getU32();
    }
    return list;
}

} // namespace

void ProtocolGame::parseCyclopediaCharacterInfo(const InputMessagePtr& message)
{
    const uint8_t type = message->getU8();
    const uint8_t error = message->getU8();
    if (error != 0)
        return;

    switch (type) {
    case BaseInformation:
        parseCyclopediaBaseInformation(message);
        return;
    case GeneralStats:
        parseCyclopediaGeneralStats(message);
        return;
    case CombatStats:
        parseCyclopediaCombatStats(message);
        return;
    case RecentDeaths: {
        message->getU16();
        message->getU16();
        std::vector<CyclopediaCharacterRecentDeath> deaths;
        const uint16_t count = message->getU16();
        for (uint16_t i = 0; i < count; ++i) {
            CyclopediaCharacterRecentDeath& death = deaths.emplace_back();
            death.timestamp = message->getU32();
            death.cause = message->getString();
        }
        g_game.processCyclopediaCharacterRecentDeaths(deaths);
        return;
    }
    case RecentPvpKills: {
        message->getU16();
        message->getU16();
        std::vector<CyclopediaCharacterRecentPvpKill> kills;
        const uint16_t count = message->getU16();
        for (uint16_t i = 0; i < count; ++i) {
            CyclopediaCharacterRecentPvpKill& kill = kills.emplace_back();
            kill.timestamp = message->getU32();
            kill.description = message->getString();
            kill.status = message->getU8();
        }
        g_game.processCyclopediaCharacterRecentPvpKills(kills);
        return;
    }
    case ItemSummary: {
        CyclopediaCharacterItemSummary summary;
        summary.inventory = itemList(message, TierSource::Item);
        summary.store = itemList(message, TierSource::Item);
        summary.stash = itemList(message, TierSource::ThingType);
        summary.depot = itemList(message, TierSource::Item);
        summary.inbox = itemList(message, TierSource::Item);
        g_game.processCyclopediaCharacterItemSummary(summary);
        return;
    }
    case OutfitsAndMounts:
        parseCyclopediaAppearances(message);
        return;
    case StoreSummary:
        parseCyclopediaStoreSummary(message);
        return;
    case Inspection: {
        const uint8_t count = message->getU8();
        g_game.processCyclopediaCharacterInspection(getCharacterInspection(message, count, 0));
        return;
    }
    case Badges: {
        const uint8_t first = message->getU8();
        const uint8_t second = message->getU8();
        const uint8_t third = message->getU8();
        const std::string text = message->getString();
        std::vector<CyclopediaBadge> badges;
        const uint8_t count = message->getU8();
        for (uint8_t i = 0; i < count; ++i) {
            const uint32_t id = message->getU32();
            badges.emplace_back(id, message->getString());
        }
        g_game.processCyclopediaCharacterBadges(first, second, third, text, badges);
        return;
    }
    case Titles: {
        message->getU8();
        const uint8_t count = message->getU8();
        for (uint8_t i = 0; i < count; ++i) {
            message->getString();
            message->getString();
            message->getU8();
            message->getU8();
        }
        return;
    }
    case OffenceStats:
        parseCyclopediaOffenceStats(message);
        return;
    case DefenceStats:
        parseCyclopediaDefenceStats(message);
        return;
    case MiscStats:
        parseCyclopediaMiscStats(message);
        return;
    default:
        // Achievements, the wheel and unknown pages carry bodies the client
        // does not read: they are not opcodes either.
        g_logger.warning("ProtocolGame::parseCyclopediaCharacterInfo: unread character info type {}", type);
        skipRest(message);
        return;
    }
}

void ProtocolGame::parseCyclopediaBaseInformation(const InputMessagePtr& message)
{
    message->getString();
    message->getString();
    message->getU16();
    getOutfit(message, false);
    message->getU8();
    if (g_game.getFeature(Kvc::GameTournamentPackets))
        message->getU8();
    message->getString();
}

void ProtocolGame::parseCyclopediaGeneralStats(const InputMessagePtr& message)
{
    CyclopediaCharacterGeneralStats stats;
    stats.experience = message->getU64();
    stats.level = message->getU16();
    stats.levelPercent = g_game.getFeature(Kvc::GameLevelPercentU16) ? static_cast<uint16_t>(message->getU16() / 100)
                                                                      : message->getU8();
    stats.baseExpGain = message->getU16();
    if (g_game.getFeature(Kvc::GameTournamentPackets))
        message->getU32();
    stats.lowLevelExpBonus = message->getU16();
    stats.XpBoostPercent = message->getU16();
    stats.staminaExpBonus = message->getU16();
    stats.XpBoostBonusRemainingTime = message->getU16();
    stats.canBuyXpBoost = message->getU8();
    stats.health = message->getU32();
    stats.maxHealth = message->getU32();
    stats.mana = message->getU32();
    stats.maxMana = message->getU32();
    stats.soul = message->getU8();
    stats.staminaMinutes = message->getU16();
    stats.regenerationCondition = message->getU16();
    stats.offlineTrainingTime = message->getU16();
    stats.speed = message->getU16();
    stats.baseSpeed = message->getU16();
    stats.capacity = message->getU32();
    stats.baseCapacity = message->getU32();
    stats.freeCapacity = message->getU32();
    skipBytes(message, 2);
    stats.magicLevel = message->getU16();
    stats.baseMagicLevel = message->getU16();
    stats.loyaltyMagicLevel = message->getU16();
    stats.magicLevelPercent = message->getU16();

    std::vector<CyclopediaSkillValues> skills;
    for (int i = 0; i < 7; ++i) {
        message->getU8();
        const uint16_t first = message->getU16();
        const uint16_t second = message->getU16();
        message->getU16();
        const uint16_t percent = message->getU16();
        skills.push_back({ first, second, static_cast<uint16_t>(percent / 100) });
    }
    const auto combats = pairList<uint8_t, uint16_t>(message);
    g_game.processCyclopediaCharacterGeneralStats(stats, skills, combats);
}

void ProtocolGame::parseCyclopediaCombatStats(const InputMessagePtr& message)
{
    std::vector<CyclopediaSkillValues> additionalSkills;
    if (g_game.getFeature(Kvc::GameAdditionalSkills)) {
        if (g_game.getFeature(Kvc::GameLeechAmount))
            additionalSkills = skillValues(message, { 7, 8, 9, 10, 11, 12 });
        else
            additionalSkills = skillValues(message, { 7, 8, 9, 11 });
    }
    std::vector<CyclopediaSkillValues> forgeSkills;
    if (g_game.getFeature(Kvc::GameForgeSkillStats)) {
        if (g_game.getClientVersion() >= 1332)
            forgeSkills = skillValues(message, { 13, 14, 15, 16 });
        else
            forgeSkills = skillValues(message, { 13, 14, 15 });
    }
    skipBytes(message, 6);
    std::vector<uint16_t> values;
    for (int i = 0; i < 5; ++i)
        values.push_back(message->getU16());

    CyclopediaCharacterCombatStats stats;
    message->getU16();
    stats.haveBlessings = message->getU8();
    message->getU8();
    stats.weaponMaxHitChance = message->getU16();
    stats.weaponElement = message->getU8();
    stats.weaponElementDamage = message->getU8();
    stats.weaponElementType = message->getU8();
    stats.armor = message->getU16();
    stats.defense = message->getU16();
    const double mitigation = message->getDouble();
    const auto listA = pairList<uint8_t, uint16_t>(message);
    const auto listB = pairList<uint16_t, uint16_t>(message);
    g_game.processCyclopediaCharacterCombatStats(stats, mitigation, additionalSkills, forgeSkills, values, listA, listB);
}

void ProtocolGame::parseCyclopediaOffenceStats(const InputMessagePtr& message)
{
    const uint16_t version = g_game.getClientVersion();
    CyclopediaCharacterOffenceStats stats;
    stats.critChanceTotal = message->getDouble();
    stats.critChanceEquipament = message->getDouble();
    if (version >= 1510)
        stats.critChanceFlat = message->getDouble();
    stats.critChanceImbuement = message->getDouble();
    stats.critChanceWheel = message->getDouble();
    stats.critChanceConcoction = message->getDouble();
    stats.critDamageTotal = message->getDouble();
    stats.critDamageEquipament = message->getDouble();
    if (version >= 1510)
        stats.critDamageFlat = message->getDouble();
    stats.critDamageImbuement = message->getDouble();
    stats.critDamageWheel = message->getDouble();
    stats.critDamageConcoction = message->getDouble();
    stats.lifeLeechTotal = message->getDouble();
    stats.lifeLeechEquipament = message->getDouble();
    stats.lifeLeechImbuement = message->getDouble();
    stats.lifeLeechWheel = message->getDouble();
    stats.lifeLeechEventBonus = message->getDouble();
    stats.manaLeechTotal = message->getDouble();
    stats.manaLeechEquipament = message->getDouble();
    stats.manaLeechImbuement = message->getDouble();
    stats.manaLeechWheel = message->getDouble();
    stats.manaLeechEventBonus = message->getDouble();
    stats.onslaught = message->getDouble();
    stats.onslaughtBase = message->getDouble();
    stats.onslaughtBonus = message->getDouble();
    stats.onslaughtEventBonus = message->getDouble();
    stats.cleavePercent = message->getDouble();
    const int perfectShots = version >= 1510 ? 7 : 5;
    for (int i = 0; i < perfectShots; ++i)
        stats.perfectShotDamage.push_back(message->getU16());
    stats.flatDamage = message->getU16();
    stats.flatDamageBase = message->getU16();
    stats.flatDamageWheel = message->getU16();
    stats.weaponAttack = message->getU16();
    stats.weaponFlatModifier = message->getU16();
    stats.weaponDamage = message->getU16();
    stats.weaponSkillType = message->getU8();
    stats.weaponSkillLevel = message->getU16();
    stats.weaponSkillModifier = message->getU16();
    stats.weaponElement = message->getU8();
    stats.weaponElementDamage = message->getDouble();
    stats.weaponElementType = message->getU8();
    const uint8_t accuracyCount = message->getU8();
    for (uint8_t i = 0; i < accuracyCount; ++i) {
        CyclopediaWeaponAccuracy& entry = stats.weaponAccuracy.emplace_back();
        entry.range = message->getU8();
        entry.chance = message->getDouble();
    }
    if (version >= 1510) {
        stats.damagePowerfulFoes = message->getDouble();
        const uint16_t targetCount = message->getU16();
        for (uint16_t i = 0; i < targetCount; ++i) {
            CyclopediaTargetDamage& entry = stats.damageSpecificTargets.emplace_back();
            entry.name = message->getString();
            entry.value = message->getDouble();
        }
        stats.damageElements = elementList(message);
        stats.offensiveRuneDamage = message->getDouble();
        stats.autoAttackDamage = message->getDouble();
        stats.critDamageElements = elementList(message);
        stats.critDamageOffensiveRunes = message->getDouble();
        stats.critDamageAutoAttack = message->getDouble();
        stats.lifeGainHit = message->getU16();
        stats.manaGainHit = message->getU16();
        stats.lifeGainKill = message->getU16();
        stats.manaGainKill = message->getU16();
        stats.extraDamageSkills = skillBonusList(message);
        stats.extraDamageSpells = skillBonusList(message);
        stats.extraHealingSpells = skillBonusList(message);
        if (version >= 1521) {
            stats.damageHighHp = message->getDouble();
            stats.damageLowHp = message->getDouble();
            stats.armorPenetration = message->getDouble();
            stats.elementalPierce = elementList(message);
        }
    }
    g_game.processCyclopediaCharacterOffenceStats(stats);
}

void ProtocolGame::parseCyclopediaDefenceStats(const InputMessagePtr& message)
{
    CyclopediaCharacterDefenceStats stats;
    stats.dodgeTotal = message->getDouble();
    stats.dodgeBase = message->getDouble();
    stats.dodgeBonus = message->getDouble();
    message->getDouble();
    stats.dodgeWheel = message->getDouble();
    stats.magicShieldCapacity = message->getU32();
    stats.magicShieldCapacityFlat = message->getU16();
    stats.magicShieldCapacityPercent = message->getDouble();
    stats.reflectPhysical = message->getU16();
    stats.armor = message->getU16();
    if (g_game.getFeature(Kvc::GameVocationMonk))
        message->getU16();
    stats.defense = message->getU16();
    stats.defenseEquipment = message->getU16();
    stats.defenseSkillType = message->getU8();
    stats.shieldingSkill = message->getU16();
    stats.defenseWheel = message->getU16();
    message->getU16();
    stats.mitigation = message->getDouble();
    stats.mitigationBase = message->getDouble();
    stats.mitigationEquipment = message->getDouble();
    stats.mitigationShield = message->getDouble();
    stats.mitigationWheel = message->getDouble();
    stats.mitigationCombatTactics = message->getDouble();
    const uint8_t count = message->getU8();
    for (uint8_t i = 0; i < count; ++i) {
        if (message->getU8() != 4)
            continue;
        CyclopediaElementValue& entry = stats.resistances.emplace_back();
        entry.element = message->getU8();
        entry.value = message->getDouble();
    }
    g_game.processCyclopediaCharacterDefenceStats(stats);
}

void ProtocolGame::parseCyclopediaMiscStats(const InputMessagePtr& message)
{
    CyclopediaCharacterMiscStats stats;
    stats.momentumTotal = message->getDouble();
    stats.momentumBase = message->getDouble();
    stats.momentumBonus = message->getDouble();
    stats.momentumWheel = message->getDouble();
    message->getDouble();
    stats.dodgeTotal = message->getDouble();
    stats.dodgeBase = message->getDouble();
    stats.dodgeBonus = message->getDouble();
    stats.dodgeWheel = message->getDouble();
    stats.damageReflectionTotal = message->getDouble();
    stats.damageReflectionBase = message->getDouble();
    stats.damageReflectionBonus = message->getDouble();
    stats.haveBlesses = message->getU8();
    stats.totalBlesses = message->getU8();
    stats.concoctions = timedBonusList(message);
    stats.activeFoods = timedBonusList(message);
    stats.weaponProficiencyAugments = augmentList(message);
    stats.wheelAugments = augmentList(message);
    stats.equippedAugments = augmentList(message);
    g_game.processCyclopediaCharacterMiscStats(stats);
}

void ProtocolGame::parseCyclopediaAppearances(const InputMessagePtr& message)
{
    CyclopediaCharacterColors colors;
    std::vector<CyclopediaCharacterOutfit> outfits;
    const uint16_t outfitCount = message->getU16();
    for (uint16_t i = 0; i < outfitCount; ++i) {
        CyclopediaCharacterOutfit& outfit = outfits.emplace_back();
        outfit.lookType = message->getU16();
        outfit.name = message->getString();
        outfit.addons = message->getU8();
        outfit.type = message->getU8();
        outfit.isCurrent = message->getU32();
    }
    if (outfitCount != 0) {
        colors.lookHead = message->getU8();
        colors.lookBody = message->getU8();
        colors.lookLegs = message->getU8();
        colors.lookFeet = message->getU8();
    }
    std::vector<CyclopediaCharacterMount> mounts;
    const uint16_t mountCount = message->getU16();
    for (uint16_t i = 0; i < mountCount; ++i) {
        CyclopediaCharacterMount& mount = mounts.emplace_back();
        mount.mountId = message->getU16();
        mount.name = message->getString();
        mount.type = message->getU8();
        mount.isCurrent = message->getU32();
    }
    if (mountCount != 0) {
        colors.lookMountHead = message->getU8();
        colors.lookMountBody = message->getU8();
        colors.lookMountLegs = message->getU8();
        colors.lookMountFeet = message->getU8();
    }
    std::vector<CyclopediaCharacterFamiliar> familiars;
    const uint16_t familiarCount = message->getU16();
    for (uint16_t i = 0; i < familiarCount; ++i) {
        CyclopediaCharacterFamiliar& familiar = familiars.emplace_back();
        familiar.lookType = message->getU16();
        familiar.name = message->getString();
        familiar.type = message->getU8();
        familiar.isCurrent = message->getU32();
    }
    g_game.processCyclopediaCharacterAppearances(colors, outfits, mounts, familiars);
}

void ProtocolGame::parseCyclopediaStoreSummary(const InputMessagePtr& message)
{
    const uint32_t first = message->getU32();
    const uint32_t second = message->getU32();
    std::vector<CyclopediaStoreSummaryEntry> listA;
    const uint8_t countA = message->getU8();
    for (uint8_t i = 0; i < countA; ++i) {
        std::string name = message->getString();
        listA.emplace_back(std::move(name), message->getU8());
    }
    const uint8_t fourth = message->getU8();
    const uint8_t fifth = message->getU8();
    const bool sixth = g_game.getFeature(Kvc::GameTaskboard) && message->getU8() != 0;
    const uint8_t seventh = message->getU8();
    const bool eighth = message->getU8() != 0;
    const uint8_t ninth = message->getU8();
    std::vector<uint16_t> tenth;
    const uint8_t tenthCount = message->getU8();
    for (uint8_t i = 0; i < tenthCount; ++i)
        tenth.push_back(static_cast<uint16_t>(message->getU8() + 1000));
    const uint8_t skipped = message->getU8();
    skip(message, skipped);
    std::vector<CyclopediaStoreSummaryHouse> listB;
    const uint16_t countB = message->getU16();
    for (uint16_t i = 0; i < countB; ++i) {
        const uint16_t id = message->getU16();
        std::string name = message->getString();
        listB.emplace_back(id, std::move(name), message->getU8());
    }
    g_lua.callGlobalField("g_game", "onParseCyclopediaStoreSummary", first, second, listA, fourth, fifth, sixth, seventh,
                          eighth, ninth, tenth, listB);
}
