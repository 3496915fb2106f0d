#include "game/protocol/core/protocolgame.h"

#include "game/session/game.h"
#include "game/luavalues/questluavalues.h"
#include "game/things/types/thingtypemanager.h"
#include "net/inputmessage.h"
#include "script/luaglobalfield.h"

// Counts are never reserved: a count the bytes left cannot hold fails on
// the read instead of allocating for it.

namespace {

// What a proficiency window shows for an item without a market name.
constexpr uint8_t NoMarketCategory = 32;

BossSlotData getBossSlotData(const InputMessagePtr& message)
{
    BossSlotData data;
    data.bossRace = message->getU8();
    data.killCount = message->getU32();
    data.lootBonus = message->getU16();
    data.killBonus = message->getU8();
    data.bossRaceRepeat = message->getU8();
    data.removePrice = message->getU32();
    data.inactive = message->getU8();
    return data;
}

// A slot's flag and boss id; its data follows only for an unlocked slot
// that holds a boss.
void readBossSlot(const InputMessagePtr& message, bool& unlocked, uint32_t& bossId, std::optional<BossSlotData>& data)
{
    unlocked = message->getU8() != 0;
    bossId = message->getU32();
    if (unlocked && bossId != 0)
        data = getBossSlotData(message);
}

std::vector<std::string> getStringList(const InputMessagePtr& message)
{
    const uint16_t count = message->getU16();
    std::vector<std::string> list;
    for (uint16_t i = 0; i < count; ++i)
        list.push_back(message->getString());
    return list;
}

uint8_t marketCategoryOf(uint16_t itemId)
{
    if (itemId == 0 || !g_things.hasThingType(itemId, ThingCategoryItem))
        return NoMarketCategory;
    const MarketData& market = g_things.getThingType(itemId, ThingCategoryItem)->getMarketData();
    return market.name.empty() ? NoMarketCategory : market.category;
}

} // namespace

void ProtocolGame::parseQuestLog(const InputMessagePtr& message)
{
    const uint16_t count = message->getU16();
    std::vector<QuestEntry> quests;
    for (uint16_t i = 0; i < count; ++i) {
        const uint16_t id = message->getU16();
        std::string name = message->getString();
        const bool completed = message->getU8() != 0;
        quests.emplace_back(id, std::move(name), completed);
    }
    g_game.processQuestLog(quests);
}

void ProtocolGame::parseQuestLine(const InputMessagePtr& message)
{
    const bool missionIds = g_game.getClientVersion() >= 1200;
    const uint16_t questId = message->getU16();
    const uint8_t count = message->getU8();
    std::vector<QuestMission> missions;
    for (uint8_t i = 0; i < count; ++i) {
        const uint16_t missionId = missionIds ? message->getU16() : 0;
        std::string name = message->getString();
        std::string description = message->getString();
        missions.emplace_back(std::move(name), std::move(description), missionId);
    }
    g_game.processQuestLine(questId, missions);
}

void ProtocolGame::parseBosstiaryInfo(const InputMessagePtr& message)
{
    const bool tracker = g_game.getClientVersion() >= 1320;
    const uint16_t count = message->getU16();
    std::vector<BosstiaryEntry> bosses;
    for (uint16_t i = 0; i < count; ++i) {
        BosstiaryEntry& boss = bosses.emplace_back();
        boss.raceId = message->getU32();
        boss.category = message->getU8();
        boss.kills = message->getU32();
        message->getU8();
        if (tracker)
            boss.isTrackerActived = message->getU8();
    }
    g_game.processBosstiaryInfo(bosses);
}

void ProtocolGame::parseBosstiarySlots(const InputMessagePtr& message)
{
    BosstiarySlots slots;
    slots.playerPoints = message->getU32();
    slots.totalPointsNextBonus = message->getU32();
    slots.currentBonus = message->getU16();
    slots.nextBonus = message->getU16();
    readBossSlot(message, slots.isSlotOneUnlocked, slots.bossIdSlotOne, slots.slotOneData);
    readBossSlot(message, slots.isSlotTwoUnlocked, slots.bossIdSlotTwo, slots.slotTwoData);
    readBossSlot(message, slots.isTodaySlotUnlocked, slots.boostedBossId, slots.todaySlotData);
    slots.bossesUnlocked = message->getU8() != 0;
    if (slots.bossesUnlocked) {
        const uint16_t count = message->getU16();
        for (uint16_t i = 0; i < count; ++i) {
            UnlockedBoss& boss = slots.bossesUnlockedData.emplace_back();
            boss.bossId = message->getU32();
            boss.bossRace = message->getU8();
        }
    }
    g_game.processBosstiarySlots(slots);
}

void ProtocolGame::parseExivaRestrictions(const InputMessagePtr& message)
{
    const bool allowAll = message->getU8() != 0;
    const bool allowGuild = message->getU8() != 0;
    const bool allowParty = message->getU8() != 0;
    const bool allowVip = message->getU8() != 0;
    const bool allowCharacterWhiteList = message->getU8() != 0;
    const bool allowGuildWhiteList = message->getU8() != 0;
    const std::vector<std::string> characterWhiteList = getStringList(message);
    const std::vector<std::string> removeCharacter = getStringList(message);
    const std::vector<std::string> guildWhiteList = getStringList(message);
    const std::vector<std::string> removeGuild = getStringList(message);
    g_lua.callGlobalField("g_game", "onReceiveExivaOptions", allowAll, allowGuild, allowParty, allowVip, allowCharacterWhiteList,
                          allowGuildWhiteList, characterWhiteList, removeCharacter, guildWhiteList, removeGuild);
}

void ProtocolGame::parseWeaponProficiencyInfo(const InputMessagePtr& message)
{
    const uint16_t itemId = message->getU16();
    const uint32_t experience = message->getU32();
    const uint8_t count = message->getU8();
    std::vector<ProficiencyPerk> perks;
    for (uint8_t i = 0; i < count; ++i) {
        const uint8_t first = message->getU8();
        const uint8_t second = message->getU8();
        perks.emplace_back(first, second);
    }
    g_lua.callGlobalField("g_game", "onWeaponProficiency", itemId, experience, perks, marketCategoryOf(itemId));
}

void ProtocolGame::parseWeaponProficiencyExperience(const InputMessagePtr& message)
{
    const uint16_t itemId = message->getU16();
    const uint32_t experience = message->getU32();
    const bool flag = message->getU8() != 0;
    g_lua.callGlobalField("g_game", "onWeaponProficiencyExperience", itemId, experience, flag);
}

void ProtocolGame::parseBlessDialog(const InputMessagePtr& message)
{
    BlessDialogData data;
    data.totalBless = message->getU8();
    for (uint8_t i = 0; i < data.totalBless; ++i) {
        BlessEntry& entry = data.blesses.emplace_back();
        entry.blessBitwise = message->getU16();
        entry.playerBlessCount = message->getU8();
        entry.store = message->getU8();
    }
    data.premium = message->getU8();
    data.promotion = message->getU8();
    data.pvpMinXpLoss = message->getU8();
    data.pvpMaxXpLoss = message->getU8();
    data.pveExpLoss = message->getU8();
    data.equipPvpLoss = message->getU8();
    data.equipPveLoss = message->getU8();
    data.skull = message->getU8();
    data.aol = message->getU8();
    const uint8_t logs = message->getU8();
    for (uint8_t i = 0; i < logs; ++i) {
        BlessLogEntry& entry = data.logs.emplace_back();
        entry.timestamp = message->getU32();
        entry.colorMessage = message->getU8();
        entry.historyMessage = message->getString();
    }
    g_lua.callGlobalField("g_game", "onUpdateBlessDialog", data);
}
