#pragma once

#include "game/base/declarations.h"
#include "game/session/gameprotocol.h"
#include "game/records/inspectionrecords.h"
#include "game/records/marketrecords.h"
#include "game/base/outfit.h"
#include "game/base/position.h"
#include "game/protocol/core/loglinebudget.h"
#include "net/declarations.h"
#include "net/protocol.h"

#include "app/core/clock.h"

#include <array>
#include <functional>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class Item;
class ProtocolGame;
struct DailyRewardDay;
struct ItemRecord;
using ItemPtr = std::shared_ptr<Item>;
using ProtocolGamePtr = std::shared_ptr<ProtocolGame>;

// The game connection: sends the login when the connection opens, reads
// every server message opcode by opcode through the opcode table and
// reports connection errors to g_game. Processing thread only.
class ProtocolGame : public Protocol, public GameProtocol
{
public:
    using Handler = void (ProtocolGame::*)(const InputMessagePtr&);
    static constexpr int OpcodeCount = 256;
    // Opcodes above this one start the game unless the server sends a pending state.
    static constexpr int FirstGameOpcode = 0x32;

    ProtocolGame() = default;
    ~ProtocolGame() override;

    // Makes g_game log in through a new ProtocolGame.
    static void installFactory();

    void login(const std::string& account, const std::string& password, const std::string& host, uint16_t port,
               const std::string& characterName, const std::string& authenticatorToken, const std::string& sessionKey) override;
    void attachRecorder(const PacketRecorderPtr& recorder) override { setRecorder(recorder); }
    void playRecord(const std::shared_ptr<PacketPlayer>& player) override { Protocol::playRecord(player); }
    void disconnect() override { Protocol::disconnect(); }
    bool isConnected() const override { return Protocol::isConnected(); }
    using Protocol::getElapsedTicksSinceLastRead;
    int64_t getElapsedTicksSinceLastRead() const override { return Protocol::getElapsedTicksSinceLastRead(); }
    uint32_t getReceivedPacketsCount() const override { return m_receivedPacketsCount; }
    uint32_t getReceivedPacketsSize() const override { return m_receivedPacketsSize; }

    void sendLoginPacket(uint32_t challengeTimestamp, uint8_t challengeRandom);
    void sendEnterGame() override;
    void sendLeaveGame() override;
    void sendPing() override;
    void sendPingBack() override;
    void sendChangeFightModes(uint8_t fightMode, uint8_t chaseMode, bool safeFight, uint8_t pvpMode) override;
    void sendExtendedOpcode(uint8_t opcode, const std::string& buffer);

    // The player's requests: walking, looking, moving, using and combat.
    void sendWalkNorth() override;
    void sendWalkEast() override;
    void sendWalkSouth() override;
    void sendWalkWest() override;
    void sendWalkNorthEast() override;
    void sendWalkSouthEast() override;
    void sendWalkSouthWest() override;
    void sendWalkNorthWest() override;
    void sendTurnNorth() override;
    void sendTurnEast() override;
    void sendTurnSouth() override;
    void sendTurnWest() override;
    void sendStop() override;
    void sendAutoWalk(const std::vector<Kvc::Direction>& path) override;
    void sendChangeMapAwareRange(uint8_t xRange, uint8_t yRange) override;
    void sendTutorialChangeVocation(uint8_t vocation) override;
    void sendGmTeleport(const Position& position) override;
    void sendStartOfflineTraining(uint8_t skill) override;
    void sendEquipItemWithTier(uint16_t itemId, uint8_t tier) override;
    void sendEquipItemWithCountOrSubType(uint16_t itemId, uint16_t countOrSubType) override;
    void sendMove(const Position& from, uint16_t thingId, uint8_t stackPos, const Position& to, uint16_t count) override;
    void sendUseItem(const Position& position, uint16_t itemId, uint8_t stackPos, uint8_t index) override;
    void sendUseItemWith(const Position& from, uint16_t itemId, uint8_t fromStackPos, const Position& to, uint16_t toThingId,
                         uint8_t toStackPos) override;
    void sendUseOnCreature(const Position& from, uint16_t itemId, uint8_t fromStackPos, uint32_t creatureId) override;
    void sendRotateItem(const Position& position, uint16_t thingId, uint8_t stackPos) override;
    void sendWrapItem(const Position& position, uint16_t thingId, uint8_t stackPos) override;
    void sendLook(const Position& position, uint16_t thingId, uint8_t stackPos) override;
    void sendLookCreature(uint32_t creatureId) override;
    void sendAttack(uint32_t creatureId, uint32_t sequence) override;
    void sendFollow(uint32_t creatureId, uint32_t sequence) override;
    void sendCancelAttackAndFollow() override;
    void sendMountStatus(bool mount) override;
    // Chat, channels, party and the VIP list.
    void sendTyping(bool typing) override;
    void sendTalk(Kvc::MessageMode mode, uint16_t channelId, const std::string& receiver, const std::string& text) override;
    void sendRequestChannels() override;
    void sendJoinChannel(uint16_t channelId) override;
    void sendLeaveChannel(uint16_t channelId) override;
    void sendOpenPrivateChannel(const std::string& name) override;
    void sendCloseNpcChannel() override;
    void sendInviteToParty(uint32_t creatureId) override;
    void sendJoinParty(uint32_t creatureId) override;
    void sendRevokeInvitation(uint32_t creatureId) override;
    void sendPassLeadership(uint32_t creatureId) override;
    void sendLeaveParty() override;
    void sendShareExperience(bool active) override;
    void sendOpenOwnChannel() override;
    void sendInviteToOwnChannel(const std::string& name) override;
    void sendExcludeFromOwnChannel(const std::string& name) override;
    void sendAddVip(const std::string& name) override;
    void sendRemoveVip(uint32_t playerId) override;
    void sendEditVip(uint32_t playerId, const std::string& description, uint32_t iconId, bool notifyLogin,
                     const Bytes& groupIds) override;
    void sendEditVipGroups(Kvc::GroupsEditInfoType_t type, uint8_t groupId, const std::string& name) override;
    void sendPartyAnalyzerAction(uint8_t action, const std::vector<std::pair<uint16_t, uint64_t>>& prices) override;
    // Texts, dialogs and reports.
    void sendEditText(uint32_t windowId, const std::string& text) override;
    void sendEditList(uint32_t windowId, uint8_t doorId, const std::string& text) override;
    void sendOpenRuleViolation(const std::string& reporter) override;
    void sendCloseRuleViolation(const std::string& reporter) override;
    void sendCancelRuleViolation() override;
    void sendBugReport(const std::string& comment) override;
    void sendRuleViolation(const std::string& target, uint8_t reason, uint8_t action, const std::string& comment,
                           const std::string& statement, uint16_t statementId, bool ipBanishment) override;
    void sendDebugReport(const std::string& a, const std::string& b, const std::string& c, const std::string& d) override;
    void sendAnswerModalDialog(uint32_t dialogId, uint8_t button, uint8_t choice) override;
    // Containers, trade, stash and loot.
    void sendStashStowItem(const Position& position, uint16_t itemId, uint32_t count, uint8_t stackPos, uint8_t action) override;
    void sendStashWithdraw(uint16_t itemId, uint32_t count, uint8_t stackPos) override;
    void sendInspectNpcTrade(uint16_t itemId, uint16_t count) override;
    void sendBuyItem(uint16_t itemId, uint8_t subType, uint16_t amount, bool ignoreCapacity, bool buyWithBackpack) override;
    void sendSellItem(uint16_t itemId, uint8_t subType, uint16_t amount, bool ignoreEquipped) override;
    void sendCloseNpcTrade() override;
    void sendRequestTrade(const Position& position, uint16_t itemId, uint8_t stackPos, uint32_t creatureId) override;
    void sendInspectTrade(bool counterOffer, uint8_t index) override;
    void sendAcceptTrade() override;
    void sendRejectTrade() override;
    void sendCloseContainer(uint8_t containerId) override;
    void sendUpContainer(uint8_t containerId) override;
    void sendRefreshContainer(uint8_t containerId) override;
    void sendQuickLoot(uint8_t variant, const Position& position, uint16_t itemId, uint8_t stackPos) override;
    void sendLootContainer(uint8_t action, uint8_t category, const Position& position, uint16_t itemId, uint8_t stackPos,
                           bool useMainAsFallback) override;
    void sendQuickLootBlackWhitelist(uint8_t filter, uint16_t size, const Ids& itemIds) override;
    void sendBrowseField(const Position& position) override;
    void sendSeekInContainer(uint8_t containerId, uint16_t index) override;
    void sendRequestItemInfo(uint16_t itemId, uint8_t subType, uint8_t index) override;
    // Prey, forge, imbuing, rewards, weapon proficiency and the task board.
    void sendPreyAction(uint8_t slot, uint8_t action, uint16_t index) override;
    void sendPreyRequest() override;
    void sendOpenPortableForge() override;
    void sendForgeRequest(Kvc::ForgeAction_t action, bool a, uint16_t b, uint8_t c, uint16_t d, bool e, bool f) override;
    void sendForgeBrowseHistory(uint16_t page) override;
    void sendApplyImbuement(uint8_t slot, uint32_t imbuementId, bool protectionCharm) override;
    void sendClearImbuement(uint8_t slot) override;
    void sendCloseImbuingWindow() override;
    void sendImbuementDurations(bool open) override;
    void sendImbuementWindowAction(uint8_t action, uint16_t itemId, const Position& position, uint8_t stackPos) override;
    void sendWeaponProficiencyAction(uint8_t action, uint16_t itemId) override;
    void sendWeaponProficiencyApply(uint16_t itemId, const Bytes& a, const Bytes& b) override;
    void sendOpenRewardWall() override;
    void sendOpenRewardHistory() override;
    void sendGetRewardDaily(uint8_t bonusShrine, const std::map<uint16_t, uint8_t>& itemCounts) override;
    void sendTaskBoardAction(uint8_t action, uint32_t first, uint32_t second) override;
    // The outfit window.
    void sendRequestOutfit() override;
    void sendChangeOutfit(const Outfit& outfit) override;

    // The cyclopedia, bestiary, bosstiary, inspection and quest windows.
    void sendStatusTrackerBestiary(uint16_t raceId, bool status) override;
    void sendCyclopediaHouseAuction(Kvc::CyclopediaHouseAuctionType_t type, uint32_t houseId, uint32_t timestamp, uint64_t bid,
                                    const std::string& name) override;
    void sendRequestBosstiaryInfo() override;
    void sendRequestBossSlotInfo() override;
    void sendRequestBossSlotAction(uint8_t action, uint32_t raceId) override;
    void sendRequestHighscore(uint8_t action, uint8_t category, uint32_t vocation, const std::string& world, uint8_t worldType,
                              uint8_t battlEye, uint16_t page, uint8_t entriesPerPage) override;
    void sendSoulSealsAction(uint16_t value) override;
    void sendExivaOptions(bool allowAll, bool allowGuild, bool allowParty, bool allowVip, bool allowCharacterWhiteList,
                          bool allowGuildWhiteList, const Strings& addCharacters, const Strings& removeCharacters,
                          const Strings& addGuilds, const Strings& removeGuilds) override;
    void sendInspectionNormalObject(const Position& position) override;
    void sendInspectionObject(Kvc::InspectObjectTypes type, uint16_t itemId, uint8_t count) override;
    void sendInspectionCharacter(uint32_t playerId, uint8_t value) override;
    void sendRequestBless() override;
    void sendRequestTrackerQuestLog(const Ids& missionIds, bool autoTrackNew, bool autoUntrackCompleted, uint8_t extra) override;
    void sendRequestBestiary() override;
    void sendRequestBestiaryOverview(const std::string& category, bool search, const Ids& raceIds) override;
    void sendRequestBestiarySearch(uint16_t raceId) override;
    void sendBuyCharmRune(uint8_t action, uint8_t charmId, uint16_t raceId) override;
    void sendRequestCharacterInfo(uint32_t playerId, Kvc::CyclopediaCharacterInfoType_t type, uint16_t entriesPerPage,
                                  uint16_t page) override;
    void sendRequestQuestLog() override;
    void sendRequestQuestLine(uint16_t questId) override;

    // The market and the in-game store (protocolgamesendstore.cpp).
    void sendTransferCoins(const std::string& recipient, uint32_t amount) override;
    void sendMarketLeave() override;
    void sendMarketBrowse(uint8_t browseType, uint16_t itemId, uint8_t tier) override;
    void sendMarketCreate(uint8_t type, uint16_t itemId, uint8_t tier, uint16_t amount, uint64_t price,
                          uint8_t anonymous) override;
    void sendMarketCancel(uint32_t timestamp, uint16_t counter) override;
    void sendMarketAccept(uint32_t timestamp, uint16_t counter, uint16_t amount) override;
    void sendOpenStore(uint8_t serviceType, const std::string& category) override;
    void sendRequestStoreHome() override;
    void sendRequestStorePremiumBoost() override;
    void sendRequestStoreOffers(const std::string& category, const std::string& subCategory, uint8_t sortOrder,
                                uint8_t serviceType) override;
    void sendRequestUsefulThings(uint8_t option) override;
    void sendRequestStoreOfferById(uint32_t offerId, uint8_t sortOrder, uint8_t serviceType) override;
    void sendRequestStoreSearch(const std::string& text, uint8_t sortOrder, uint8_t serviceType) override;
    void sendBuyStoreOffer(uint32_t offerId, uint8_t productType, const std::string& text, uint8_t extra,
                           const std::string& secondText) override;
    void sendOpenTransactionHistory(uint8_t entriesPerPage) override;
    void sendRequestTransactionHistory(uint32_t page, uint32_t entriesPerPage) override;

    // x and y as u16, z as u8.
    static void addPosition(const OutputMessagePtr& message, const Position& position);

    // Lines about unreadable messages that reach the log in a second.
    static constexpr int MaxUnreadableLinesPerSecond = 10;

    bool isExtendedOpcodesEnabled() const { return m_extendedOpcodesEnabled; }
    bool isGameInitialized() const { return m_gameInitialized; }
    bool isMapKnown() const { return m_mapKnown; }
    const LocalPlayerPtr& getLocalPlayer() const { return m_localPlayer; }

    // The account number a text names: 0 unless it is wholly an unsigned
    // 32-bit decimal number after leading blanks.
    static uint32_t parseAccountNumber(std::string_view account);
    // The table row of an opcode; null for one the client does not read (yet).
    static Handler handlerOf(uint8_t opcode);

protected:
    void onConnect() override;
    void onRecv(const InputMessagePtr& message) override;
    void onError(const boost::system::error_code& error) override;

    void parseMessage(const InputMessagePtr& message);
    void setUnreadableLinesPerSecond(int lines) { m_unreadableLines.setLinesPerSecond(lines); }

private:
    friend struct ProtocolGameTable;

    // A fresh message holding the opcode; requests never share one.
    // A request is built and sent at once, so the last one's message is
    // taken again unless something still holds it.
    OutputMessagePtr requestOf(uint8_t opcode);
    static void addThing(const OutputMessagePtr& message, const Position& position, uint16_t thingId, uint8_t stackPos);
    static void addCount(const OutputMessagePtr& message, uint32_t count, bool wide);
    void sendOpcode(uint8_t opcode);
    void sendU8Request(uint8_t opcode, uint8_t value);
    void sendU16Request(uint8_t opcode, uint16_t value);
    void sendU32Request(uint8_t opcode, uint32_t value);
    void sendStringRequest(uint8_t opcode, const std::string& text);
    void sendThingRequest(uint8_t opcode, const Position& position, uint16_t thingId, uint8_t stackPos);
    void sendTargetRequest(uint8_t opcode, uint32_t creatureId, uint32_t sequence);

    // Steps the read position over bytes that must be there.
    static void skip(const InputMessagePtr& message, uint32_t bytes);
    // Ends the reading of a message whose rest can't be read as opcodes.
    static void skipRest(const InputMessagePtr& message);
    bool isSessionProtocol() const;
    bool offerToScript(uint8_t opcode, const InputMessagePtr& message);
    void logUnhandled(int opcode, int previous, const InputMessagePtr& message) const;
    void logUnreadable(int opcode, int previous, const InputMessagePtr& message, const char* what);
    void refuseLogin(const std::string& reason);
    void buildAndSendLoginPacket(uint32_t challengeTimestamp, uint8_t challengeRandom);
    void wipeSecrets();

    // Login phase and the connection's life.
    void parseInitGame(const InputMessagePtr& message);
    void parsePendingGame(const InputMessagePtr& message);
    void parseLogin(const InputMessagePtr& message);
    void parseGMActions(const InputMessagePtr& message);
    void parseEnterGame(const InputMessagePtr& message);
    void parseUpdateNeeded(const InputMessagePtr& message);
    void parseLoginError(const InputMessagePtr& message);
    void parseLoginAdvice(const InputMessagePtr& message);
    void parseLoginWait(const InputMessagePtr& message);
    void parseSessionEnd(const InputMessagePtr& message);
    void parsePingBack(const InputMessagePtr& message);
    void parsePing(const InputMessagePtr& message);
    void parseChallenge(const InputMessagePtr& message);
    void parseDeath(const InputMessagePtr& message);
    void parseExtendedOpcode(const InputMessagePtr& message);
    void parseCloseDepotSearch(const InputMessagePtr& message);
    void parsePreyFreeRerollsOrBosstiaryEntry(const InputMessagePtr& message);
    void parseBosstiaryEntryChanged(const InputMessagePtr& message);

    void startGame();

public:
    // Readers of the shared layouts: each consumes exactly its description
    // and makes game objects of it (protocolgamereaders.cpp,
    // protocolgamecreatures.cpp). An empty result is a missing creature or
    // thing, already logged.
    static Position getPosition(const InputMessagePtr& message);
    ThingPtr getThing(const InputMessagePtr& message);
    ItemPtr getItem(const InputMessagePtr& message, int id = 0);
    // Whether no feature of the session adds fields to an item.
    static bool itemsCarryIdAndCountOnly();
    // An item that carries no more than its id and count, read as a record,
    // while itemsCarryIdAndCountOnly; false, and nothing read, for any other.
    // In protocolgameitemrecord.h.
    inline bool getItemRecord(InputMessage& in, uint16_t id, ItemRecord& record);
    [[noreturn, gnu::cold, gnu::noinline]] static void throwInvalidItem(int id);
    CreaturePtr getCreature(const InputMessagePtr& message, int type = 0);
    Outfit getOutfit(const InputMessagePtr& message, bool parseMount = true);
    void addCreatureIcon(const InputMessagePtr& message, uint32_t creatureId);
    PaperdollPtr getPaperdoll(const InputMessagePtr& message);
    ThingPtr getMappedThing(const InputMessagePtr& message);

    // A prey monster: its name and its outfit without mount.
    struct PreyMonster
    {
        std::string name;
        Outfit outfit;
    };
    PreyMonster getPreyMonster(const InputMessagePtr& message);
    std::vector<PreyMonster> getPreyMonsterList(const InputMessagePtr& message);
    Imbuement getImbuementInfo(const InputMessagePtr& message);
    // A character inspection whose item count and creature id the caller has read.
    CharacterInspectionData getCharacterInspection(const InputMessagePtr& message, uint8_t itemCount, uint32_t creatureId);
    static void getDescriptions(const InputMessagePtr& message, std::vector<InspectionDescription>& descriptions,
                                uint8_t count);

private:
    void parseCreatureData(const InputMessagePtr& message);
    CreaturePtr newCreature(const InputMessagePtr& message, uint32_t& creatureId);
    void readCreatureState(const InputMessagePtr& message, const CreaturePtr& creature, uint32_t creatureId, bool isNew);

    // The in-game store and the market (protocolgamestore.cpp,
    // protocolgamestoreoffers.cpp, protocolgamemarket.cpp).
    void parseStore(const InputMessagePtr& message);
    void parseCoinBalanceUpdating(const InputMessagePtr& message);
    void parseStoreCompletePurchase(const InputMessagePtr& message);
    void parseStoreError(const InputMessagePtr& message);
    void parseShowDescription(const InputMessagePtr& message);
    void parseStoreTransactionHistory(const InputMessagePtr& message);
    void parseStoreOffers(const InputMessagePtr& message);
    void parseMarketEnterOrOld(const InputMessagePtr& message);
    void parseMarketEnterOld(const InputMessagePtr& message);
    void parseMarketEnter(const InputMessagePtr& message);
    void parseMarketBrowse(const InputMessagePtr& message);
    void parseMarketDetail(const InputMessagePtr& message);
    MarketOffer readMarketOffer(const InputMessagePtr& message, uint8_t action, uint16_t browseId);
    static std::vector<MarketStatistics> readMarketStatistics(const InputMessagePtr& message, uint8_t type, uint32_t time,
                                                              bool widePrices);

    // Bestiary, charms, cyclopedia map flags and prey (protocolgamebestiary.cpp,
    // protocolgamecyclopediamap.cpp, protocolgameprey.cpp).
    void parseBestiaryRaces(const InputMessagePtr& message);
    void parseBestiaryOverview(const InputMessagePtr& message);
    void parseBestiaryMonsterData(const InputMessagePtr& message);
    void parseBestiaryCharmsData(const InputMessagePtr& message);
    void parseBestiaryTracker(const InputMessagePtr& message);
    void parseAutomapFlag(const InputMessagePtr& message);
    void parsePreyData(const InputMessagePtr& message);
    void parsePreyRerollPrice(const InputMessagePtr& message);
    void parsePreyFreeRerolls(const InputMessagePtr& message);
    void parsePreyTimeLeft(const InputMessagePtr& message);

    // Forge and imbuement windows (protocolgameforge.cpp, protocolgameimbuement.cpp).
    void parseItemClasses(const InputMessagePtr& message);
    void parseOpenForge(const InputMessagePtr& message);
    void parseBrowseForgeHistory(const InputMessagePtr& message);
    void parseCloseForgeWindow(const InputMessagePtr& message);
    void parseForgeResult(const InputMessagePtr& message);
    void parseImbuementWindow(const InputMessagePtr& message);
    void parseCloseImbuementWindow(const InputMessagePtr& message);
    void parseImbuementDurations(const InputMessagePtr& message);
    std::vector<Imbuement> getImbuementList(const InputMessagePtr& message);

    // Cyclopedia character pages and inspection (protocolgamecyclopedia.cpp,
    // protocolgameinspection.cpp).
    void parseCyclopediaCharacterInfo(const InputMessagePtr& message);
    void parseCyclopediaBaseInformation(const InputMessagePtr& message);
    void parseCyclopediaGeneralStats(const InputMessagePtr& message);
    void parseCyclopediaCombatStats(const InputMessagePtr& message);
    void parseCyclopediaOffenceStats(const InputMessagePtr& message);
    void parseCyclopediaDefenceStats(const InputMessagePtr& message);
    void parseCyclopediaMiscStats(const InputMessagePtr& message);
    void parseCyclopediaAppearances(const InputMessagePtr& message);
    void parseCyclopediaStoreSummary(const InputMessagePtr& message);
    void parseCyclopediaItemDetail(const InputMessagePtr& message);

    // Containers, inventory, trades, text windows and the outfit window
    // (protocolgamecontainers.cpp, protocolgametrade.cpp,
    // protocolgametextwindows.cpp, protocolgameoutfit.cpp).
    void parseOpenContainer(const InputMessagePtr& message);
    void parseContainerAddItem(const InputMessagePtr& message);
    void parseContainerUpdateItem(const InputMessagePtr& message);
    void parseContainerRemoveItem(const InputMessagePtr& message);
    void parseSetInventory(const InputMessagePtr& message);
    void parsePlayerInventory(const InputMessagePtr& message);
    void parseSupplyStash(const InputMessagePtr& message);
    void parseLootContainers(const InputMessagePtr& message);
    void parseOwnTrade(const InputMessagePtr& message);
    void parseCounterTrade(const InputMessagePtr& message);
    void parseOpenNpcTrade(const InputMessagePtr& message);
    void parseItemInfo(const InputMessagePtr& message);
    void parseEditText(const InputMessagePtr& message);
    void parseEditList(const InputMessagePtr& message);
    void parseModalDialog(const InputMessagePtr& message);
    void parseChooseOutfit(const InputMessagePtr& message);
    std::pair<std::string, std::vector<ItemPtr>> getTradeItems(const InputMessagePtr& message);

    // The local player's statistics, skills, state, modes and cooldowns
    // (protocolgameplayer.cpp, protocolgameskills.cpp,
    // protocolgameplayerstate.cpp, protocolgamecooldowns.cpp).
    void parsePlayerData(const InputMessagePtr& message);
    void parsePlayerSkills(const InputMessagePtr& message);
    void parsePlayerState(const InputMessagePtr& message);
    void parseClearTarget(const InputMessagePtr& message);
    void parsePlayerModes(const InputMessagePtr& message);
    void parsePlayerDataBasic(const InputMessagePtr& message);
    void parsePlayerGoods(const InputMessagePtr& message);
    void parseSpecialContainer(const InputMessagePtr& message);
    void parseDeleteInventory(const InputMessagePtr& message);
    void parseSpellDelay(const InputMessagePtr& message);
    void parseSpellGroupDelay(const InputMessagePtr& message);
    void parseMultiUseDelay(const InputMessagePtr& message);
    void parseRestingAreaState(const InputMessagePtr& message);
    void parsePassiveCooldown(const InputMessagePtr& message);
    void parseMonkData(const InputMessagePtr& message);

public:
    // The map around the player (protocolgamemap.cpp): each reader returns
    // the count of empty tiles that follow what it read.
    int setTileDescription(const InputMessagePtr& message, const Position& position);
    int setFloorDescription(const InputMessagePtr& message, int x, int y, int z, int width, int height, int offset, int skip);
    void setMapDescription(const InputMessagePtr& message, int x, int y, int z, int width, int height);

private:
    // The items of the tile being read, in room kept from tile to tile.
    struct TileItems
    {
        explicit TileItems(std::vector<ItemPtr>& home) : home(home), list(std::move(home)) { list.clear(); }
        ~TileItems()
        {
            list.clear();
            home = std::move(list);
        }
        TileItems(const TileItems&) = delete;
        TileItems& operator=(const TileItems&) = delete;
        std::vector<ItemPtr>& home;
        std::vector<ItemPtr> list;
    };
    // setTileDescription reading into a list of a floor's, empty before
    // and after each tile.
    int describeTile(const InputMessagePtr& message, const Position& position, std::vector<ItemPtr>& list);
    void parseMapDescription(const InputMessagePtr& message);
    void parseMapTopRow(const InputMessagePtr& message);
    void parseMapRightRow(const InputMessagePtr& message);
    void parseMapBottomRow(const InputMessagePtr& message);
    void parseMapLeftRow(const InputMessagePtr& message);
    void parseFloorDescription(const InputMessagePtr& message);
    void parseFloorChangeUp(const InputMessagePtr& message);
    void parseFloorChangeDown(const InputMessagePtr& message);
    Position getMapMovePosition(const InputMessagePtr& message) const;
    // One floor of the aware rectangle around the position.
    int setFloorInView(const InputMessagePtr& message, const Position& position, int floor, int offset, int skip);
    // Centres the map on a described position; returns where the player was.
    Position centreMapOn(const Position& position);
    void announceMap(const Position& position, const Position& oldPosition);
    void raiseTeleport(const Position& newPosition, const Position& oldPosition);

    // Single tiles and creature moves (protocolgamemoves.cpp).
    void parseUpdateTile(const InputMessagePtr& message);
    void parseTileAddThing(const InputMessagePtr& message);
    void parseTileTransformThing(const InputMessagePtr& message);
    void parseTileRemoveThing(const InputMessagePtr& message);
    void parseCreatureMove(const InputMessagePtr& message);

    // Known creatures' state (protocolgamecreaturestate.cpp).
    void parseCreatureHealth(const InputMessagePtr& message);
    void parseCreatureLight(const InputMessagePtr& message);
    void parseCreatureOutfit(const InputMessagePtr& message);
    void parseCreatureSpeed(const InputMessagePtr& message);
    void parseCreatureSkulls(const InputMessagePtr& message);
    void parseCreatureShields(const InputMessagePtr& message);
    void parseCreatureUnpass(const InputMessagePtr& message);
    void parseCreaturesMark(const InputMessagePtr& message);
    void parsePlayerHelpers(const InputMessagePtr& message);
    void parseCreatureType(const InputMessagePtr& message);
    void parseCreatureMarkOrItemClasses(const InputMessagePtr& message);
    void parseCreatureMark(const InputMessagePtr& message);
    void parseTrappersOrOpenForge(const InputMessagePtr& message);
    void parseTrappers(const InputMessagePtr& message);
    void parseAttachedEffect(const InputMessagePtr& message);
    void parseDetachEffect(const InputMessagePtr& message);
    void parseCreatureShader(const InputMessagePtr& message);
    void parseCreatureTyping(const InputMessagePtr& message);
    void parseAttachedPaperdoll(const InputMessagePtr& message);
    void parseDetachPaperdoll(const InputMessagePtr& message);

    // Effects, missiles, texts and world state (protocolgameworld.cpp).
    void parseGraphicalEffect(const InputMessagePtr& message);
    void parseEffectList(const InputMessagePtr& message, const Position& position);
    void parseMissileEffect(const InputMessagePtr& message);
    void parseMissileEffectOrAnthem(const InputMessagePtr& message);
    void parseRuleViolationLockOrHighscores(const InputMessagePtr& message);
    void parseAnimatedTextOrRemoveEffect(const InputMessagePtr& message);
    void parseAnimatedText(const InputMessagePtr& message);
    void parseRemoveMagicEffect(const InputMessagePtr& message);
    void parseMapShader(const InputMessagePtr& message);
    void parseAmbient(const InputMessagePtr& message);
    void parseWorldTime(const InputMessagePtr& message);
    void parseChangeMapAwareRange(const InputMessagePtr& message);
    void parseFeatures(const InputMessagePtr& message);

    // Talk, text messages, server errors and client events (protocolgametalk.cpp).
    void parseTalk(const InputMessagePtr& message);
    void parseTextMessage(const InputMessagePtr& message);
    void parseServerError(const InputMessagePtr& message);
    void parseClientEvent(const InputMessagePtr& message);
    void parseNumberedClientEvent(const InputMessagePtr& message);
    // Channels, the NPC chat window and the VIP list (protocolgamechannels.cpp).
    void parseChannels(const InputMessagePtr& message);
    void parseOpenChannel(const InputMessagePtr& message);
    void parseOpenPrivateChannel(const InputMessagePtr& message);
    void parseOpenOwnChannel(const InputMessagePtr& message);
    void parseChannelEvent(const InputMessagePtr& message);
    void parseNpcChatWindow(const InputMessagePtr& message);
    void parseVipAdd(const InputMessagePtr& message);
    void parseVipState(const InputMessagePtr& message);
    void parseVipLogout(const InputMessagePtr& message);
    // Small messages forwarded to the game model (protocolgamenotices.cpp).
    void parseStoreButtonIndicators(const InputMessagePtr& message);
    void parseBugReport(const InputMessagePtr& message);
    void parseMultiOfflineTrainingDialog(const InputMessagePtr& message);
    void parseSendClientCheck(const InputMessagePtr& message);
    void parseCloseContainer(const InputMessagePtr& message);
    void parseInspectionState(const InputMessagePtr& message);
    void parseCloseNpcTrade(const InputMessagePtr& message);
    void parseCloseTrade(const InputMessagePtr& message);
    void parseAnthem(const InputMessagePtr& message);
    void parseSendGameNews(const InputMessagePtr& message);
    void parseBlessings(const InputMessagePtr& message);
    void parsePreset(const InputMessagePtr& message);
    void parseSetStoreDeepLink(const InputMessagePtr& message);
    void parseRuleViolationChannel(const InputMessagePtr& message);
    void parseExperienceTrackerOrRuleViolationRemove(const InputMessagePtr& message);
    void parseExperienceTracker(const InputMessagePtr& message);
    void parseRuleViolationRemove(const InputMessagePtr& message);
    void parseRuleViolationCancel(const InputMessagePtr& message);
    void parseRuleViolationLock(const InputMessagePtr& message);
    void parseCloseChannel(const InputMessagePtr& message);
    void parseCancelWalk(const InputMessagePtr& message);
    void parseWalkWait(const InputMessagePtr& message);
    void parseUnjustifiedStats(const InputMessagePtr& message);
    void parsePvpSituations(const InputMessagePtr& message);
    void parseBestiaryEntryChanged(const InputMessagePtr& message);
    void parseTutorialHint(const InputMessagePtr& message);
    void parseRequestPurchaseData(const InputMessagePtr& message);
    void parseResourceBalance(const InputMessagePtr& message);

public:
    // Also the balance part of the store's older layout.
    void parseCoinBalance(const InputMessagePtr& message);

private:

    // Quest log, bosstiary, soulseals, exiva options, weapon proficiency and
    // the bless dialog (protocolgamequests.cpp, protocolgamesoulseals.cpp).
    void parseQuestLog(const InputMessagePtr& message);
    void parseQuestLine(const InputMessagePtr& message);
    void parseBosstiaryInfo(const InputMessagePtr& message);
    void parseBosstiarySlots(const InputMessagePtr& message);
    void parseTaskHuntingBasicData(const InputMessagePtr& message);
    void parseSoulseals(const InputMessagePtr& message);
    void parseExivaRestrictions(const InputMessagePtr& message);
    void parseWeaponProficiencyInfo(const InputMessagePtr& message);
    void parseWeaponProficiencyExperience(const InputMessagePtr& message);
    void parseBlessDialog(const InputMessagePtr& message);
    // Messages the client reads only to stay in step (protocolgameunused.cpp).
    void parsePremiumTrigger(const InputMessagePtr& message);
    void parseItemsPrice(const InputMessagePtr& message);
    void parseBosstiaryData(const InputMessagePtr& message);
    void parseTaskHuntingData(const InputMessagePtr& message);
    void parseTaskHuntingBasics(const InputMessagePtr& message);
    void parseCyclopediaHouseAuctionMessage(const InputMessagePtr& message);
    void parseCyclopediaHousesInfo(const InputMessagePtr& message);
    void parseCyclopediaHouseList(const InputMessagePtr& message);
    // Highscores and the hunting analysers (protocolgamehighscores.cpp).
    void parseHighscores(const InputMessagePtr& message);
    void parseLootTracker(const InputMessagePtr& message);
    void parseSupplyTracker(const InputMessagePtr& message);
    void parseImpactTracker(const InputMessagePtr& message);
    void parseKillTracker(const InputMessagePtr& message);

public:
    // The wheel window's requests (protocolgamewheel.cpp).
    void sendOpenWheel(uint32_t playerId) override;
    void sendApplyWheelPoints(const std::vector<uint16_t>& slotPoints, uint16_t green, uint16_t red, uint16_t aqua,
                              uint16_t purple) override;
    void sendWheelGemAction(uint8_t actionType, uint16_t parameter, uint8_t position) override;

    // The analyzer throttle's milliseconds and the calendar's seconds; tests
    // replace them.
    using ClockSource = std::function<int64_t()>;
    void setMillisSource(ClockSource source) { m_millisSource = std::move(source); }
    void setCalendarSource(ClockSource source) { m_calendarSource = std::move(source); }

private:
    // Party analyzer, boss cooldowns and quest tracker (protocolgametrackers.cpp).
    void parsePartyAnalyzer(const InputMessagePtr& message);
    void parseBosstiaryCooldownTimer(const InputMessagePtr& message);
    void parseQuestTracker(const InputMessagePtr& message);
    // Daily reward, reward wall and history (protocolgamedailyreward.cpp).
    void parseDailyReward(const InputMessagePtr& message);
    DailyRewardDay getDailyRewardDay(const InputMessagePtr& message);
    void parseOpenRewardWall(const InputMessagePtr& message);
    void parseDailyRewardCollectionState(const InputMessagePtr& message);
    void parseRewardHistory(const InputMessagePtr& message);
    // The task board (protocolgametaskboard.cpp, protocolgamebounty.cpp).
    void parseTaskBoardData(const InputMessagePtr& message);
    void parseWeeklyTaskData(const InputMessagePtr& message);
    void parseTaskHuntingShopData(const InputMessagePtr& message);
    void parseBountyTaskData(const InputMessagePtr& message);
    // The wheel window (protocolgamewheel.cpp).
    void parseOpenWheelWindow(const InputMessagePtr& message);
    ClockSource m_millisSource{ &stdext::millis };
    ClockSource m_calendarSource{ &stdext::time };

    bool m_extendedOpcodesEnabled{ false };
    OutputMessagePtr m_request;
    bool m_gameInitialized{ false };
    LogLineBudget m_unreadableLines{ MaxUnreadableLinesPerSecond, "{} more unreadable messages were left out of the log" };
    bool m_mapKnown{ false };
    std::vector<ItemPtr> m_tileItems;
    bool m_firstRecv{ true };
    bool m_challengeAnswered{ false };
    int64_t m_lastPartyAnalyzerTime{ 0 };
    uint32_t m_receivedPacketsCount{ 0 };
    uint32_t m_receivedPacketsSize{ 0 };
    std::string m_accountName;
    std::string m_accountPassword;
    std::string m_authenticatorToken;
    std::string m_sessionKey;
    std::string m_characterName;
    LocalPlayerPtr m_localPlayer;
};
