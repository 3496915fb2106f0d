#include "game/protocol/core/protocolgame.h"

#include "app/core/logger.h"
#include "game/session/game.h"
#include "game/luavalues/trackerluavalues.h"
#include "net/inputmessage.h"
#include "script/luaglobalfield.h"

// Counts are never reserved: a count the bytes left cannot hold fails on
// the read instead of allocating for it.

namespace {

constexpr uint16_t QuestIdVersion = 1410;

enum QuestTrackerKind : uint8_t
{
    QuestTrackerUpdate = 0,
    QuestTrackerList = 1,
};

} // namespace

void ProtocolGame::parsePartyAnalyzer(const InputMessagePtr& message)
{
    const int64_t now = m_millisSource();
    // The window redraws at most once a second; updates in between are read and dropped.
    const bool deliver = now - m_lastPartyAnalyzerTime >= 1000;

    const uint32_t startTime = message->getU32();
    const uint32_t leaderId = message->getU32();
    const uint8_t lootType = message->getU8();
    const uint8_t memberCount = message->getU8();
    std::vector<PartyMemberData> members;
    for (uint8_t i = 0; i < memberCount; ++i) {
        PartyMemberData member;
        member.memberID = message->getU32();
        member.highlight = message->getU8();
        member.loot = message->getU64();
        member.supply = message->getU64();
        member.damage = message->getU64();
        member.healing = message->getU64();
        if (deliver)
            members.push_back(member);
    }
    std::vector<PartyMemberName> names;
    if (message->getU8() != 0) {
        const uint8_t nameCount = message->getU8();
        for (uint8_t i = 0; i < nameCount; ++i) {
            PartyMemberName name;
            name.memberID = message->getU32();
            name.memberName = message->getString();
            if (deliver)
                names.push_back(std::move(name));
        }
    }
    if (!deliver)
        return;
    m_lastPartyAnalyzerTime = now;
    g_lua.callGlobalField("g_game", "onPartyAnalyzer", startTime, leaderId, lootType, members, names);
}

void ProtocolGame::parseBosstiaryCooldownTimer(const InputMessagePtr& message)
{
    const uint16_t count = message->getU16();
    std::vector<BossCooldownEntry> cooldowns;
    for (uint16_t i = 0; i < count; ++i) {
        BossCooldownEntry& entry = cooldowns.emplace_back();
        entry.bossRaceId = message->getU32();
        entry.cooldownTime = message->getU64();
    }
    g_lua.callGlobalField("g_game", "onBossCooldown", cooldowns);
}

void ProtocolGame::parseQuestTracker(const InputMessagePtr& message)
{
    const bool questIds = g_game.getClientVersion() >= QuestIdVersion;
    const uint8_t kind = message->getU8();
    if (kind == QuestTrackerList) {
        const uint8_t remaining = message->getU8();
        const uint8_t count = message->getU8();
        std::vector<TrackedMission> missions;
        for (uint8_t i = 0; i < count; ++i) {
            const uint16_t missionId = message->getU16();
            const uint16_t questId = questIds ? message->getU16() : 0;
            std::string questName = message->getString();
            std::string missionName = message->getString();
            std::string description = message->getString();
            missions.emplace_back(questId, missionId, std::move(questName), std::move(missionName), std::move(description));
        }
        g_lua.callGlobalField("g_game", "onQuestTracker", remaining, missions);
        return;
    }
    if (kind == QuestTrackerUpdate) {
        const uint16_t questId = questIds ? message->getU16() : 0;
        const uint16_t missionId = message->getU16();
        const std::string questName = questIds ? message->getString() : std::string();
        const std::string missionName = message->getString();
        const std::string description = message->getString();
        g_lua.callGlobalField("g_game", "onUpdateQuestTracker", questId, missionId, questName, missionName, description);
        return;
    }
    // The layout of an unknown kind is unknown, so what follows cannot be read as opcodes.
    g_logger.warning("[ProtocolGame::parseQuestTracker] Unknown kind {}", static_cast<int>(kind));
    skipRest(message);
}
