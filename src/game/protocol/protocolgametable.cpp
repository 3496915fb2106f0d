#include "game/protocol/protocolgame.h"

#include "game/game.h"
#include "net/gamefeature.h"

// The server opcodes the client reads. Rows that choose between two
// handlers by a feature or the client version make the choice in the
// handler named here, at dispatch time. An empty row is an unhandled opcode.
struct ProtocolGameTable
{
    using Handler = ProtocolGame::Handler;

    static std::array<Handler, ProtocolGame::OpcodeCount> make()
    {
        std::array<Handler, ProtocolGame::OpcodeCount> rows{};
        rows[0x0A] = &ProtocolGame::parseInitGame;
        rows[0x0B] = &ProtocolGame::parseGMActions;
        rows[0x0F] = &ProtocolGame::parseEnterGame;
        rows[0x11] = &ProtocolGame::parseUpdateNeeded;
        rows[0x14] = &ProtocolGame::parseLoginError;
        rows[0x15] = &ProtocolGame::parseLoginAdvice;
        rows[0x16] = &ProtocolGame::parseLoginWait;
        rows[0x17] = &ProtocolGame::parseLogin;
        rows[0x18] = &ProtocolGame::parseSessionEnd;
        rows[0x1D] = &ProtocolGame::parsePingBack;
        rows[0x1E] = &ProtocolGame::parsePing;
        rows[0x1F] = &ProtocolGame::parseChallenge;
        rows[0x28] = &ProtocolGame::parseDeath;
        rows[0x32] = &ProtocolGame::parseExtendedOpcode;
        rows[0x5D] = &ProtocolGame::parseImbuementDurations;
        rows[0x86] = &ProtocolGame::parseItemClasses;
        rows[0x87] = &ProtocolGame::parseOpenForge;
        rows[0x88] = &ProtocolGame::parseBrowseForgeHistory;
        rows[0x89] = &ProtocolGame::parseCloseForgeWindow;
        rows[0x8A] = &ProtocolGame::parseForgeResult;
        rows[0x8B] = &ProtocolGame::parseCreatureData;
        rows[0x9A] = &ProtocolGame::parseCloseDepotSearch;
        rows[0xB9] = &ProtocolGame::parseBestiaryTracker;
        rows[0xD5] = &ProtocolGame::parseBestiaryRaces;
        rows[0xD6] = &ProtocolGame::parseBestiaryOverview;
        rows[0xD7] = &ProtocolGame::parseBestiaryMonsterData;
        rows[0xD8] = &ProtocolGame::parseBestiaryCharmsData;
        rows[0xDD] = &ProtocolGame::parseAutomapFlag;
        rows[0xE6] = &ProtocolGame::parsePreyFreeRerollsOrBosstiaryEntry;
        rows[0xE7] = &ProtocolGame::parsePreyTimeLeft;
        rows[0xE8] = &ProtocolGame::parsePreyData;
        rows[0xE9] = &ProtocolGame::parsePreyRerollPrice;
        rows[0xEB] = &ProtocolGame::parseImbuementWindow;
        rows[0xEC] = &ProtocolGame::parseCloseImbuementWindow;
        // Quests, bosses, soulseals, highscores, trackers and the messages read without effect.
        rows[0x5C] = &ProtocolGame::parseWeaponProficiencyExperience;
        rows[0x61] = &ProtocolGame::parseBosstiaryData;
        rows[0x62] = &ProtocolGame::parseBosstiarySlots;
        rows[0x73] = &ProtocolGame::parseBosstiaryInfo;
        rows[0x9B] = &ProtocolGame::parseBlessDialog;
        rows[0x9E] = &ProtocolGame::parsePremiumTrigger;
        rows[0xB1] = &ProtocolGame::parseHighscores;
        rows[0xBA] = &ProtocolGame::parseTaskHuntingBasicData;
        rows[0xBB] = &ProtocolGame::parseTaskHuntingData;
        rows[0xC3] = &ProtocolGame::parseCyclopediaHouseAuctionMessage;
        rows[0xC4] = &ProtocolGame::parseWeaponProficiencyInfo;
        rows[0xC6] = &ProtocolGame::parseCyclopediaHousesInfo;
        rows[0xC7] = &ProtocolGame::parseCyclopediaHouseList;
        rows[0xCA] = &ProtocolGame::parseExivaRestrictions;
        rows[0xCC] = &ProtocolGame::parseImpactTracker;
        rows[0xCD] = &ProtocolGame::parseItemsPrice;
        rows[0xCE] = &ProtocolGame::parseSupplyTracker;
        rows[0xCF] = &ProtocolGame::parseLootTracker;
        rows[0xD1] = &ProtocolGame::parseKillTracker;
        rows[0xF0] = &ProtocolGame::parseQuestLog;
        rows[0xF1] = &ProtocolGame::parseQuestLine;
        return rows;
    }
};

ProtocolGame::Handler ProtocolGame::handlerOf(uint8_t opcode)
{
    static const std::array<Handler, OpcodeCount> rows = ProtocolGameTable::make();
    // Below 1281 these bytes are creature messages, not read yet.
    if ((opcode == 0x86 || opcode == 0x87) && g_game.getClientVersion() < 1281)
        return nullptr;
    // Below 1310 the byte is the rule-violation lock, not read yet.
    if (opcode == 0xB1 && g_game.getClientVersion() < 1310)
        return nullptr;
    return rows[opcode];
}

void ProtocolGame::parseInitGame(const InputMessagePtr& message)
{
    if (g_game.getFeature(Kvc::GameLoginPending))
        parsePendingGame(message);
    else
        parseLogin(message);
}

// The server's 0x1D and 0x1E swap meaning with the client-ping feature.
void ProtocolGame::parsePingBack(const InputMessagePtr&)
{
    if (g_game.getFeature(Kvc::GameClientPing))
        g_game.processPing();
    else
        g_game.processPingBack();
}

void ProtocolGame::parsePing(const InputMessagePtr&)
{
    if (g_game.getFeature(Kvc::GameClientPing))
        g_game.processPingBack();
    else
        g_game.processPing();
}

void ProtocolGame::parseCloseDepotSearch(const InputMessagePtr&) {}

// With the bosstiary the byte names a changed bosstiary entry instead.
void ProtocolGame::parsePreyFreeRerollsOrBosstiaryEntry(const InputMessagePtr& message)
{
    if (g_game.getFeature(Kvc::GameBosstiary))
        parseBosstiaryEntryChanged(message);
    else
        parsePreyFreeRerolls(message);
}

void ProtocolGame::parseBosstiaryEntryChanged(const InputMessagePtr& message) { skip(message, 4); }

// Without the task board the byte carries the old hunting-task basics.
void ProtocolGame::parseTaskHuntingBasicData(const InputMessagePtr& message)
{
    if (g_game.getFeature(Kvc::GameTaskboard))
        parseSoulseals(message);
    else
        parseTaskHuntingBasics(message);
}
