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
        // Known creatures, effects, missiles and world state.
        rows[0x33] = &ProtocolGame::parseChangeMapAwareRange;
        rows[0x34] = &ProtocolGame::parseAttachedEffect;
        rows[0x35] = &ProtocolGame::parseDetachEffect;
        rows[0x36] = &ProtocolGame::parseCreatureShader;
        rows[0x37] = &ProtocolGame::parseMapShader;
        rows[0x38] = &ProtocolGame::parseCreatureTyping;
        rows[0x3C] = &ProtocolGame::parseAttachedPaperdoll;
        rows[0x3D] = &ProtocolGame::parseDetachPaperdoll;
        rows[0x43] = &ProtocolGame::parseFeatures;
        rows[0x82] = &ProtocolGame::parseAmbient;
        rows[0x83] = &ProtocolGame::parseGraphicalEffect;
        rows[0x84] = &ProtocolGame::parseAnimatedTextOrRemoveEffect;
        rows[0x85] = &ProtocolGame::parseMissileEffect;
        rows[0x86] = &ProtocolGame::parseCreatureMarkOrItemClasses;
        rows[0x87] = &ProtocolGame::parseTrappersOrOpenForge;
        rows[0x8C] = &ProtocolGame::parseCreatureHealth;
        rows[0x8D] = &ProtocolGame::parseCreatureLight;
        rows[0x8E] = &ProtocolGame::parseCreatureOutfit;
        rows[0x8F] = &ProtocolGame::parseCreatureSpeed;
        rows[0x90] = &ProtocolGame::parseCreatureSkulls;
        rows[0x91] = &ProtocolGame::parseCreatureShields;
        rows[0x92] = &ProtocolGame::parseCreatureUnpass;
        rows[0x93] = &ProtocolGame::parseCreaturesMark;
        rows[0x94] = &ProtocolGame::parsePlayerHelpers;
        rows[0x95] = &ProtocolGame::parseCreatureType;
        rows[0xEF] = &ProtocolGame::parseWorldTime;
        return rows;
    }
};

ProtocolGame::Handler ProtocolGame::handlerOf(uint8_t opcode)
{
    static const std::array<Handler, OpcodeCount> rows = ProtocolGameTable::make();
    // With the anthem feature 0x85 is the anthem message, not read yet.
    if (opcode == 0x85 && g_game.getFeature(Kvc::GameAnthem))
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
