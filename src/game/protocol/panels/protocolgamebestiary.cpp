#include "game/protocol/core/protocolgame.h"

#include "game/luavalues/bestiaryluavalues.h"
#include "game/session/game.h"
#include "net/inputmessage.h"
#include "script/luaglobalfield.h"

// Counts are never reserved: a count the bytes left cannot hold fails on
// the read instead of allocating for it.

void ProtocolGame::parseBestiaryRaces(const InputMessagePtr& message)
{
    const uint16_t count = message->getU16();
    std::vector<BestiaryClass> classes;
    for (uint16_t i = 0; i < count; ++i) {
        BestiaryClass& entry = classes.emplace_back();
        entry.race = static_cast<uint8_t>(i);
        entry.bestClass = message->getString();
        entry.count = message->getU16();
        entry.unlockedCount = message->getU16();
    }
    g_game.processBestiaryRaces(classes);
}

void ProtocolGame::parseBestiaryOverview(const InputMessagePtr& message)
{
    const bool animusMastery = g_game.getClientVersion() >= 1340;
    const std::string className = message->getString();
    const uint16_t count = message->getU16();
    std::vector<BestiaryOverviewMonster> monsters;
    for (uint16_t i = 0; i < count; ++i) {
        BestiaryOverviewMonster& monster = monsters.emplace_back();
        monster.id = message->getU16();
        monster.currentLevel = message->getU8();
        if (monster.currentLevel != 0)
            monster.occurrence = message->getU8();
        if (animusMastery)
            monster.creatureAnimusMasteryBonus = message->getU16();
    }
    const uint16_t extra = animusMastery ? message->getU16() : 0;
    g_game.processBestiaryOverview(className, monsters, extra);
}

void ProtocolGame::parseBestiaryMonsterData(const InputMessagePtr& message)
{
    const uint16_t version = g_game.getClientVersion();
    BestiaryMonsterData data;
    data.id = message->getU16();
    data.className = message->getString();
    data.currentLevel = message->getU8();
    if (version >= 1340) {
        data.AnimusMasteryBonus = message->getU16();
        data.AnimusMasteryPoints = message->getU16();
    }
    data.killCounter = message->getU32();
    data.thirdDifficulty = message->getU16();
    data.secondUnlock = message->getU16();
    data.lastProgressKillCount = message->getU16();
    data.difficulty = message->getU8();
    data.ocorrence = message->getU8();

    const uint8_t lootCount = message->getU8();
    for (uint8_t i = 0; i < lootCount; ++i) {
        BestiaryLootItem& item = data.loot.emplace_back();
        item.itemId = message->getU16();
        item.diffculty = message->getU8();
        item.specialEvent = message->getU8();
        if (item.itemId != 0) {
            item.name = message->getString();
            item.amount = message->getU8();
        }
    }

    if (data.currentLevel > 1) {
        data.charmValue = message->getU16();
        data.attackMode = message->getU8();
        message->getU8();
        data.maxHealth = message->getU32();
        data.experience = message->getU32();
        data.speed = message->getU16();
        data.armor = message->getU16();
        data.mitigation = message->getDouble();
    }

    if (data.currentLevel > 2) {
        const uint8_t elements = message->getU8();
        for (uint8_t i = 0; i < elements; ++i) {
            const uint8_t element = message->getU8();
            data.combat[element] = message->getU16();
        }
        if (message->getU16() != 0)
            data.location = message->getString();
        if (version <= 1409 && data.currentLevel > 3) {
            if (message->getU8() != 0) {
                message->getU8();
                message->getU32();
            } else {
                message->getU8();
            }
        }
    }
    g_game.processBestiaryMonsterData(data);
}

void ProtocolGame::parseBestiaryCharmsData(const InputMessagePtr& message)
{
    BestiaryCharmsData data;
    if (g_game.getClientVersion() >= 1410) {
        data.resetAllCharmsCost = message->getU64();
        const uint8_t count = message->getU8();
        for (uint8_t i = 0; i < count; ++i) {
            CharmData& charm = data.charms.emplace_back();
            charm.id = message->getU8();
            charm.tier = message->getU8();
            charm.unlocked = message->getU8() == 1;
            if (charm.unlocked) {
                charm.asignedStatus = true;
                charm.raceId = message->getU16();
                charm.removeRuneCost = message->getU32();
            }
        }
        data.availableCharmSlots = message->getU8();
        const uint16_t finished = message->getU16();
        for (uint16_t i = 0; i < finished; ++i)
            data.finishedMonsters.push_back(static_cast<uint16_t>(message->getU32()));
    } else {
        data.points = message->getU32();
        const uint8_t count = message->getU8();
        for (uint8_t i = 0; i < count; ++i) {
            CharmData& charm = data.charms.emplace_back();
            charm.id = message->getU8();
            charm.name = message->getString();
            charm.description = message->getString();
            message->getU8();
            charm.unlockPrice = message->getU16();
            charm.unlocked = message->getU8() == 1;
            charm.tier = charm.unlocked ? 1 : 0;
            if (charm.unlocked) {
                if (message->getU8() != 0) {
                    charm.asignedStatus = true;
                    charm.raceId = message->getU16();
                    charm.removeRuneCost = message->getU32();
                }
            } else {
                message->getU8();
            }
        }
        message->getU8();
        const uint16_t finished = message->getU16();
        for (uint16_t i = 0; i < finished; ++i)
            data.finishedMonsters.push_back(message->getU16());
    }
    g_game.processBestiaryCharmsData(data);
}

void ProtocolGame::parseBestiaryTracker(const InputMessagePtr& message)
{
    const uint8_t kind = g_game.getClientVersion() >= 1320 ? message->getU8() : 0;
    const uint8_t count = message->getU8();
    std::vector<BestiaryTrackerEntry> entries;
    for (uint8_t i = 0; i < count; ++i) {
        const uint16_t a = message->getU16();
        const uint32_t b = message->getU32();
        const uint16_t c = message->getU16();
        const uint16_t d = message->getU16();
        const uint16_t e = message->getU16();
        const uint8_t f = message->getU8();
        entries.emplace_back(a, b, c, d, e, f);
    }
    g_lua.callGlobalField("g_game", "onParseCyclopediaTracker", kind, entries);
}
