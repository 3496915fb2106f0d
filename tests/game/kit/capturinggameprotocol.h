#pragma once

#include "game/session/gameprotocol.h"
#include "game/base/outfit.h"

#include <fmt/format.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace qentest {

// A game protocol that records each call as one line ("sendPing",
// "sendChangeFightModes 2 1 1 0"), connected or not as the test says, and
// silent for as long as the test says.
class CapturingGameProtocol : public GameProtocol
{
public:
    void login(const std::string& account, const std::string& password, const std::string& host, uint16_t port,
               const std::string& characterName, const std::string& authenticatorToken, const std::string& sessionKey) override;
    // "attachRecorder" and "playRecord"; the last ones are kept.
    void attachRecorder(const PacketRecorderPtr& recorder) override;
    void playRecord(const std::shared_ptr<PacketPlayer>& player) override;
    void disconnect() override;
    bool isConnected() const override { return m_connected; }
    int64_t getElapsedTicksSinceLastRead() const override { return m_silentMillis; }
    uint32_t getReceivedPacketsCount() const override { return m_receivedPackets; }
    uint32_t getReceivedPacketsSize() const override { return m_receivedBytes; }

    void sendEnterGame() override { record("sendEnterGame"); }
    void sendLeaveGame() override { record("sendLeaveGame"); }
    void sendPing() override { record("sendPing"); }
    void sendPingBack() override { record("sendPingBack"); }
    void sendChangeFightModes(uint8_t fightMode, uint8_t chaseMode, bool safeFight, uint8_t pvpMode) override;

    void sendWalkNorth() override { record("sendWalkNorth"); }
    void sendWalkEast() override { record("sendWalkEast"); }
    void sendWalkSouth() override { record("sendWalkSouth"); }
    void sendWalkWest() override { record("sendWalkWest"); }
    void sendWalkNorthEast() override { record("sendWalkNorthEast"); }
    void sendWalkSouthEast() override { record("sendWalkSouthEast"); }
    void sendWalkSouthWest() override { record("sendWalkSouthWest"); }
    void sendWalkNorthWest() override { record("sendWalkNorthWest"); }
    void sendTurnNorth() override { record("sendTurnNorth"); }
    void sendTurnEast() override { record("sendTurnEast"); }
    void sendTurnSouth() override { record("sendTurnSouth"); }
    void sendTurnWest() override { record("sendTurnWest"); }
    void sendStop() override { record("sendStop"); }
    void sendAutoWalk(const std::vector<Kvc::Direction>& path) override { record(call("sendAutoWalk", path)); }
    void sendLook(const Position& position, uint16_t thingId, uint8_t stackPos) override { record(call("sendLook", position, thingId, stackPos)); }
    void sendLookCreature(uint32_t creatureId) override { record(call("sendLookCreature", creatureId)); }
    void sendMove(const Position& from, uint16_t thingId, uint8_t stackPos, const Position& to, uint16_t count) override { record(call("sendMove", from, thingId, stackPos, to, count)); }
    void sendRotateItem(const Position& position, uint16_t thingId, uint8_t stackPos) override { record(call("sendRotateItem", position, thingId, stackPos)); }
    void sendWrapItem(const Position& position, uint16_t thingId, uint8_t stackPos) override { record(call("sendWrapItem", position, thingId, stackPos)); }
    void sendUseItem(const Position& position, uint16_t itemId, uint8_t stackPos, uint8_t index) override { record(call("sendUseItem", position, itemId, stackPos, index)); }
    void sendUseItemWith(const Position& from, uint16_t itemId, uint8_t fromStackPos, const Position& to, uint16_t toThingId, uint8_t toStackPos) override { record(call("sendUseItemWith", from, itemId, fromStackPos, to, toThingId, toStackPos)); }
    void sendUseOnCreature(const Position& from, uint16_t itemId, uint8_t fromStackPos, uint32_t creatureId) override { record(call("sendUseOnCreature", from, itemId, fromStackPos, creatureId)); }
    void sendTyping(bool typing) override { record(call("sendTyping", typing)); }
    void sendAttack(uint32_t creatureId, uint32_t sequence) override { record(call("sendAttack", creatureId, sequence)); }
    void sendFollow(uint32_t creatureId, uint32_t sequence) override { record(call("sendFollow", creatureId, sequence)); }
    void sendCancelAttackAndFollow() override { record("sendCancelAttackAndFollow"); }
    void sendTalk(Kvc::MessageMode mode, uint16_t channelId, const std::string& receiver, const std::string& text) override { record(call("sendTalk", mode, channelId, receiver, text)); }
    void sendUpContainer(uint8_t containerId) override { record(call("sendUpContainer", containerId)); }
    void sendCloseContainer(uint8_t containerId) override { record(call("sendCloseContainer", containerId)); }
    void sendRefreshContainer(uint8_t containerId) override { record(call("sendRefreshContainer", containerId)); }
    void sendSeekInContainer(uint8_t containerId, uint16_t index) override { record(call("sendSeekInContainer", containerId, index)); }
    void sendOpenPrivateChannel(const std::string& name) override { record(call("sendOpenPrivateChannel", name)); }
    void sendRequestChannels() override { record("sendRequestChannels"); }
    void sendJoinChannel(uint16_t channelId) override { record(call("sendJoinChannel", channelId)); }
    void sendLeaveChannel(uint16_t channelId) override { record(call("sendLeaveChannel", channelId)); }
    void sendCloseNpcChannel() override { record("sendCloseNpcChannel"); }
    void sendOpenOwnChannel() override { record("sendOpenOwnChannel"); }
    void sendInviteToOwnChannel(const std::string& name) override { record(call("sendInviteToOwnChannel", name)); }
    void sendExcludeFromOwnChannel(const std::string& name) override { record(call("sendExcludeFromOwnChannel", name)); }
    void sendInviteToParty(uint32_t creatureId) override { record(call("sendInviteToParty", creatureId)); }
    void sendJoinParty(uint32_t creatureId) override { record(call("sendJoinParty", creatureId)); }
    void sendRevokeInvitation(uint32_t creatureId) override { record(call("sendRevokeInvitation", creatureId)); }
    void sendPassLeadership(uint32_t creatureId) override { record(call("sendPassLeadership", creatureId)); }
    void sendLeaveParty() override { record("sendLeaveParty"); }
    void sendShareExperience(bool active) override { record(call("sendShareExperience", active)); }
    void sendRequestOutfit() override { record("sendRequestOutfit"); }
    void sendChangeOutfit(const Outfit& outfit) override { record(call("sendChangeOutfit", outfit)); }
    void sendMountStatus(bool mount) override { record(call("sendMountStatus", mount)); }
    void sendAddVip(const std::string& name) override { record(call("sendAddVip", name)); }
    void sendRemoveVip(uint32_t playerId) override { record(call("sendRemoveVip", playerId)); }
    void sendEditVip(uint32_t playerId, const std::string& description, uint32_t iconId, bool notifyLogin, const Bytes& groupIds) override { record(call("sendEditVip", playerId, description, iconId, notifyLogin, groupIds)); }
    void sendEditVipGroups(Kvc::GroupsEditInfoType_t type, uint8_t groupId, const std::string& name) override { record(call("sendEditVipGroups", type, groupId, name)); }
    void sendInspectNpcTrade(uint16_t itemId, uint16_t count) override { record(call("sendInspectNpcTrade", itemId, count)); }
    void sendBuyItem(uint16_t itemId, uint8_t subType, uint16_t amount, bool ignoreCapacity, bool buyWithBackpack) override { record(call("sendBuyItem", itemId, subType, amount, ignoreCapacity, buyWithBackpack)); }
    void sendSellItem(uint16_t itemId, uint8_t subType, uint16_t amount, bool ignoreEquipped) override { record(call("sendSellItem", itemId, subType, amount, ignoreEquipped)); }
    void sendCloseNpcTrade() override { record("sendCloseNpcTrade"); }
    void sendRequestTrade(const Position& position, uint16_t itemId, uint8_t stackPos, uint32_t creatureId) override { record(call("sendRequestTrade", position, itemId, stackPos, creatureId)); }
    void sendInspectTrade(bool counterOffer, uint8_t index) override { record(call("sendInspectTrade", counterOffer, index)); }
    void sendAcceptTrade() override { record("sendAcceptTrade"); }
    void sendRejectTrade() override { record("sendRejectTrade"); }
    void sendRequestItemInfo(uint16_t itemId, uint8_t subType, uint8_t index) override { record(call("sendRequestItemInfo", itemId, subType, index)); }
    void sendEquipItemWithTier(uint16_t itemId, uint8_t tier) override { record(call("sendEquipItemWithTier", itemId, tier)); }
    void sendEquipItemWithCountOrSubType(uint16_t itemId, uint16_t countOrSubType) override { record(call("sendEquipItemWithCountOrSubType", itemId, countOrSubType)); }
    void sendQuickLoot(uint8_t variant, const Position& position, uint16_t itemId, uint8_t stackPos) override { record(call("sendQuickLoot", variant, position, itemId, stackPos)); }
    void sendLootContainer(uint8_t action, uint8_t category, const Position& position, uint16_t itemId, uint8_t stackPos, bool useMainAsFallback) override { record(call("sendLootContainer", action, category, position, itemId, stackPos, useMainAsFallback)); }
    void sendQuickLootBlackWhitelist(uint8_t filter, uint16_t size, const Ids& itemIds) override { record(call("sendQuickLootBlackWhitelist", filter, size, itemIds)); }
    void sendStashWithdraw(uint16_t itemId, uint32_t count, uint8_t stackPos) override { record(call("sendStashWithdraw", itemId, count, stackPos)); }
    void sendStashStowItem(const Position& position, uint16_t itemId, uint32_t count, uint8_t stackPos, uint8_t action) override { record(call("sendStashStowItem", position, itemId, count, stackPos, action)); }
    void sendOpenRuleViolation(const std::string& reporter) override { record(call("sendOpenRuleViolation", reporter)); }
    void sendCloseRuleViolation(const std::string& reporter) override { record(call("sendCloseRuleViolation", reporter)); }
    void sendCancelRuleViolation() override { record("sendCancelRuleViolation"); }
    void sendBugReport(const std::string& comment) override { record(call("sendBugReport", comment)); }
    void sendRuleViolation(const std::string& target, uint8_t reason, uint8_t action, const std::string& comment, const std::string& statement, uint16_t statementId, bool ipBanishment) override { record(call("sendRuleViolation", target, reason, action, comment, statement, statementId, ipBanishment)); }
    void sendDebugReport(const std::string& a, const std::string& b, const std::string& c, const std::string& d) override { record(call("sendDebugReport", a, b, c, d)); }
    void sendEditText(uint32_t windowId, const std::string& text) override { record(call("sendEditText", windowId, text)); }
    void sendEditList(uint32_t windowId, uint8_t doorId, const std::string& text) override { record(call("sendEditList", windowId, doorId, text)); }
    void sendRequestQuestLog() override { record("sendRequestQuestLog"); }
    void sendRequestQuestLine(uint16_t questId) override { record(call("sendRequestQuestLine", questId)); }
    void sendRequestTrackerQuestLog(const Ids& missionIds, bool a, bool b, uint8_t c) override { record(call("sendRequestTrackerQuestLog", missionIds, a, b, c)); }
    void sendChangeMapAwareRange(uint8_t xRange, uint8_t yRange) override { record(call("sendChangeMapAwareRange", xRange, yRange)); }
    void sendAnswerModalDialog(uint32_t dialogId, uint8_t button, uint8_t choice) override { record(call("sendAnswerModalDialog", dialogId, button, choice)); }
    void sendBrowseField(const Position& position) override { record(call("sendBrowseField", position)); }
    void sendGmTeleport(const Position& position) override { record(call("sendGmTeleport", position)); }
    void sendInspectionNormalObject(const Position& position) override { record(call("sendInspectionNormalObject", position)); }
    void sendInspectionObject(Kvc::InspectObjectTypes type, uint16_t itemId, uint8_t count) override { record(call("sendInspectionObject", type, itemId, count)); }
    void sendInspectionCharacter(uint32_t playerId, uint8_t value) override { record(call("sendInspectionCharacter", playerId, value)); }
    void sendRequestCharacterInfo(uint32_t playerId, Kvc::CyclopediaCharacterInfoType_t type, uint16_t entriesPerPage, uint16_t page) override { record(call("sendRequestCharacterInfo", playerId, type, entriesPerPage, page)); }
    void sendRequestHighscore(uint8_t a, uint8_t b, uint32_t c, const std::string& d, uint8_t e, uint8_t f, uint16_t g, uint8_t h) override { record(call("sendRequestHighscore", a, b, c, d, e, f, g, h)); }
    void sendExivaOptions(bool a, bool b, bool c, bool d, bool e, bool f, const Strings& g, const Strings& h, const Strings& i, const Strings& j) override { record(call("sendExivaOptions", a, b, c, d, e, f, g, h, i, j)); }
    void sendBuyStoreOffer(uint32_t offerId, uint8_t action, const std::string& name, uint8_t type, const std::string& location) override { record(call("sendBuyStoreOffer", offerId, action, name, type, location)); }
    void sendRequestStoreSearch(const std::string& text, uint8_t sortOrder, uint8_t serviceType) override { record(call("sendRequestStoreSearch", text, sortOrder, serviceType)); }
    void sendRequestStoreOfferById(uint32_t offerId, uint8_t sortOrder, uint8_t serviceType) override { record(call("sendRequestStoreOfferById", offerId, sortOrder, serviceType)); }
    void sendRequestStorePremiumBoost() override { record("sendRequestStorePremiumBoost"); }
    void sendRequestUsefulThings(uint8_t offerId) override { record(call("sendRequestUsefulThings", offerId)); }
    void sendRequestStoreHome() override { record("sendRequestStoreHome"); }
    void sendRequestTransactionHistory(uint32_t page, uint32_t entriesPerPage) override { record(call("sendRequestTransactionHistory", page, entriesPerPage)); }
    void sendRequestStoreOffers(const std::string& category, const std::string& subCategory, uint8_t sortOrder, uint8_t serviceType) override { record(call("sendRequestStoreOffers", category, subCategory, sortOrder, serviceType)); }
    void sendOpenStore(uint8_t serviceType, const std::string& category) override { record(call("sendOpenStore", serviceType, category)); }
    void sendTransferCoins(const std::string& recipient, uint32_t amount) override { record(call("sendTransferCoins", recipient, amount)); }
    void sendOpenTransactionHistory(uint8_t entriesPerPage) override { record(call("sendOpenTransactionHistory", entriesPerPage)); }
    void sendMarketLeave() override { record("sendMarketLeave"); }
    void sendMarketBrowse(uint8_t browseId, uint16_t browseType, uint8_t tier) override { record(call("sendMarketBrowse", browseId, browseType, tier)); }
    void sendMarketCreate(uint8_t type, uint16_t itemId, uint8_t tier, uint16_t amount, uint64_t price, uint8_t anonymous) override { record(call("sendMarketCreate", type, itemId, tier, amount, price, anonymous)); }
    void sendMarketCancel(uint32_t timestamp, uint16_t counter) override { record(call("sendMarketCancel", timestamp, counter)); }
    void sendMarketAccept(uint32_t timestamp, uint16_t counter, uint16_t amount) override { record(call("sendMarketAccept", timestamp, counter, amount)); }
    void sendPreyAction(uint8_t slot, uint8_t action, uint16_t index) override { record(call("sendPreyAction", slot, action, index)); }
    void sendPreyRequest() override { record("sendPreyRequest"); }
    void sendOpenPortableForge() override { record("sendOpenPortableForge"); }
    void sendForgeRequest(Kvc::ForgeAction_t action, bool a, uint16_t b, uint8_t c, uint16_t d, bool e, bool f) override { record(call("sendForgeRequest", action, a, b, c, d, e, f)); }
    void sendForgeBrowseHistory(uint16_t page) override { record(call("sendForgeBrowseHistory", page)); }
    void sendApplyImbuement(uint8_t slot, uint32_t imbuementId, bool protectionCharm) override { record(call("sendApplyImbuement", slot, imbuementId, protectionCharm)); }
    void sendClearImbuement(uint8_t slot) override { record(call("sendClearImbuement", slot)); }
    void sendCloseImbuingWindow() override { record("sendCloseImbuingWindow"); }
    void sendImbuementDurations(bool open) override { record(call("sendImbuementDurations", open)); }
    void sendImbuementWindowAction(uint8_t action, uint16_t itemId, const Position& position, uint8_t stackPos) override { record(call("sendImbuementWindowAction", action, itemId, position, stackPos)); }
    void sendOpenWheel(uint32_t playerId) override { record(call("sendOpenWheel", playerId)); }
    void sendApplyWheelPoints(const Ids& points, uint16_t gem1, uint16_t gem2, uint16_t gem3, uint16_t gem4) override { record(call("sendApplyWheelPoints", points, gem1, gem2, gem3, gem4)); }
    void sendWheelGemAction(uint8_t action, uint16_t parameter, uint8_t position) override { record(call("sendWheelGemAction", action, parameter, position)); }
    void sendWeaponProficiencyAction(uint8_t action, uint16_t itemId) override { record(call("sendWeaponProficiencyAction", action, itemId)); }
    void sendWeaponProficiencyApply(uint16_t itemId, const Bytes& a, const Bytes& b) override { record(call("sendWeaponProficiencyApply", itemId, a, b)); }
    void sendRequestBless() override { record("sendRequestBless"); }
    void sendRequestBestiary() override { record("sendRequestBestiary"); }
    void sendRequestBestiaryOverview(const std::string& category, bool search, const Ids& raceIds) override { record(call("sendRequestBestiaryOverview", category, search, raceIds)); }
    void sendRequestBestiarySearch(uint16_t raceId) override { record(call("sendRequestBestiarySearch", raceId)); }
    void sendBuyCharmRune(uint8_t action, uint8_t charmId, uint16_t raceId) override { record(call("sendBuyCharmRune", action, charmId, raceId)); }
    void sendStatusTrackerBestiary(uint16_t raceId, bool status) override { record(call("sendStatusTrackerBestiary", raceId, status)); }
    void sendRequestBosstiaryInfo() override { record("sendRequestBosstiaryInfo"); }
    void sendRequestBossSlotInfo() override { record("sendRequestBossSlotInfo"); }
    void sendRequestBossSlotAction(uint8_t action, uint32_t raceId) override { record(call("sendRequestBossSlotAction", action, raceId)); }
    void sendCyclopediaHouseAuction(Kvc::CyclopediaHouseAuctionType_t type, uint32_t houseId, uint32_t timestamp, uint64_t bid, const std::string& name) override { record(call("sendCyclopediaHouseAuction", type, houseId, timestamp, bid, name)); }
    void sendOpenRewardWall() override { record("sendOpenRewardWall"); }
    void sendOpenRewardHistory() override { record("sendOpenRewardHistory"); }
    void sendGetRewardDaily(uint8_t bonusShrine, const std::map<uint16_t, uint8_t>& itemCounts) override { record(call("sendGetRewardDaily", bonusShrine, itemCounts)); }
    void sendStartOfflineTraining(uint8_t skill) override { record(call("sendStartOfflineTraining", skill)); }
    void sendTutorialChangeVocation(uint8_t vocation) override { record(call("sendTutorialChangeVocation", vocation)); }
    void sendPartyAnalyzerAction(uint8_t action, const std::vector<std::pair<uint16_t, uint64_t>>& prices) override { record(call("sendPartyAnalyzerAction", action, prices)); }
    void sendSoulSealsAction(uint16_t value) override { record(call("sendSoulSealsAction", value)); }
    void sendTaskBoardAction(uint8_t action, uint32_t first, uint32_t second) override { record(call("sendTaskBoardAction", action, first, second)); }

    void setConnected(bool connected) { m_connected = connected; }
    void setSilentMillis(int64_t millis) { m_silentMillis = millis; }
    void setReceived(uint32_t packets, uint32_t bytes)
    {
        m_receivedPackets = packets;
        m_receivedBytes = bytes;
    }

    const PacketRecorderPtr& recorder() const { return m_recorder; }
    const std::shared_ptr<PacketPlayer>& player() const { return m_player; }

    const std::vector<std::string>& calls() const { return m_calls; }
    // The calls so far, emptied.
    std::vector<std::string> takeCalls() { return std::exchange(m_calls, {}); }

    // Registers a factory that makes capturing protocols and keeps the last one.
    static void installFactory(std::shared_ptr<CapturingGameProtocol>* made);
    static void removeFactory();

    // "name a b": numbers in decimal, flags as 1 or 0, positions as x,y,z,
    // lists as [a,b], maps as {k:v,k:v}, outfits as outfit<type>.
    template<typename... Args>
    static std::string call(std::string_view name, const Args&... args)
    {
        std::string line(name);
        ((line += ' ', line += text(args)), ...);
        return line;
    }

protected:
    void record(std::string call) { m_calls.push_back(std::move(call)); }

private:
    static std::string text(const std::string& value) { return value; }
    static std::string text(bool value) { return value ? "1" : "0"; }
    static std::string text(const Position& value) { return fmt::format("{},{},{}", value.x, value.y, value.z); }
    static std::string text(const Outfit& value) { return fmt::format("outfit{}", value.getId()); }
    static std::string text(Kvc::MessageMode value) { return std::to_string(static_cast<int>(value)); }
    template<typename T>
        requires std::is_arithmetic_v<T> || std::is_enum_v<T>
    static std::string text(T value)
    {
        return std::to_string(static_cast<int64_t>(value));
    }
    static std::string text(uint64_t value) { return std::to_string(value); }
    template<typename K, typename V>
    static std::string text(const std::pair<K, V>& value)
    {
        return text(value.first) + ":" + text(value.second);
    }
    template<typename T>
    static std::string text(const std::vector<T>& values)
    {
        std::string joined;
        for (const T& value : values)
            joined += (joined.empty() ? "" : ",") + text(value);
        return "[" + joined + "]";
    }
    template<typename K, typename V>
    static std::string text(const std::map<K, V>& values)
    {
        std::string joined;
        for (const auto& entry : values)
            joined += (joined.empty() ? "" : ",") + text(entry);
        return "{" + joined + "}";
    }


private:
    std::vector<std::string> m_calls;
    PacketRecorderPtr m_recorder;
    std::shared_ptr<PacketPlayer> m_player;
    bool m_connected{ true };
    int64_t m_silentMillis{ 0 };
    uint32_t m_receivedPackets{ 0 };
    uint32_t m_receivedBytes{ 0 };
};

} // namespace qentest
