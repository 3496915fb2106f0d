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
        // Talk, channels, the VIP list and the small notices.
        rows[0x19] = &ProtocolGame::parseStoreButtonIndicators;
        rows[0x1A] = &ProtocolGame::parseBugReport;
        rows[0x1B] = &ProtocolGame::parseMultiOfflineTrainingDialog;
        rows[0x1C] = &ProtocolGame::parseNpcChatWindow;
        rows[0x63] = &ProtocolGame::parseSendClientCheck;
        rows[0x6F] = &ProtocolGame::parseCloseContainer;
        rows[0x75] = &ProtocolGame::parseClientEvent;
        rows[0x77] = &ProtocolGame::parseInspectionState;
        rows[0x7C] = &ProtocolGame::parseCloseNpcTrade;
        rows[0x7F] = &ProtocolGame::parseCloseTrade;
        rows[0x85] = &ProtocolGame::parseAnthem;
        rows[0x98] = &ProtocolGame::parseSendGameNews;
        rows[0x9C] = &ProtocolGame::parseBlessings;
        rows[0x9D] = &ProtocolGame::parsePreset;
        rows[0xA8] = &ProtocolGame::parseSetStoreDeepLink;
        rows[0xAA] = &ProtocolGame::parseTalk;
        rows[0xAB] = &ProtocolGame::parseChannels;
        rows[0xAC] = &ProtocolGame::parseOpenChannel;
        rows[0xAD] = &ProtocolGame::parseOpenPrivateChannel;
        rows[0xAE] = &ProtocolGame::parseRuleViolationChannel;
        rows[0xAF] = &ProtocolGame::parseExperienceTrackerOrRuleViolationRemove;
        rows[0xB0] = &ProtocolGame::parseRuleViolationCancel;
        rows[0xB1] = &ProtocolGame::parseRuleViolationLock;
        rows[0xB2] = &ProtocolGame::parseOpenOwnChannel;
        rows[0xB3] = &ProtocolGame::parseCloseChannel;
        rows[0xB4] = &ProtocolGame::parseTextMessage;
        rows[0xB5] = &ProtocolGame::parseCancelWalk;
        rows[0xB6] = &ProtocolGame::parseWalkWait;
        rows[0xB7] = &ProtocolGame::parseUnjustifiedStats;
        rows[0xB8] = &ProtocolGame::parsePvpSituations;
        rows[0xD2] = &ProtocolGame::parseVipAdd;
        rows[0xD3] = &ProtocolGame::parseVipState;
        rows[0xD4] = &ProtocolGame::parseVipLogout;
        rows[0xD9] = &ProtocolGame::parseBestiaryEntryChanged;
        rows[0xDC] = &ProtocolGame::parseTutorialHint;
        rows[0xDF] = &ProtocolGame::parseCoinBalance;
        rows[0xE1] = &ProtocolGame::parseRequestPurchaseData;
        rows[0xED] = &ProtocolGame::parseServerError;
        rows[0xEE] = &ProtocolGame::parseResourceBalance;
        rows[0xF3] = &ProtocolGame::parseChannelEvent;
        return rows;
    }
};

ProtocolGame::Handler ProtocolGame::handlerOf(uint8_t opcode)
{
    static const std::array<Handler, OpcodeCount> rows = ProtocolGameTable::make();
    // Below 1281 these bytes are creature messages, not read yet.
    if ((opcode == 0x86 || opcode == 0x87) && g_game.getClientVersion() < 1281)
        return nullptr;
    // Without the anthem 0x85 is the missile effect, from 1310 0xB1 the
    // highscores: neither is read yet.
    if (opcode == 0x85 && !g_game.getFeature(Kvc::GameAnthem))
        return nullptr;
    if (opcode == 0xB1 && g_game.getClientVersion() >= 1310)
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
