#include "script/api/game/gameapi.h"
#include "script/api/game/listedgamebinding.h"

#include "game/objects/container.h"
#include "game/creatures/creature.h"
#include "game/session/game.h"
#include "game/luavalues/gameluavalues.h"
#include "game/objects/item.h"
#include "game/protocol/core/protocolgame.h"
#include "game/creatures/localplayer.h"
#include "game/base/outfit.h"
#include "script/luabinder.h"
#include "script/luainterface.h"
#include "script/luavaluecasts.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace script {

namespace {

constexpr const char* G = "g_game";

template<typename>
struct Request;

// A script name that sends its arguments unchanged once the gate holds.
template<typename... Params>
struct Request<void (GameProtocol::*)(Params...)>
{
    template<auto Send>
    static void bind(const char* name)
    {
        g_lua.bindSingletonFunction<void(Params...), Game>(G, name, +[](Params... args) { g_game.request(Send, args...); });
    }
};

template<auto Send>
void bindRequest(const char* name)
{
    Request<decltype(Send)>::template bind<Send>(name);
}

// A 64-bit or unsigned count as the int scripts read, saturated at its ends.
template<typename T>
int saturatedInt(T value)
{
    return static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(value), INT32_MIN, INT32_MAX));
}

// Null while the game has no session or another kind of protocol runs it.
ProtocolGamePtr sessionProtocolGame() { return std::dynamic_pointer_cast<ProtocolGame>(g_game.getProtocolGame()); }

void registerMovesAndUses()
{
    Game* const game = &g_game;
    using AutoWalk = void(const std::vector<Kvc::Direction>&, const Position&);
    using FindItem = ItemPtr(uint32_t, int, uint8_t) const;
    g_lua.bindSingletonFunction<bool(Kvc::Direction)>(G, "walk", &Game::walk, game);
    g_lua.bindSingletonFunction<AutoWalk>(G, "autoWalk", &Game::autoWalk, game);
    g_lua.bindSingletonFunction<void(Kvc::Direction)>(G, "forceWalk", &Game::forceWalk, game);
    g_lua.bindSingletonFunction<void(Kvc::Direction)>(G, "turn", &Game::turn, game);
    g_lua.bindSingletonFunction<void()>(G, "stop", &Game::stop, game);
    g_lua.bindSingletonFunction<void(const ThingPtr&, bool)>(G, "look", &Game::look, game);
    g_lua.bindSingletonFunction<void(const ThingPtr&, const Position&, int)>(G, "move", &Game::move, game);
    g_lua.bindSingletonFunction<void(const ThingPtr&, int)>(G, "moveToParentContainer", &Game::moveToParentContainer, game);
    g_lua.bindSingletonFunction<void(const ThingPtr&)>(G, "rotate", &Game::rotate, game);
    g_lua.bindSingletonFunction<void(const ThingPtr&)>(G, "wrap", &Game::wrap, game);
    g_lua.bindSingletonFunction<void(const ThingPtr&)>(G, "use", &Game::use, game);
    g_lua.bindSingletonFunction<void(const ItemPtr&, const ThingPtr&)>(G, "useWith", &Game::useWith, game);
    g_lua.bindSingletonFunction<void(uint16_t)>(G, "useInventoryItem", &Game::useInventoryItem, game);
    g_lua.bindSingletonFunction<void(uint16_t, const ThingPtr&)>(G, "useInventoryItemWith", &Game::useInventoryItemWith, game);
    g_lua.bindSingletonFunction<FindItem>(G, "findItemInContainers", &Game::findItemInContainers, game);
    g_lua.bindSingletonFunction<int(const ItemPtr&, const ContainerPtr&)>(G, "open", &Game::open, game);
}

void registerContainersTalkAndParty()
{
    Game* const game = &g_game;
    using P = GameProtocol;
    using ContainerRequest = void(const ContainerPtr&);
    using NameRequest = listed::Listed<void(std::string_view)>;
    using EditVip = void(uint32_t, std::string_view, uint32_t, bool, const std::vector<uint8_t>&);
    g_lua.bindSingletonFunction<ContainerRequest>(G, "openParent", &Game::openParent, game);
    g_lua.bindSingletonFunction<ContainerRequest>(G, "close", &Game::close, game);
    g_lua.bindSingletonFunction<ContainerRequest>(G, "refreshContainer", &Game::refreshContainer, game);
    g_lua.bindSingletonFunction<void(CreaturePtr)>(G, "attack", &Game::attack, game);
    g_lua.bindSingletonFunction<void()>(G, "cancelAttack", &Game::cancelAttack, game);
    g_lua.bindSingletonFunction<void(CreaturePtr)>(G, "follow", &Game::follow, game);
    g_lua.bindSingletonFunction<void()>(G, "cancelFollow", &Game::cancelFollow, game);
    g_lua.bindSingletonFunction<void()>(G, "cancelAttackAndFollow", &Game::cancelAttackAndFollow, game);
    listed::Listed<void(std::string_view)>::call<&Game::talk>("talk");
    listed::Listed<void(Kvc::MessageMode, uint16_t, std::string_view)>::call<&Game::talkChannel>("talkChannel");
    listed::Listed<void(Kvc::MessageMode, std::string_view, std::string_view)>::call<&Game::talkPrivate>("talkPrivate");
    NameRequest::call<&Game::openPrivateChannel>("openPrivateChannel");
    bindRequest<&P::sendRequestChannels>("requestChannels");
    bindRequest<&P::sendJoinChannel>("joinChannel");
    bindRequest<&P::sendLeaveChannel>("leaveChannel");
    bindRequest<&P::sendCloseNpcChannel>("closeNpcChannel");
    bindRequest<&P::sendOpenOwnChannel>("openOwnChannel");
    NameRequest::call<&Game::inviteToOwnChannel>("inviteToOwnChannel");
    NameRequest::call<&Game::excludeFromOwnChannel>("excludeFromOwnChannel");
    bindRequest<&P::sendInviteToParty>("partyInvite");
    bindRequest<&P::sendJoinParty>("partyJoin");
    bindRequest<&P::sendRevokeInvitation>("partyRevokeInvitation");
    bindRequest<&P::sendPassLeadership>("partyPassLeadership");
    bindRequest<&P::sendLeaveParty>("partyLeave");
    bindRequest<&P::sendShareExperience>("partyShareExperience");
    g_lua.bindSingletonFunction<void(), Game>(G, "sendPartyAnalyzerReset", +[] { g_game.sendPartyAnalyzerAction(0); });
    g_lua.bindSingletonFunction<void(), Game>(G, "sendPartyAnalyzerPriceType", +[] { g_game.sendPartyAnalyzerAction(1); });
    g_lua.bindSingletonFunction<void(), Game>(G, "sendPartyAnalyzerPriceValue", +[] { g_game.sendPartyAnalyzerAction(2); });
    bindRequest<&P::sendRequestOutfit>("requestOutfit");
    bindRequest<&P::sendChangeOutfit>("changeOutfit");
    NameRequest::call<&Game::addVip>("addVip");
    g_lua.bindSingletonFunction<void(uint32_t)>(G, "removeVip", &Game::removeVip, game);
    listed::Listed<EditVip>::call<&Game::editVip>("editVip");
    listed::Listed<void(Kvc::GroupsEditInfoType_t, uint8_t, std::string_view)>::request<&P::sendEditVipGroups>("editVipGroups");
}

void registerModesTradeAndReports()
{
    Game* const game = &g_game;
    using Flag = bool() const;
    using P = GameProtocol;
    g_lua.bindSingletonFunction<void(Kvc::ChaseModes)>(G, "setChaseMode", &Game::setChaseMode, game);
    g_lua.bindSingletonFunction<void(Kvc::FightModes)>(G, "setFightMode", &Game::setFightMode, game);
    g_lua.bindSingletonFunction<void(Kvc::PVPModes)>(G, "setPVPMode", &Game::setPVPMode, game);
    g_lua.bindSingletonFunction<void(bool)>(G, "setSafeFight", &Game::setSafeFight, game);
    g_lua.bindSingletonFunction<Kvc::ChaseModes() const>(G, "getChaseMode", &Game::getChaseMode, game);
    g_lua.bindSingletonFunction<Kvc::FightModes() const>(G, "getFightMode", &Game::getFightMode, game);
    g_lua.bindSingletonFunction<Kvc::PVPModes() const>(G, "getPVPMode", &Game::getPVPMode, game);
    g_lua.bindSingletonFunction<const Game::UnjustifiedPoints&() const>(G, "getUnjustifiedPoints", &Game::getUnjustifiedPoints,
                                                                        game);
    g_lua.bindSingletonFunction<int(), Game>(G, "getOpenPvpSituations", +[] { return int{ g_game.getOpenPvpSituations() }; });
    g_lua.bindSingletonFunction<Flag>(G, "isSafeFight", &Game::isSafeFight, game);
    g_lua.bindSingletonFunction<void(const ItemPtr&)>(G, "inspectNpcTrade", &Game::inspectNpcTrade, game);
    listed::Listed<void(const ItemPtr&, uint16_t, bool, bool)>::call<&Game::buyItem>("buyItem");
    listed::Listed<void(const ItemPtr&, uint16_t, bool)>::call<&Game::sellItem>("sellItem");
    bindRequest<&P::sendCloseNpcTrade>("closeNpcTrade");
    g_lua.bindSingletonFunction<void(const ItemPtr&, const CreaturePtr&)>(G, "requestTrade", &Game::requestTrade, game);
    bindRequest<&P::sendInspectTrade>("inspectTrade");
    bindRequest<&P::sendAcceptTrade>("acceptTrade");
    bindRequest<&P::sendRejectTrade>("rejectTrade");
    listed::Listed<void(std::string_view)>::request<&P::sendOpenRuleViolation>("openRuleViolation");
    listed::Listed<void(std::string_view)>::request<&P::sendCloseRuleViolation>("closeRuleViolation");
    bindRequest<&P::sendCancelRuleViolation>("cancelRuleViolation");
    listed::Listed<void(std::string_view)>::request<&P::sendBugReport>("reportBug");
    listed::Listed<void(std::string_view, uint8_t, uint8_t, std::string_view, std::string_view, uint16_t, bool)>::request<&P::sendRuleViolation>("reportRuleViolation");
    listed::Listed<void(std::string_view, std::string_view, std::string_view, std::string_view)>::call<&Game::debugReport>("debugReport");
    listed::Listed<void(uint32_t, std::string_view)>::request<&P::sendEditText>("editText");
    listed::Listed<void(uint32_t, uint8_t, std::string_view)>::request<&P::sendEditList>("editList");
    bindRequest<&P::sendRequestQuestLog>("requestQuestLog");
    bindRequest<&P::sendRequestQuestLine>("requestQuestLine");
    g_lua.bindSingletonFunction<void(const ItemPtr&)>(G, "equipItem", &Game::equipItem, game);
    g_lua.bindSingletonFunction<void(uint16_t, uint8_t)>(G, "equipItemId", &Game::equipItemId, game);
    bindRequest<&P::sendMountStatus>("mount");
    g_lua.bindSingletonFunction<void(const ItemPtr&, uint8_t)>(G, "requestItemInfo", &Game::requestItemInfo, game);
}

void registerSessionState()
{
    Game* const game = &g_game;
    using Flag = bool() const;
    using Text = const std::string&() const;
    using Feature = void(Kvc::GameFeature);
    using Containers = const boost::unordered_flat_map<int, ContainerPtr>&() const;
    using Vips = const boost::unordered_flat_map<uint32_t, Game::Vip>&() const;
    using P = GameProtocol;
    using Names = const std::vector<std::string>&;
    using Exiva = void(bool, bool, bool, bool, bool, bool, Names, Names, Names, Names);
    g_lua.bindSingletonFunction<void()>(G, "ping", &Game::ping, game);
    g_lua.bindSingletonFunction<void(int)>(G, "setPingDelay", &Game::setPingDelay, game);
    bindRequest<&P::sendChangeMapAwareRange>("changeMapAwareRange");
    g_lua.bindSingletonFunction<Flag>(G, "canReportBugs", &Game::canReportBugs, game);
    g_lua.bindSingletonFunction<Flag>(G, "canExivaOptions", &Game::canExivaOptions, game);
    g_lua.bindSingletonFunction<Exiva>(G, "sendExivaOptions", &Game::sendExivaOptions, game);
    g_lua.bindSingletonFunction<Flag>(G, "isOnline", &Game::isOnline, game);
    g_lua.bindSingletonFunction<Flag>(G, "isLogging", &Game::isLogging, game);
    g_lua.bindSingletonFunction<Flag>(G, "isDead", &Game::isDead, game);
    g_lua.bindSingletonFunction<bool() const>(G, "isAttacking", &Game::isAttacking, game);
    g_lua.bindSingletonFunction<bool() const>(G, "isFollowing", &Game::isFollowing, game);
    g_lua.bindSingletonFunction<Flag>(G, "isConnectionOk", &Game::isConnectionOk, game);
    g_lua.bindSingletonFunction<int(), Game>(G, "getPing", +[] { return saturatedInt(g_game.getPing()); });
    g_lua.bindSingletonFunction<int(), Game>(G, "getRecivedPacketsCount", +[] { return saturatedInt(g_game.getRecivedPacketsCount()); });
    // A long session receives more than 2^31 bytes: the count keeps its 32 bits.
    g_lua.bindSingletonFunction<uint32_t() const>(G, "getRecivedPacketsSize", &Game::getRecivedPacketsSize, game);
    g_lua.bindSingletonFunction<ContainerPtr(int) const>(G, "getContainer", &Game::getContainer, game);
    g_lua.bindSingletonFunction<Containers>(G, "getContainers", &Game::getContainers, game);
    g_lua.bindSingletonFunction<Vips>(G, "getVips", &Game::getVips, game);
    g_lua.bindSingletonFunction<const CreaturePtr&() const>(G, "getAttackingCreature", &Game::getAttackingCreature, game);
    g_lua.bindSingletonFunction<const CreaturePtr&() const>(G, "getFollowingCreature", &Game::getFollowingCreature, game);
    g_lua.bindSingletonFunction<int(), Game>(G, "getServerBeat", +[] { return int{ g_game.getServerBeat() }; });
    g_lua.bindSingletonFunction<const LocalPlayerPtr&() const>(G, "getLocalPlayer", &Game::getLocalPlayer, game);
    g_lua.bindSingletonFunction<ProtocolGamePtr(), Game>(G, "getProtocolGame", &sessionProtocolGame);
    g_lua.bindSingletonFunction<int(), Game>(G, "getProtocolVersion", +[] { return int{ g_game.getProtocolVersion() }; });
    g_lua.bindSingletonFunction<void(uint16_t)>(G, "setProtocolVersion", &Game::setProtocolVersion, game);
    g_lua.bindSingletonFunction<int(), Game>(G, "getClientVersion", +[] { return int{ g_game.getClientVersion() }; });
    g_lua.bindSingletonFunction<void(uint16_t)>(G, "setClientVersion", &Game::setClientVersion, game);
    listed::Listed<void(Kvc::OperatingSystem_t)>::call<&Game::setCustomOs>("setCustomOs");
    g_lua.bindSingletonFunction<Kvc::OperatingSystem_t(), Game>(G, "getOs", +[] { return Kvc::OperatingSystem_t{ g_game.getOs() }; });
    g_lua.bindSingletonFunction<Text>(G, "getCharacterName", &Game::getCharacterName, game);
    g_lua.bindSingletonFunction<Text>(G, "getWorldName", &Game::getWorldName, game);
    g_lua.bindSingletonFunction<const std::vector<uint8_t>&() const>(G, "getGMActions", &Game::getGMActions, game);
    g_lua.bindSingletonFunction<bool(Kvc::GameFeature), Game>(G, "getFeature", +[](Kvc::GameFeature feature) { return g_game.getFeature(feature); });
    listed::Listed<void(Kvc::GameFeature, bool)>::call<&Game::setFeature>("setFeature");
    listed::Listed<Feature>::call<&Game::enableFeature>("enableFeature");
    listed::Listed<Feature>::call<&Game::disableFeature>("disableFeature");
    g_lua.bindSingletonFunction<Flag>(G, "isGM", &Game::isGM, game);
}

void registerStoreMarketPreyAndForge()
{
    Game* const game = &g_game;
    using P = GameProtocol;
    using ImbuementItem = void(uint16_t, const Position&, uint8_t);
    bindRequest<&P::sendAnswerModalDialog>("answerModalDialog");
    bindRequest<&P::sendBrowseField>("browseField");
    bindRequest<&P::sendSeekInContainer>("seekInContainer");
    listed::Listed<void(uint32_t, uint8_t, std::string_view, uint8_t, std::string_view)>::request<&P::sendBuyStoreOffer>("buyStoreOffer");
    listed::Listed<void(std::string_view, uint8_t, uint8_t)>::request<&P::sendRequestStoreSearch>("sendRequestStoreSearch");
    bindRequest<&P::sendRequestStoreOfferById>("sendRequestStoreOfferById");
    bindRequest<&P::sendRequestStorePremiumBoost>("sendRequestStorePremiumBoost");
    bindRequest<&P::sendRequestUsefulThings>("sendRequestUsefulThings");
    bindRequest<&P::sendRequestStoreHome>("sendRequestStoreHome");
    bindRequest<&P::sendRequestTransactionHistory>("requestTransactionHistory");
    listed::Listed<void(std::string_view, std::string_view, uint8_t, uint8_t)>::request<&P::sendRequestStoreOffers>("requestStoreOffers");
    listed::Listed<void(uint8_t, std::string_view)>::request<&P::sendOpenStore>("openStore");
    listed::Listed<void(std::string_view, uint32_t)>::request<&P::sendTransferCoins>("transferCoins");
    bindRequest<&P::sendOpenTransactionHistory>("openTransactionHistory");
    g_lua.bindSingletonFunction<void()>(G, "leaveMarket", &Game::leaveMarket, game);
    bindRequest<&P::sendMarketBrowse>("browseMarket");
    bindRequest<&P::sendMarketCreate>("createMarketOffer");
    bindRequest<&P::sendMarketCancel>("cancelMarketOffer");
    bindRequest<&P::sendMarketAccept>("acceptMarketOffer");
    bindRequest<&P::sendPreyAction>("preyAction");
    bindRequest<&P::sendPreyRequest>("preyRequest");
    listed::Listed<void(uint8_t, uint16_t)>::call<&Game::bountyTaskAction>("bountyTaskAction");
    listed::Listed<void(uint8_t, uint16_t)>::call<&Game::weeklyTaskAction>("weeklyTaskAction");
    g_lua.bindSingletonFunction<void()>(G, "taskHuntingShopRequest", &Game::taskHuntingShopRequest, game);
    listed::Listed<void(uint8_t)>::call<&Game::taskHuntingShopPurchase>("taskHuntingShopPurchase");
    g_lua.bindSingletonFunction<void(uint8_t)>(G, "bountyTalismanUpgrade", &Game::bountyTalismanUpgrade, game);
    listed::Listed<void(uint8_t, uint16_t, uint16_t)>::call<&Game::bountyPreferredAction>("bountyPreferredAction");
    g_lua.bindSingletonFunction<void(uint16_t)>(G, "soulsealFightAction", &Game::soulsealFightAction, game);
    bindRequest<&P::sendOpenPortableForge>("openPortableForgeRequest");
    bindRequest<&P::sendForgeRequest>("forgeRequest");
    bindRequest<&P::sendForgeBrowseHistory>("sendForgeBrowseHistoryRequest");
    bindRequest<&P::sendApplyImbuement>("applyImbuement");
    bindRequest<&P::sendClearImbuement>("clearImbuement");
    bindRequest<&P::sendCloseImbuingWindow>("closeImbuingWindow");
    g_lua.bindSingletonFunction<ImbuementItem>(G, "selectImbuementItem", &Game::selectImbuementItem, game);
    g_lua.bindSingletonFunction<void()>(G, "selectImbuementScroll", &Game::selectImbuementScroll, game);
}

void registerStashBestiaryAndRewards()
{
    Game* const game = &g_game;
    using Flag = bool() const;
    using P = GameProtocol;
    g_lua.bindSingletonFunction<Flag>(G, "isUsingProtobuf", &Game::isUsingProtobuf, game);
    g_lua.bindSingletonFunction<void(bool)>(G, "enableTileThingLuaCallback", &Game::setTileThingLuaCallback, game);
    g_lua.bindSingletonFunction<Flag>(G, "isTileThingLuaCallbackEnabled", &Game::isTileThingLuaCallback, game);
    bindRequest<&P::sendStashWithdraw>("stashWithdraw");
    bindRequest<&P::sendStashStowItem>("stashStowItem");
    listed::Listed<void(uint8_t, uint8_t, uint32_t, std::string_view, uint8_t, uint8_t, uint16_t, uint8_t)>::request<&P::sendRequestHighscore>("requestHighscore");
    bindRequest<&P::sendImbuementDurations>("imbuementDurations");
    bindRequest<&P::sendRequestBless>("requestBless");
    g_lua.bindSingletonFunction<void(uint8_t, const ItemPtr&)>(G, "sendQuickLoot", &Game::sendQuickLoot, game);
    bindRequest<&P::sendQuickLootBlackWhitelist>("requestQuickLootBlackWhiteList");
    bindRequest<&P::sendLootContainer>("openContainerQuickLoot");
    bindRequest<&P::sendGmTeleport>("sendGmTeleport");
    bindRequest<&P::sendInspectionNormalObject>("inspectionNormalObject");
    bindRequest<&P::sendInspectionObject>("inspectionObject");
    g_lua.bindSingletonFunction<void(uint32_t, uint8_t)>(G, "inspectCharacter", &Game::inspectCharacter, game);
    bindRequest<&P::sendRequestBestiary>("requestBestiary");
    listed::Listed<void(std::string_view, bool, std::vector<uint16_t>)>::request<&P::sendRequestBestiaryOverview>("requestBestiaryOverview");
    bindRequest<&P::sendRequestBestiarySearch>("requestBestiarySearch");
    bindRequest<&P::sendBuyCharmRune>("BuyCharmRune");
    bindRequest<&P::sendRequestCharacterInfo>("requestCharacterInfo");
    bindRequest<&P::sendRequestBosstiaryInfo>("requestBosstiaryInfo");
    bindRequest<&P::sendRequestBossSlotInfo>("requestBossSlootInfo");
    bindRequest<&P::sendRequestBossSlotAction>("requestBossSlotAction");
    bindRequest<&P::sendStatusTrackerBestiary>("sendStatusTrackerBestiary");
    listed::Listed<void(Kvc::CyclopediaHouseAuctionType_t, uint32_t, uint32_t, uint64_t, std::string_view)>::request<
        &P::sendCyclopediaHouseAuction>("sendCyclopediaHouseAuction");
    g_lua.bindSingletonFunction<uint8_t() const>(G, "getWalkMaxSteps", &Game::getWalkMaxSteps, game);
    g_lua.bindSingletonFunction<void(uint8_t)>(G, "setWalkMaxSteps", &Game::setWalkMaxSteps, game);
    bindRequest<&P::sendOpenRewardWall>("sendOpenRewardWall");
    bindRequest<&P::sendOpenRewardHistory>("requestOpenRewardHistory");
    bindRequest<&P::sendGetRewardDaily>("requestGetRewardDaily");
    bindRequest<&P::sendRequestTrackerQuestLog>("sendRequestTrackerQuestLog");
    bindRequest<&P::sendOpenWheel>("openWheel");
    bindRequest<&P::sendApplyWheelPoints>("sendApplyWheelPoints");
    bindRequest<&P::sendWheelGemAction>("gemAction");
    bindRequest<&P::sendWeaponProficiencyAction>("sendWeaponProficiencyAction");
    bindRequest<&P::sendWeaponProficiencyApply>("sendWeaponProficiencyApply");
    bindRequest<&P::sendStartOfflineTraining>("sendStartOfflineTraining");
    bindRequest<&P::sendTutorialChangeVocation>("sendTutorialChangeVocation");
}

} // namespace

void registerGameActionsApi()
{
    registerMovesAndUses();
    registerContainersTalkAndParty();
    registerModesTradeAndReports();
    registerSessionState();
    registerStoreMarketPreyAndForge();
    registerStashBestiaryAndRewards();
}

} // namespace script
