#pragma once

#include "game/base/declarations.h"
#include "game/base/direction.h"
#include "game/base/gameenums.h"
#include "game/records/messagemode.h"
#include "game/base/position.h"
#include "net/packetplayer.h"
#include "net/packetrecorder.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

class Outfit;

// What the game model calls of the game protocol of a session, which lives
// above it; the protocol library registers the factory that makes one.
class GameProtocol
{
public:
    virtual ~GameProtocol() = default;

    virtual void login(const std::string& account, const std::string& password, const std::string& host, uint16_t port,
                       const std::string& characterName, const std::string& authenticatorToken, const std::string& sessionKey) = 0;
    // Every message from now on goes into the record, the login block left out.
    virtual void attachRecorder(const PacketRecorderPtr& recorder) = 0;
    // Replays the player's messages instead of talking to a server.
    virtual void playRecord(const std::shared_ptr<PacketPlayer>& player) = 0;
    virtual void disconnect() = 0;
    virtual bool isConnected() const = 0;
    virtual int64_t getElapsedTicksSinceLastRead() const = 0;
    virtual uint32_t getReceivedPacketsCount() const = 0;
    virtual uint32_t getReceivedPacketsSize() const = 0;

    virtual void sendEnterGame() = 0;
    virtual void sendLeaveGame() = 0;
    virtual void sendPing() = 0;
    virtual void sendPingBack() = 0;
    virtual void sendChangeFightModes(uint8_t fightMode, uint8_t chaseMode, bool safeFight, uint8_t pvpMode) = 0;

    // The player's requests, one client message each. They do nothing here so
    // that a protocol only implements what it can send.
    using Strings = std::vector<std::string>;
    using Ids = std::vector<uint16_t>;
    using Bytes = std::vector<uint8_t>;

    // Walking, turning, looking, moving and using.
    virtual void sendWalkNorth() {}
    virtual void sendWalkEast() {}
    virtual void sendWalkSouth() {}
    virtual void sendWalkWest() {}
    virtual void sendWalkNorthEast() {}
    virtual void sendWalkSouthEast() {}
    virtual void sendWalkSouthWest() {}
    virtual void sendWalkNorthWest() {}
    virtual void sendTurnNorth() {}
    virtual void sendTurnEast() {}
    virtual void sendTurnSouth() {}
    virtual void sendTurnWest() {}
    virtual void sendStop() {}
    virtual void sendAutoWalk(const std::vector<Kvc::Direction>& /*path*/) {}
    virtual void sendLook(const Position& /*position*/, uint16_t /*thingId*/, uint8_t /*stackPos*/) {}
    virtual void sendLookCreature(uint32_t /*creatureId*/) {}
    virtual void sendMove(const Position& /*from*/, uint16_t /*thingId*/, uint8_t /*stackPos*/, const Position& /*to*/,
                          uint16_t /*count*/) {}
    virtual void sendRotateItem(const Position& /*position*/, uint16_t /*thingId*/, uint8_t /*stackPos*/) {}
    virtual void sendWrapItem(const Position& /*position*/, uint16_t /*thingId*/, uint8_t /*stackPos*/) {}
    virtual void sendUseItem(const Position& /*position*/, uint16_t /*itemId*/, uint8_t /*stackPos*/, uint8_t /*index*/) {}
    virtual void sendUseItemWith(const Position& /*from*/, uint16_t /*itemId*/, uint8_t /*fromStackPos*/, const Position& /*to*/,
                                 uint16_t /*toThingId*/, uint8_t /*toStackPos*/) {}
    virtual void sendUseOnCreature(const Position& /*from*/, uint16_t /*itemId*/, uint8_t /*fromStackPos*/, uint32_t /*creatureId*/) {}
    virtual void sendTyping(bool /*typing*/) {}

    // Attacking, following and talking.
    virtual void sendAttack(uint32_t /*creatureId*/, uint32_t /*sequence*/) {}
    virtual void sendFollow(uint32_t /*creatureId*/, uint32_t /*sequence*/) {}
    virtual void sendCancelAttackAndFollow() {}
    virtual void sendTalk(Kvc::MessageMode /*mode*/, uint16_t /*channelId*/, const std::string& /*receiver*/,
                          const std::string& /*text*/) {}

    // Containers, channels, party, outfit and VIP list.
    virtual void sendUpContainer(uint8_t /*containerId*/) {}
    virtual void sendCloseContainer(uint8_t /*containerId*/) {}
    virtual void sendRefreshContainer(uint8_t /*containerId*/) {}
    virtual void sendSeekInContainer(uint8_t /*containerId*/, uint16_t /*index*/) {}
    virtual void sendOpenPrivateChannel(const std::string& /*name*/) {}
    virtual void sendRequestChannels() {}
    virtual void sendJoinChannel(uint16_t /*channelId*/) {}
    virtual void sendLeaveChannel(uint16_t /*channelId*/) {}
    virtual void sendCloseNpcChannel() {}
    virtual void sendOpenOwnChannel() {}
    virtual void sendInviteToOwnChannel(const std::string& /*name*/) {}
    virtual void sendExcludeFromOwnChannel(const std::string& /*name*/) {}
    virtual void sendInviteToParty(uint32_t /*creatureId*/) {}
    virtual void sendJoinParty(uint32_t /*creatureId*/) {}
    virtual void sendRevokeInvitation(uint32_t /*creatureId*/) {}
    virtual void sendPassLeadership(uint32_t /*creatureId*/) {}
    virtual void sendLeaveParty() {}
    virtual void sendShareExperience(bool /*active*/) {}
    virtual void sendRequestOutfit() {}
    virtual void sendChangeOutfit(const Outfit& /*outfit*/) {}
    virtual void sendMountStatus(bool /*mount*/) {}
    virtual void sendAddVip(const std::string& /*name*/) {}
    virtual void sendRemoveVip(uint32_t /*playerId*/) {}
    virtual void sendEditVip(uint32_t /*playerId*/, const std::string& /*description*/, uint32_t /*iconId*/, bool /*notifyLogin*/,
                             const Bytes& /*groupIds*/) {}
    virtual void sendEditVipGroups(Kvc::GroupsEditInfoType_t /*type*/, uint8_t /*groupId*/, const std::string& /*name*/) {}

    // Trade, NPC trade and equipment.
    virtual void sendInspectNpcTrade(uint16_t /*itemId*/, uint16_t /*count*/) {}
    virtual void sendBuyItem(uint16_t /*itemId*/, uint8_t /*subType*/, uint16_t /*amount*/, bool /*ignoreCapacity*/,
                             bool /*buyWithBackpack*/) {}
    virtual void sendSellItem(uint16_t /*itemId*/, uint8_t /*subType*/, uint16_t /*amount*/, bool /*ignoreEquipped*/) {}
    virtual void sendCloseNpcTrade() {}
    virtual void sendRequestTrade(const Position& /*position*/, uint16_t /*itemId*/, uint8_t /*stackPos*/, uint32_t /*creatureId*/) {}
    virtual void sendInspectTrade(bool /*counterOffer*/, uint8_t /*index*/) {}
    virtual void sendAcceptTrade() {}
    virtual void sendRejectTrade() {}
    virtual void sendRequestItemInfo(uint16_t /*itemId*/, uint8_t /*subType*/, uint8_t /*index*/) {}
    virtual void sendEquipItemWithTier(uint16_t /*itemId*/, uint8_t /*tier*/) {}
    virtual void sendEquipItemWithCountOrSubType(uint16_t /*itemId*/, uint16_t /*countOrSubType*/) {}
    virtual void sendQuickLoot(uint8_t /*variant*/, const Position& /*position*/, uint16_t /*itemId*/, uint8_t /*stackPos*/) {}
    virtual void sendLootContainer(uint8_t /*action*/, uint8_t /*category*/, const Position& /*position*/, uint16_t /*itemId*/,
                                   uint8_t /*stackPos*/, bool /*useMainAsFallback*/) {}
    virtual void sendQuickLootBlackWhitelist(uint8_t /*filter*/, uint16_t /*size*/, const Ids& /*itemIds*/) {}
    virtual void sendStashWithdraw(uint16_t /*itemId*/, uint32_t /*count*/, uint8_t /*stackPos*/) {}
    virtual void sendStashStowItem(const Position& /*position*/, uint16_t /*itemId*/, uint32_t /*count*/, uint8_t /*stackPos*/,
                                   uint8_t /*action*/) {}

    // Rule violations, reports, texts and quests.
    virtual void sendOpenRuleViolation(const std::string& /*reporter*/) {}
    virtual void sendCloseRuleViolation(const std::string& /*reporter*/) {}
    virtual void sendCancelRuleViolation() {}
    virtual void sendBugReport(const std::string& /*comment*/) {}
    virtual void sendRuleViolation(const std::string& /*target*/, uint8_t /*reason*/, uint8_t /*action*/,
                                   const std::string& /*comment*/, const std::string& /*statement*/, uint16_t /*statementId*/,
                                   bool /*ipBanishment*/) {}
    virtual void sendDebugReport(const std::string& /*a*/, const std::string& /*b*/, const std::string& /*c*/,
                                 const std::string& /*d*/) {}
    virtual void sendEditText(uint32_t /*windowId*/, const std::string& /*text*/) {}
    virtual void sendEditList(uint32_t /*windowId*/, uint8_t /*doorId*/, const std::string& /*text*/) {}
    virtual void sendRequestQuestLog() {}
    virtual void sendRequestQuestLine(uint16_t /*questId*/) {}
    virtual void sendRequestTrackerQuestLog(const Ids& /*missionIds*/, bool /*a*/, bool /*b*/, uint8_t /*c*/) {}

    // Map, dialogs, inspection and the game master.
    virtual void sendChangeMapAwareRange(uint8_t /*xRange*/, uint8_t /*yRange*/) {}
    virtual void sendAnswerModalDialog(uint32_t /*dialogId*/, uint8_t /*button*/, uint8_t /*choice*/) {}
    virtual void sendBrowseField(const Position& /*position*/) {}
    virtual void sendGmTeleport(const Position& /*position*/) {}
    virtual void sendInspectionNormalObject(const Position& /*position*/) {}
    virtual void sendInspectionObject(Kvc::InspectObjectTypes /*type*/, uint16_t /*itemId*/, uint8_t /*count*/) {}
    virtual void sendInspectionCharacter(uint32_t /*playerId*/, uint8_t /*value*/) {}
    virtual void sendRequestCharacterInfo(uint32_t /*playerId*/, Kvc::CyclopediaCharacterInfoType_t /*type*/,
                                          uint16_t /*entriesPerPage*/, uint16_t /*page*/) {}
    virtual void sendRequestHighscore(uint8_t /*a*/, uint8_t /*b*/, uint32_t /*c*/, const std::string& /*d*/, uint8_t /*e*/,
                                      uint8_t /*f*/, uint16_t /*g*/, uint8_t /*h*/) {}
    virtual void sendExivaOptions(bool /*a*/, bool /*b*/, bool /*c*/, bool /*d*/, bool /*e*/, bool /*f*/, const Strings& /*g*/,
                                  const Strings& /*h*/, const Strings& /*i*/, const Strings& /*j*/) {}

    // Store, coins and market.
    virtual void sendBuyStoreOffer(uint32_t /*offerId*/, uint8_t /*action*/, const std::string& /*name*/, uint8_t /*type*/,
                                   const std::string& /*location*/) {}
    virtual void sendRequestStoreSearch(const std::string& /*text*/, uint8_t /*sortOrder*/, uint8_t /*serviceType*/) {}
    virtual void sendRequestStoreOfferById(uint32_t /*offerId*/, uint8_t /*sortOrder*/, uint8_t /*serviceType*/) {}
    virtual void sendRequestStorePremiumBoost() {}
    virtual void sendRequestUsefulThings(uint8_t /*offerId*/) {}
    virtual void sendRequestStoreHome() {}
    virtual void sendRequestTransactionHistory(uint32_t /*page*/, uint32_t /*entriesPerPage*/) {}
    virtual void sendRequestStoreOffers(const std::string& /*category*/, const std::string& /*subCategory*/, uint8_t /*sortOrder*/,
                                        uint8_t /*serviceType*/) {}
    virtual void sendOpenStore(uint8_t /*serviceType*/, const std::string& /*category*/) {}
    virtual void sendTransferCoins(const std::string& /*recipient*/, uint32_t /*amount*/) {}
    virtual void sendOpenTransactionHistory(uint8_t /*entriesPerPage*/) {}
    virtual void sendMarketLeave() {}
    virtual void sendMarketBrowse(uint8_t /*browseType*/, uint16_t /*itemId*/, uint8_t /*tier*/) {}
    virtual void sendMarketCreate(uint8_t /*type*/, uint16_t /*itemId*/, uint8_t /*tier*/, uint16_t /*amount*/, uint64_t /*price*/,
                                  uint8_t /*anonymous*/) {}
    virtual void sendMarketCancel(uint32_t /*timestamp*/, uint16_t /*counter*/) {}
    virtual void sendMarketAccept(uint32_t /*timestamp*/, uint16_t /*counter*/, uint16_t /*amount*/) {}

    // Prey, forge, imbuements and the wheel.
    virtual void sendPreyAction(uint8_t /*slot*/, uint8_t /*action*/, uint16_t /*index*/) {}
    virtual void sendPreyRequest() {}
    virtual void sendOpenPortableForge() {}
    virtual void sendForgeRequest(Kvc::ForgeAction_t /*action*/, bool /*a*/, uint16_t /*b*/, uint8_t /*c*/, uint16_t /*d*/,
                                  bool /*e*/, bool /*f*/) {}
    virtual void sendForgeBrowseHistory(uint16_t /*page*/) {}
    virtual void sendApplyImbuement(uint8_t /*slot*/, uint32_t /*imbuementId*/, bool /*protectionCharm*/) {}
    virtual void sendClearImbuement(uint8_t /*slot*/) {}
    virtual void sendCloseImbuingWindow() {}
    virtual void sendImbuementDurations(bool /*open*/) {}
    virtual void sendImbuementWindowAction(uint8_t /*action*/, uint16_t /*itemId*/, const Position& /*position*/,
                                           uint8_t /*stackPos*/) {}
    virtual void sendOpenWheel(uint32_t /*playerId*/) {}
    virtual void sendApplyWheelPoints(const Ids& /*points*/, uint16_t /*gem1*/, uint16_t /*gem2*/, uint16_t /*gem3*/,
                                      uint16_t /*gem4*/) {}
    virtual void sendWheelGemAction(uint8_t /*action*/, uint16_t /*parameter*/, uint8_t /*position*/) {}
    virtual void sendWeaponProficiencyAction(uint8_t /*action*/, uint16_t /*itemId*/) {}
    virtual void sendWeaponProficiencyApply(uint16_t /*itemId*/, const Bytes& /*a*/, const Bytes& /*b*/) {}

    // Bestiary, bosses, rewards, tasks and the rest.
    virtual void sendRequestBless() {}
    virtual void sendRequestBestiary() {}
    virtual void sendRequestBestiaryOverview(const std::string& /*category*/, bool /*search*/, const Ids& /*raceIds*/) {}
    virtual void sendRequestBestiarySearch(uint16_t /*raceId*/) {}
    virtual void sendBuyCharmRune(uint8_t /*action*/, uint8_t /*charmId*/, uint16_t /*raceId*/) {}
    virtual void sendStatusTrackerBestiary(uint16_t /*raceId*/, bool /*status*/) {}
    virtual void sendRequestBosstiaryInfo() {}
    virtual void sendRequestBossSlotInfo() {}
    virtual void sendRequestBossSlotAction(uint8_t /*action*/, uint32_t /*raceId*/) {}
    virtual void sendCyclopediaHouseAuction(Kvc::CyclopediaHouseAuctionType_t /*type*/, uint32_t /*houseId*/, uint32_t /*timestamp*/,
                                            uint64_t /*bid*/, const std::string& /*name*/) {}
    virtual void sendOpenRewardWall() {}
    virtual void sendOpenRewardHistory() {}
    virtual void sendGetRewardDaily(uint8_t /*bonusShrine*/, const std::map<uint16_t, uint8_t>& /*itemCounts*/) {}
    virtual void sendStartOfflineTraining(uint8_t /*skill*/) {}
    virtual void sendTutorialChangeVocation(uint8_t /*vocation*/) {}
    virtual void sendPartyAnalyzerAction(uint8_t /*action*/, const std::vector<std::pair<uint16_t, uint64_t>>& /*prices*/) {}
    virtual void sendSoulSealsAction(uint16_t /*value*/) {}
    virtual void sendTaskBoardAction(uint8_t /*action*/, uint32_t /*first*/, uint32_t /*second*/) {}
};

using GameProtocolFactory = std::function<GameProtocolPtr()>;

void setGameProtocolFactory(GameProtocolFactory factory);
// Null while no protocol library has registered.
GameProtocolPtr createGameProtocol();
