#pragma once

#include "app/core/scheduledevent.h"
#include "game/base/declarations.h"
#include "game/records/bestiaryrecords.h"
#include "game/records/cyclopediarecords.h"
#include "game/base/gameenums.h"
#include "game/session/gameprotocol.h"
#include "game/records/highscorerecords.h"
#include "game/records/inspectionrecords.h"
#include "game/creatures/localplayerenums.h"
#include "game/records/messagemode.h"
#include "game/base/position.h"
#include "game/records/windowrecords.h"

#include "game/records/questrecords.h"

#include <boost/system/error_code.hpp>
#include <boost/unordered/unordered_flat_map.hpp>

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

class Item;
using ItemPtr = std::shared_ptr<Item>;
// Items a trader may buy from the player, with the amount of each.
using PlayerGoods = std::vector<std::tuple<ItemPtr, uint16_t>>;

// The game session: the session's state and protocol, versions and
// features, ping and connection watch, the local player, its targets, open
// containers and VIP list. The protocol calls the process operations when
// server messages arrive; every change scripts care about is raised as a
// hook on g_game. Processing thread only.
class Game
{
public:
    static constexpr int FeatureCount = 138;
    // A ping left unanswered this long is given up.
    static constexpr int64_t PingTimeoutMicros = 5'000'000;
    // A connection silent for longer than this is failing.
    static constexpr int64_t ConnectionSilenceMillis = 4999;
    // The longest path one auto-walk message carries.
    static constexpr size_t MaxAutoWalkSteps = 127;

    // The coefficients of the server's step-speed law.
    struct SpeedFormula
    {
        double a{ 0 };
        double b{ 0 };
        double c{ 0 };
    };

    struct UnjustifiedPoints
    {
        uint8_t killsDay{ 0 };
        uint8_t killsDayRemaining{ 0 };
        uint8_t killsWeek{ 0 };
        uint8_t killsWeekRemaining{ 0 };
        uint8_t killsMonth{ 0 };
        uint8_t killsMonthRemaining{ 0 };
        uint8_t skullTime{ 0 };
        bool operator==(const UnjustifiedPoints&) const = default;
    };

    struct Vip
    {
        std::string name;
        uint32_t status{ 0 };
        std::string description;
        int iconId{ 0 };
        bool notifyLogin{ false };
        std::vector<uint8_t> groups;
    };

    struct Channel
    {
        uint16_t id{ 0 };
        std::string name;
    };

    void init() { resetSessionState(); }
    void terminate();

    // Session: throws stdext::exception while a session exists or without a
    // protocol version; nothing changes then.
    void loginWorld(const std::string& account, const std::string& password, const std::string& worldName,
                    const std::string& worldHost, int worldPort, const std::string& characterName,
                    const std::string& authenticatorToken, const std::string& sessionKey, const std::string& recordFile = {});
    void playRecord(const std::string& file);
    void cancelLogin();
    void forceLogout();
    void safeLogout();
    void resetSessionState();

    bool isOnline() const { return m_protocolGame && m_online; }
    bool isLogging() const { return m_protocolGame && !m_online; }
    bool isDead() const { return isOnline() && m_dead; }
    bool isConnectionOk() const;
    // The gate of every player action.
    bool canAct() const;
    void setOnline(bool online) { m_online = online; }
    void setDead(bool dead) { m_dead = dead; }
    const GameProtocolPtr& getProtocolGame() const { return m_protocolGame; }
    void setProtocolGame(const GameProtocolPtr& protocol) { m_protocolGame = protocol; }

    // Session events from the protocol.
    void processLogin();
    void processPendingGame();
    void processGameStart();
    void processEnterGame();
    void processPing();
    void processPingBack();
    void processDeath(uint8_t deathType, uint8_t penalty);
    void processGameEnd();
    void processConnectionError(const boost::system::error_code& error);

    uint16_t getProtocolVersion() const { return m_protocolVersion; }
    // Throws stdext::exception while online or for a version it cannot speak.
    void setProtocolVersion(uint16_t version);
    uint16_t getClientVersion() const { return m_clientVersion; }
    // Clears every feature.
    void setClientVersion(uint16_t version);

    // Throws std::out_of_range above the last feature.
    // Asked for each thing of a message: kept inline.
    bool getFeature(uint8_t feature) const
    {
        if (feature >= FeatureCount)
            checkFeature(feature);
        return m_features[feature];
    }
    void setFeature(uint8_t feature, bool enabled);
    // Every feature at once, for a reader that tests many on each thing.
    const std::bitset<FeatureCount>& getFeatures() const { return m_features; }
    void enableFeature(uint8_t feature) { setFeature(feature, true); }
    void disableFeature(uint8_t feature) { setFeature(feature, false); }
    bool isUsingProtobuf() const;

    // The id the login message carries: the forced one, else this client's on the reported system.
    uint16_t getOs() const;
    // This client's id on a system of that name ("windows", "mac", anything else).
    static uint16_t osIdOf(const std::string& osName);
    void setCustomOs(uint16_t os) { m_customOs = os; }

    void ping();
    int64_t getPing() const { return m_ping; }
    void setPingDelay(int delay) { m_pingDelay = static_cast<uint16_t>(delay); }
    uint32_t getRecivedPacketsCount() const;
    uint32_t getRecivedPacketsSize() const;

    const std::string& getCharacterName() const { return m_characterName; }
    const std::string& getWorldName() const { return m_worldName; }
    uint16_t getServerBeat() const { return m_serverBeat; }
    void setServerBeat(uint16_t beat) { m_serverBeat = beat; }
    bool canReportBugs() const { return m_canReportBugs; }
    void setCanReportBugs(bool can) { m_canReportBugs = can; }
    bool canExivaOptions() const { return m_canExivaOptions; }
    void setExivaOptions(bool can) { m_canExivaOptions = can; }
    const SpeedFormula& getSpeedFormula() const { return m_speedFormula; }
    void setSpeedFormula(const SpeedFormula& formula) { m_speedFormula = formula; }
    bool hasSpeedFormula() const { return m_speedFormula.a != 0 && m_speedFormula.b != 0 && m_speedFormula.c != 0; }
    const std::vector<uint8_t>& getGMActions() const { return m_gmActions; }
    bool isGM() const { return !m_gmActions.empty(); }
    const UnjustifiedPoints& getUnjustifiedPoints() const { return m_unjustifiedPoints; }
    uint8_t getOpenPvpSituations() const { return m_openPvpSituations; }
    uint8_t getWalkMaxSteps() const { return m_walkMaxSteps; }
    void setWalkMaxSteps(uint8_t steps) { m_walkMaxSteps = steps; }
    Kvc::FightModes getFightMode() const { return m_fightMode; }
    Kvc::ChaseModes getChaseMode() const { return m_chaseMode; }
    Kvc::PVPModes getPVPMode() const { return m_pvpMode; }
    bool isSafeFight() const { return m_safeFight; }
    uint32_t getActionSequence() const { return m_actionSequence; }

    const LocalPlayerPtr& getLocalPlayer() const { return m_localPlayer; }
    void setLocalPlayer(const LocalPlayerPtr& player) { m_localPlayer = player; }
    const CreaturePtr& getAttackingCreature() const { return m_attackingCreature; }
    // Raise onAttackingCreatureChange / onFollowingCreatureChange (new, old) on a change.
    void setAttackingCreature(const CreaturePtr& creature);
    const CreaturePtr& getFollowingCreature() const { return m_followingCreature; }
    void setFollowingCreature(const CreaturePtr& creature);
    // A target that is still on the map.
    bool isAttacking() const;
    bool isFollowing() const;

    ContainerPtr getContainer(int id) const;
    void setContainer(int id, const ContainerPtr& container);
    void removeContainer(int id) { m_containers.erase(id); }
    const boost::unordered_flat_map<int, ContainerPtr>& getContainers() const { return m_containers; }
    const boost::unordered_flat_map<uint32_t, Vip>& getVips() const { return m_vips; }

    bool isTileThingLuaCallback() const { return m_tileThingLuaCallback; }
    void setTileThingLuaCallback(bool enabled) { m_tileThingLuaCallback = enabled; }

    // Capitals after the start and every space when the server sends names in lower case.
    std::string formatCreatureName(const std::string& name) const;

    // Server events that only reach the scripts.
    void processUpdateNeeded(const std::string& signature);
    void processLoginError(const std::string& error);
    void processLoginAdvice(const std::string& message);
    void processLoginWait(const std::string& message, uint8_t seconds);
    void processSessionEnd(uint8_t reason);
    void processTutorialHint(uint8_t hintId);
    void processRuleViolationLock();
    void processRuleViolationChannel(uint16_t channelId);
    void processRuleViolationRemove(const std::string& reporter);
    void processRuleViolationCancel(const std::string& reporter);
    void processCloseNpcTrade();
    void processCloseTrade();
    void processPlayerHelpers(uint16_t helpers);
    void processTextMessage(Kvc::MessageMode mode, const std::string& text);
    void processTalk(const std::string& name, uint16_t level, Kvc::MessageMode mode, const std::string& text,
                     uint16_t channelId, const Position& position);
    void processOpenChannel(uint16_t channelId, const std::string& name);
    void processOpenPrivateChannel(const std::string& name);
    void processOpenOwnPrivateChannel(uint16_t channelId, const std::string& name);
    void processCloseChannel(uint16_t channelId);
    void processChannelList(const std::vector<Channel>& channels);
    void processAddAutomapFlag(const Position& position, uint8_t icon, const std::string& description);
    void processRemoveAutomapFlag(const Position& position, uint8_t icon, const std::string& description);
    void processEditText(uint32_t windowId, uint16_t itemId, uint16_t maxLength, const std::string& text,
                         const std::string& writer, const std::string& date);
    void processEditList(uint32_t windowId, uint8_t doorId, const std::string& text);
    void processInspectionState(uint32_t creatureId, uint8_t state);
    void processCyclopediaCharacterInspection(const CharacterInspectionData& data);
    // The bestiary and charm pages (gamebestiary.cpp).
    void processBestiaryRaces(const std::vector<BestiaryClass>& classes);
    void processBestiaryOverview(const std::string& className, const std::vector<BestiaryOverviewMonster>& monsters,
                                 uint16_t extra);
    void processBestiaryMonsterData(const BestiaryMonsterData& data);
    void processBestiaryCharmsData(const BestiaryCharmsData& data);
    // The cyclopedia's character pages and the inspection window (gamecyclopedia.cpp).
    void processCyclopediaCharacterGeneralStats(const CyclopediaCharacterGeneralStats& stats,
                                                const std::vector<CyclopediaSkillValues>& skills,
                                                const std::vector<std::tuple<uint8_t, uint16_t>>& combats);
    void processCyclopediaCharacterCombatStats(const CyclopediaCharacterCombatStats& stats, double mitigation,
                                               const std::vector<CyclopediaSkillValues>& additionalSkills,
                                               const std::vector<CyclopediaSkillValues>& forgeSkills,
                                               const std::vector<uint16_t>& values,
                                               const std::vector<std::tuple<uint8_t, uint16_t>>& listA,
                                               const std::vector<std::tuple<uint16_t, uint16_t>>& listB);
    void processCyclopediaCharacterOffenceStats(const CyclopediaCharacterOffenceStats& stats);
    void processCyclopediaCharacterDefenceStats(const CyclopediaCharacterDefenceStats& stats);
    void processCyclopediaCharacterMiscStats(const CyclopediaCharacterMiscStats& stats);
    void processCyclopediaCharacterRecentDeaths(const std::vector<CyclopediaCharacterRecentDeath>& deaths);
    void processCyclopediaCharacterRecentPvpKills(const std::vector<CyclopediaCharacterRecentPvpKill>& kills);
    void processCyclopediaCharacterItemSummary(const CyclopediaCharacterItemSummary& summary);
    void processCyclopediaCharacterAppearances(const CyclopediaCharacterColors& colors,
                                               const std::vector<CyclopediaCharacterOutfit>& outfits,
                                               const std::vector<CyclopediaCharacterMount>& mounts,
                                               const std::vector<CyclopediaCharacterFamiliar>& familiars);
    void processCyclopediaCharacterBadges(uint8_t first, uint8_t second, uint8_t third, const std::string& text,
                                          const std::vector<CyclopediaBadge>& badges);
    void processItemDetail(const ItemDetailData& data);

    // The quest log, the bosstiary and the highscores (gamequests.cpp).
    void processQuestLog(const std::vector<QuestEntry>& quests);
    void processQuestLine(uint16_t questId, const std::vector<QuestMission>& missions);
    void processBosstiaryInfo(const std::vector<BosstiaryEntry>& bosses);
    void processBosstiarySlots(const BosstiarySlots& slots);
    void processHighscores(const std::string& serverName, const std::string& world, uint8_t worldType, uint8_t battlEye,
                           const std::vector<HighscoreVocation>& vocations, const std::vector<HighscoreCategory>& categories,
                           uint16_t page, uint16_t totalPages, const std::vector<HighscoreEntry>& entries, uint32_t timestamp);

    // Server events that change the model first.
    void processPlayerModes(Kvc::FightModes fightMode, Kvc::ChaseModes chaseMode, bool safeFight, Kvc::PVPModes pvpMode);
    void processOpenPvpSituationsChange(uint8_t count);
    void processUnjustifiedStats(const UnjustifiedPoints& points);
    void processGMActions(const std::vector<uint8_t>& actions);
    void processInventoryChange(Kvc::InventorySlot slot, const ItemPtr& item);
    void processOpenContainer(uint8_t id, const ItemPtr& containerItem, const std::string& name, uint8_t capacity, bool hasParent,
                              const std::vector<ItemPtr>& items, bool unlocked, bool hasPages, uint16_t size, uint16_t firstIndex);
    void processCloseContainer(uint8_t id);
    void processContainerAddItem(uint8_t id, const ItemPtr& item, uint16_t slot);
    void processContainerUpdateItem(uint8_t id, uint16_t slot, const ItemPtr& item);
    void processContainerRemoveItem(uint8_t id, uint16_t slot, const ItemPtr& lastItem);
    void processVipAdd(uint32_t id, const std::string& name, uint32_t status, const std::string& description, int iconId,
                       bool notifyLogin, const std::vector<uint8_t>& groups);
    void processVipStateChange(uint32_t id, uint32_t status);
    // The player's money and the goods a trader is offered.
    void processPlayerGoods(uint64_t money, const PlayerGoods& goods);

    // Trades, modal dialogs and the outfit window (gamewindows.cpp).
    void processOpenNpcTrade(const std::vector<NpcTradeEntry>& items);
    void processOwnTrade(const std::string& traderName, const std::vector<ItemPtr>& items);
    void processCounterTrade(const std::string& traderName, const std::vector<ItemPtr>& items);
    void processModalDialog(uint32_t id, const std::string& title, const std::string& message,
                            const std::vector<ModalDialogOption>& buttons, uint8_t enterButton, uint8_t escapeButton,
                            const std::vector<ModalDialogOption>& choices, bool priority);
    void processOpenOutfitWindow(const Outfit& current, const OutfitChoices& choices);

    // A VIP group: id, name and whether the player may edit it.
    using VipGroup = std::tuple<uint8_t, std::string, bool>;
    void processVipGroupChange(const std::vector<VipGroup>& groups, uint8_t groupsLeft);

    // Player actions. Each passes the action gate (canAct) first unless said
    // otherwise, does nothing for a nil object, and sends one client message.

    // Walking, turning, looking, moving, using.
    bool walk(Kvc::Direction direction);
    void forceWalk(Kvc::Direction direction);
    void turn(Kvc::Direction direction);
    void stop();
    void autoWalk(const std::vector<Kvc::Direction>& directions, const Position& startPosition);
    void look(const ThingPtr& thing, bool fromBattleList);
    void move(const ThingPtr& thing, const Position& destination, int count);
    void moveToParentContainer(const ThingPtr& thing, int count);
    void rotate(const ThingPtr& thing);
    void wrap(const ThingPtr& thing);
    void use(const ThingPtr& thing);
    void useWith(const ItemPtr& item, const ThingPtr& target);
    void useInventoryItem(uint16_t itemId);
    void useInventoryItemWith(uint16_t itemId, const ThingPtr& target);
    // The container id used, -1 when nothing was sent.
    int open(const ItemPtr& item, const ContainerPtr& previousContainer);
    // No gate; a subtype of -1 matches any.
    ItemPtr findItemInContainers(uint32_t itemId, int subType, uint8_t tier) const;
    // The local player's inventory first, then the open containers.
    ItemPtr findItem(uint16_t itemId, int subType) const;
    // The smallest id with no open container.
    int firstFreeContainerId() const;
    void sendTyping(bool typing);

    // Attacking, following, fight modes (gamecombat.cpp).
    void attack(CreaturePtr creature);
    void follow(CreaturePtr creature);
    void cancelAttack() { requestTarget(nullptr, true); }
    void cancelFollow() { requestTarget(nullptr, false); }
    void cancelAttackAndFollow();
    void processClearTarget(uint32_t sequence);
    void processWalkCancel(Kvc::Direction direction);
    void setFightMode(Kvc::FightModes mode);
    void setChaseMode(Kvc::ChaseModes mode);
    void setSafeFight(bool on);
    void setPVPMode(Kvc::PVPModes mode);

    // Talking and the VIP list (gametalk.cpp).
    void talk(const std::string& text);
    void talkChannel(Kvc::MessageMode mode, uint16_t channelId, const std::string& text);
    void talkPrivate(Kvc::MessageMode mode, const std::string& receiver, const std::string& text);
    void removeVip(uint32_t playerId);
    void editVip(uint32_t playerId, const std::string& description, uint32_t iconId, bool notifyLogin,
                 const std::vector<uint8_t>& groupIds);

    // Items, trade, market and the task board (gamerequests.cpp).
    void inspectNpcTrade(const ItemPtr& item);
    void buyItem(const ItemPtr& item, int amount, bool ignoreCapacity, bool buyWithBackpack);
    void sellItem(const ItemPtr& item, int amount, bool ignoreEquipped);
    void requestItemInfo(const ItemPtr& item, uint8_t index);
    void requestTrade(const ItemPtr& item, const CreaturePtr& creature);
    void equipItem(const ItemPtr& item);
    void equipItemId(uint16_t itemId, uint8_t tier);
    void sendQuickLoot(uint8_t variant, const ItemPtr& item);
    void leaveMarket();
    void bountyTaskAction(uint8_t type, uint32_t value);
    void weeklyTaskAction(uint8_t type, uint32_t value);
    void taskHuntingShopRequest();
    void taskHuntingShopPurchase(uint32_t value);
    void bountyTalismanUpgrade(uint8_t pathIndex);
    void bountyPreferredAction(uint8_t type, uint32_t first, uint32_t second);

    // The requests that send their arguments unchanged (gamerequests.cpp).
    void openParent(const ContainerPtr& container);
    void close(const ContainerPtr& container);
    void refreshContainer(const ContainerPtr& container);
    void openPrivateChannel(const std::string& name);
    void inviteToOwnChannel(const std::string& name);
    void excludeFromOwnChannel(const std::string& name);
    void addVip(const std::string& name);
    void soulsealFightAction(uint16_t value);
    void inspectCharacter(uint32_t playerId, uint8_t value);
    void sendExivaOptions(bool a, bool b, bool c, bool d, bool e, bool f, const std::vector<std::string>& g,
                          const std::vector<std::string>& h, const std::vector<std::string>& i, const std::vector<std::string>& j);
    void selectImbuementItem(uint16_t itemId, const Position& position, uint8_t stackPos);
    void selectImbuementScroll();
    void sendPartyAnalyzerAction(uint8_t action);
    // Sent whenever a protocol exists, online or not.
    void debugReport(const std::string& a, const std::string& b, const std::string& c, const std::string& d);
    // Sends through the protocol's member when the gate holds.
    template<typename... Params, typename... Args>
    void request(void (GameProtocol::*send)(Params...), Args&&... args);

private:
    // The sequence number of an attack or follow request for the creature.
    uint32_t nextActionSequence(const CreaturePtr& creature);
    // An attack or, with attacking false, a follow request.
    void requestTarget(CreaturePtr creature, bool attacking);
    template<typename T>
    void changeFightMode(T& field, T value, const char* hook);
    void sendTaskBoardAction(uint8_t action, uint32_t first = 0, uint32_t second = 0);

    static void checkFeature(uint8_t feature);
    // False for the current version; throws for one that may not replace it.
    bool acceptVersion(uint16_t current, uint16_t version, std::string_view kind) const;
    void checkLoginAllowed() const;
    void createSessionProtocol();
    void dropProtocol();
    void startSessionEvents();
    void checkConnection();

    LocalPlayerPtr m_localPlayer;
    CreaturePtr m_attackingCreature;
    CreaturePtr m_followingCreature;
    GameProtocolPtr m_protocolGame;
    Kvc::FightModes m_fightMode{ Kvc::FightBalanced };
    Kvc::ChaseModes m_chaseMode{ Kvc::ChaseOpponent };
    Kvc::PVPModes m_pvpMode{ Kvc::PVPWhiteDove };
    uint16_t m_customOs{ 0 };
    UnjustifiedPoints m_unjustifiedPoints;
    ScheduledEventPtr m_pingCycleEvent;
    ScheduledEventPtr m_connectionCheckEvent;
    bool m_tileThingLuaCallback{ false };
    bool m_online{ false };
    bool m_dead{ false };
    bool m_connectionFailureReported{ false };
    // The server said why the login ends (a login error, the wait queue, an
    // update needed): its close is then no error of its own.
    bool m_loginEndReported{ false };
    bool m_safeFight{ true };
    bool m_canReportBugs{ false };
    bool m_canExivaOptions{ false };
    uint8_t m_walkMaxSteps{ 1 };
    uint8_t m_openPvpSituations{ 0 };
    uint16_t m_serverBeat{ 50 };
    uint16_t m_pingDelay{ 1000 };
    uint16_t m_protocolVersion{ 0 };
    uint16_t m_clientVersion{ 0 };
    uint32_t m_pingsSent{ 0 };
    uint32_t m_pingsAnswered{ 0 };
    uint32_t m_actionSequence{ 0 };
    std::string m_characterName;
    std::string m_worldName;
    std::vector<uint8_t> m_gmActions;
    SpeedFormula m_speedFormula;
    std::bitset<FeatureCount> m_features;
    boost::unordered_flat_map<int, ContainerPtr> m_containers;
    boost::unordered_flat_map<uint32_t, Vip> m_vips;
    int64_t m_pingStartMicros{ 0 };
    int64_t m_ping{ -1 };
};

extern Game g_game;

template<typename... Params, typename... Args>
void Game::request(void (GameProtocol::*send)(Params...), Args&&... args)
{
    if (canAct())
        (m_protocolGame.get()->*send)(std::forward<Args>(args)...);
}
