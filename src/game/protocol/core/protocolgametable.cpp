#include "game/protocol/core/protocolgame.h"

#include "game/session/game.h"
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
        rows[0x76] = &ProtocolGame::parseCyclopediaItemDetail;

        // The map and its moves.
        rows[0x4B] = &ProtocolGame::parseFloorDescription;
        rows[0x64] = &ProtocolGame::parseMapDescription;
        rows[0x65] = &ProtocolGame::parseMapTopRow;
        rows[0x66] = &ProtocolGame::parseMapRightRow;
        rows[0x67] = &ProtocolGame::parseMapBottomRow;
        rows[0x68] = &ProtocolGame::parseMapLeftRow;
        rows[0x69] = &ProtocolGame::parseUpdateTile;
        rows[0x6A] = &ProtocolGame::parseTileAddThing;
        rows[0x6B] = &ProtocolGame::parseTileTransformThing;
        rows[0x6C] = &ProtocolGame::parseTileRemoveThing;
        rows[0x6D] = &ProtocolGame::parseCreatureMove;
        rows[0xBE] = &ProtocolGame::parseFloorChangeUp;
        rows[0xBF] = &ProtocolGame::parseFloorChangeDown;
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
        rows[0xDA] = &ProtocolGame::parseCyclopediaCharacterInfo;
        rows[0xDD] = &ProtocolGame::parseAutomapFlag;
        rows[0xE6] = &ProtocolGame::parsePreyFreeRerollsOrBosstiaryEntry;
        rows[0xE7] = &ProtocolGame::parsePreyTimeLeft;
        rows[0xE8] = &ProtocolGame::parsePreyData;
        rows[0xE9] = &ProtocolGame::parsePreyRerollPrice;
        rows[0xEB] = &ProtocolGame::parseImbuementWindow;
        rows[0xEC] = &ProtocolGame::parseCloseImbuementWindow;
        // Containers, inventory, trades, text windows and the outfit window.
        rows[0x29] = &ProtocolGame::parseSupplyStash;
        rows[0x6E] = &ProtocolGame::parseOpenContainer;
        rows[0x70] = &ProtocolGame::parseContainerAddItem;
        rows[0x71] = &ProtocolGame::parseContainerUpdateItem;
        rows[0x72] = &ProtocolGame::parseContainerRemoveItem;
        rows[0x78] = &ProtocolGame::parseSetInventory;
        rows[0x7A] = &ProtocolGame::parseOpenNpcTrade;
        rows[0x7D] = &ProtocolGame::parseOwnTrade;
        rows[0x7E] = &ProtocolGame::parseCounterTrade;
        rows[0x96] = &ProtocolGame::parseEditText;
        rows[0x97] = &ProtocolGame::parseEditList;
        rows[0xC0] = &ProtocolGame::parseLootContainers;
        rows[0xC8] = &ProtocolGame::parseChooseOutfit;
        rows[0xF4] = &ProtocolGame::parseItemInfo;
        rows[0xF5] = &ProtocolGame::parsePlayerInventory;
        rows[0xFA] = &ProtocolGame::parseModalDialog;

        // The local player's statistics, state, modes and cooldowns.
        rows[0x2A] = &ProtocolGame::parseSpecialContainer;
        rows[0x5E] = &ProtocolGame::parsePassiveCooldown;
        rows[0x79] = &ProtocolGame::parseDeleteInventory;
        rows[0x7B] = &ProtocolGame::parsePlayerGoods;
        rows[0x9F] = &ProtocolGame::parsePlayerDataBasic;
        rows[0xA0] = &ProtocolGame::parsePlayerData;
        rows[0xA1] = &ProtocolGame::parsePlayerSkills;
        rows[0xA2] = &ProtocolGame::parsePlayerState;
        rows[0xA3] = &ProtocolGame::parseClearTarget;
        rows[0xA4] = &ProtocolGame::parseSpellDelay;
        rows[0xA5] = &ProtocolGame::parseSpellGroupDelay;
        rows[0xA6] = &ProtocolGame::parseMultiUseDelay;
        rows[0xA7] = &ProtocolGame::parsePlayerModes;
        rows[0xA9] = &ProtocolGame::parseRestingAreaState;
        rows[0xC1] = &ProtocolGame::parseMonkData;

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
        rows[0x85] = &ProtocolGame::parseMissileEffectOrAnthem;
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
        rows[0xB1] = &ProtocolGame::parseRuleViolationLockOrHighscores;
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

        // Quests, bosses, soulseals, highscores, trackers and the messages read without effect.
        rows[0x5C] = &ProtocolGame::parseWeaponProficiencyExperience;
        rows[0x61] = &ProtocolGame::parseBosstiaryData;
        rows[0x62] = &ProtocolGame::parseBosstiarySlots;
        rows[0x73] = &ProtocolGame::parseBosstiaryInfo;
        rows[0x9B] = &ProtocolGame::parseBlessDialog;
        rows[0x9E] = &ProtocolGame::parsePremiumTrigger;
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

        // The party analyzer, boss cooldowns and quest tracker.
        rows[0x2B] = &ProtocolGame::parsePartyAnalyzer;
        rows[0xBD] = &ProtocolGame::parseBosstiaryCooldownTimer;
        rows[0xD0] = &ProtocolGame::parseQuestTracker;
        // Daily rewards, the task board and the wheel.
        rows[0x5B] = &ProtocolGame::parseTaskBoardData;
        rows[0x5F] = &ProtocolGame::parseOpenWheelWindow;
        rows[0xDE] = &ProtocolGame::parseDailyRewardCollectionState;
        rows[0xE2] = &ProtocolGame::parseOpenRewardWall;
        rows[0xE4] = &ProtocolGame::parseDailyReward;
        rows[0xE5] = &ProtocolGame::parseRewardHistory;

        // The in-game store and the market.
        rows[0xE0] = &ProtocolGame::parseStoreError;
        rows[0xEA] = &ProtocolGame::parseShowDescription;
        rows[0xF2] = &ProtocolGame::parseCoinBalanceUpdating;
        rows[0xF6] = &ProtocolGame::parseMarketEnterOrOld;
        rows[0xF8] = &ProtocolGame::parseMarketDetail;
        rows[0xF9] = &ProtocolGame::parseMarketBrowse;
        rows[0xFB] = &ProtocolGame::parseStore;
        rows[0xFC] = &ProtocolGame::parseStoreOffers;
        rows[0xFD] = &ProtocolGame::parseStoreTransactionHistory;
        rows[0xFE] = &ProtocolGame::parseStoreCompletePurchase;
        return rows;
    }
};

ProtocolGame::Handler ProtocolGame::handlerOf(uint8_t opcode)
{
    static const std::array<Handler, OpcodeCount> rows = ProtocolGameTable::make();
    return rows[opcode];
}

// From 1310 0xB1 is the highscores, before it the rule-violation lock.
void ProtocolGame::parseRuleViolationLockOrHighscores(const InputMessagePtr& message)
{
    if (g_game.getClientVersion() >= 1310)
        parseHighscores(message);
    else
        parseRuleViolationLock(message);
}

// With the anthem feature 0x85 is the anthem message, else a missile.
void ProtocolGame::parseMissileEffectOrAnthem(const InputMessagePtr& message)
{
    if (g_game.getFeature(Kvc::GameAnthem))
        parseAnthem(message);
    else
        parseMissileEffect(message);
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
