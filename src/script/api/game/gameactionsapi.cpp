#include "script/api/game/gameapi.h"
#include "script/api/game/listedgamebinding.h"

#include "game/objects/container.h"
#include "game/creatures/creature.h"
#include "game/session/game.h"
#include "game/luavalues/gameluavalues.h"
#include "game/objects/item.h"
#include "game/creatures/localplayer.h"
#include "game/base/outfit.h"
#include "script/luabinder.h"
#include "script/luainterface.h"
#include "script/luavaluecasts.h"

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

void registerPlainRequests()
{
    using P = GameProtocol;
    bindRequest<&P::sendRequestChannels>("requestChannels");
    bindRequest<&P::sendJoinChannel>("joinChannel");
    bindRequest<&P::sendLeaveChannel>("leaveChannel");
    bindRequest<&P::sendCloseNpcChannel>("closeNpcChannel");
    bindRequest<&P::sendOpenOwnChannel>("openOwnChannel");
    bindRequest<&P::sendInviteToParty>("partyInvite");
    bindRequest<&P::sendJoinParty>("partyJoin");
    bindRequest<&P::sendRevokeInvitation>("partyRevokeInvitation");
    bindRequest<&P::sendPassLeadership>("partyPassLeadership");
    bindRequest<&P::sendLeaveParty>("partyLeave");
    bindRequest<&P::sendShareExperience>("partyShareExperience");
    bindRequest<&P::sendRequestOutfit>("requestOutfit");
    bindRequest<&P::sendChangeOutfit>("changeOutfit");
    listed::Listed<void(Kvc::GroupsEditInfoType_t, uint8_t, std::string_view)>::request<&P::sendEditVipGroups>("editVipGroups");
    bindRequest<&P::sendCloseNpcTrade>("closeNpcTrade");
    bindRequest<&P::sendInspectTrade>("inspectTrade");
    bindRequest<&P::sendAcceptTrade>("acceptTrade");
    bindRequest<&P::sendRejectTrade>("rejectTrade");
    listed::Listed<void(std::string_view)>::request<&P::sendOpenRuleViolation>("openRuleViolation");
    listed::Listed<void(std::string_view)>::request<&P::sendCloseRuleViolation>("closeRuleViolation");
    bindRequest<&P::sendCancelRuleViolation>("cancelRuleViolation");
    listed::Listed<void(std::string_view)>::request<&P::sendBugReport>("reportBug");
    listed::Listed<void(std::string_view, uint8_t, uint8_t, std::string_view, std::string_view, uint16_t, bool)>::request<&P::sendRuleViolation>("reportRuleViolation");
    listed::Listed<void(uint32_t, std::string_view)>::request<&P::sendEditText>("editText");
    listed::Listed<void(uint32_t, uint8_t, std::string_view)>::request<&P::sendEditList>("editList");
    bindRequest<&P::sendRequestQuestLog>("requestQuestLog");
    bindRequest<&P::sendRequestQuestLine>("requestQuestLine");
    bindRequest<&P::sendMountStatus>("mount");
    bindRequest<&P::sendChangeMapAwareRange>("changeMapAwareRange");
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
    bindRequest<&P::sendMarketBrowse>("browseMarket");
    bindRequest<&P::sendMarketCreate>("createMarketOffer");
    bindRequest<&P::sendMarketCancel>("cancelMarketOffer");
    bindRequest<&P::sendMarketAccept>("acceptMarketOffer");
    bindRequest<&P::sendPreyAction>("preyAction");
    bindRequest<&P::sendPreyRequest>("preyRequest");
    bindRequest<&P::sendOpenPortableForge>("openPortableForgeRequest");
    bindRequest<&P::sendForgeRequest>("forgeRequest");
    bindRequest<&P::sendForgeBrowseHistory>("sendForgeBrowseHistoryRequest");
    bindRequest<&P::sendApplyImbuement>("applyImbuement");
    bindRequest<&P::sendClearImbuement>("clearImbuement");
    bindRequest<&P::sendCloseImbuingWindow>("closeImbuingWindow");
    bindRequest<&P::sendStashWithdraw>("stashWithdraw");
    bindRequest<&P::sendStashStowItem>("stashStowItem");
    listed::Listed<void(uint8_t, uint8_t, uint32_t, std::string_view, uint8_t, uint8_t, uint16_t, uint8_t)>::request<&P::sendRequestHighscore>("requestHighscore");
    bindRequest<&P::sendImbuementDurations>("imbuementDurations");
    bindRequest<&P::sendRequestBless>("requestBless");
    bindRequest<&P::sendQuickLootBlackWhitelist>("requestQuickLootBlackWhiteList");
    bindRequest<&P::sendLootContainer>("openContainerQuickLoot");
    bindRequest<&P::sendGmTeleport>("sendGmTeleport");
    bindRequest<&P::sendInspectionNormalObject>("inspectionNormalObject");
    bindRequest<&P::sendInspectionObject>("inspectionObject");
    bindRequest<&P::sendRequestBestiary>("requestBestiary");
    listed::Listed<void(std::string_view, bool, std::vector<uint16_t>)>::request<&P::sendRequestBestiaryOverview>("requestBestiaryOverview");
    bindRequest<&P::sendRequestBestiarySearch>("requestBestiarySearch");
    bindRequest<&P::sendBuyCharmRune>("BuyCharmRune");
    bindRequest<&P::sendRequestCharacterInfo>("requestCharacterInfo");
    bindRequest<&P::sendRequestBosstiaryInfo>("requestBosstiaryInfo");
    bindRequest<&P::sendRequestBossSlotInfo>("requestBossSlootInfo");
    bindRequest<&P::sendRequestBossSlotAction>("requestBossSlotAction");
    bindRequest<&P::sendStatusTrackerBestiary>("sendStatusTrackerBestiary");
    bindRequest<&P::sendCyclopediaHouseAuction>("sendCyclopediaHouseAuction");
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

void registerCheckedRequests()
{
    Game* const game = &g_game;
    using ContainerRequest = void(const ContainerPtr&);
    using NameRequest = listed::Listed<void(std::string_view)>;
    using Names = const std::vector<std::string>&;
    using Exiva = void(bool, bool, bool, bool, bool, bool, Names, Names, Names, Names);
    using ImbuementItem = void(uint16_t, const Position&, uint8_t);
    g_lua.bindSingletonFunction<ContainerRequest>(G, "openParent", &Game::openParent, game);
    g_lua.bindSingletonFunction<ContainerRequest>(G, "close", &Game::close, game);
    g_lua.bindSingletonFunction<ContainerRequest>(G, "refreshContainer", &Game::refreshContainer, game);
    NameRequest::call<&Game::openPrivateChannel>("openPrivateChannel");
    NameRequest::call<&Game::inviteToOwnChannel>("inviteToOwnChannel");
    NameRequest::call<&Game::excludeFromOwnChannel>("excludeFromOwnChannel");
    g_lua.bindSingletonFunction<void(), Game>(G, "sendPartyAnalyzerReset", +[] { g_game.sendPartyAnalyzerAction(0); });
    g_lua.bindSingletonFunction<void(), Game>(G, "sendPartyAnalyzerPriceType", +[] { g_game.sendPartyAnalyzerAction(1); });
    g_lua.bindSingletonFunction<void(), Game>(G, "sendPartyAnalyzerPriceValue", +[] { g_game.sendPartyAnalyzerAction(2); });
    NameRequest::call<&Game::addVip>("addVip");
    listed::Listed<void(std::string_view, std::string_view, std::string_view, std::string_view)>::call<&Game::debugReport>("debugReport");
    g_lua.bindSingletonFunction<Exiva>(G, "sendExivaOptions", &Game::sendExivaOptions, game);
    g_lua.bindSingletonFunction<void(uint16_t)>(G, "soulsealFightAction", &Game::soulsealFightAction, game);
    g_lua.bindSingletonFunction<ImbuementItem>(G, "selectImbuementItem", &Game::selectImbuementItem, game);
    g_lua.bindSingletonFunction<void()>(G, "selectImbuementScroll", &Game::selectImbuementScroll, game);
    g_lua.bindSingletonFunction<void(uint32_t, uint8_t)>(G, "inspectCharacter", &Game::inspectCharacter, game);
}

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

void registerCombatAndTalk()
{
    Game* const game = &g_game;
    using EditVip = void(uint32_t, std::string_view, uint32_t, bool, const std::vector<uint8_t>&);
    g_lua.bindSingletonFunction<void(CreaturePtr)>(G, "attack", &Game::attack, game);
    g_lua.bindSingletonFunction<void()>(G, "cancelAttack", &Game::cancelAttack, game);
    g_lua.bindSingletonFunction<void(CreaturePtr)>(G, "follow", &Game::follow, game);
    g_lua.bindSingletonFunction<void()>(G, "cancelFollow", &Game::cancelFollow, game);
    g_lua.bindSingletonFunction<void()>(G, "cancelAttackAndFollow", &Game::cancelAttackAndFollow, game);
    listed::Listed<void(std::string_view)>::call<&Game::talk>("talk");
    listed::Listed<void(Kvc::MessageMode, uint16_t, std::string_view)>::call<&Game::talkChannel>("talkChannel");
    listed::Listed<void(Kvc::MessageMode, std::string_view, std::string_view)>::call<&Game::talkPrivate>("talkPrivate");
    g_lua.bindSingletonFunction<void(uint32_t)>(G, "removeVip", &Game::removeVip, game);
    listed::Listed<EditVip>::call<&Game::editVip>("editVip");
    g_lua.bindSingletonFunction<void(Kvc::ChaseModes)>(G, "setChaseMode", &Game::setChaseMode, game);
    g_lua.bindSingletonFunction<void(Kvc::FightModes)>(G, "setFightMode", &Game::setFightMode, game);
    g_lua.bindSingletonFunction<void(Kvc::PVPModes)>(G, "setPVPMode", &Game::setPVPMode, game);
    g_lua.bindSingletonFunction<void(bool)>(G, "setSafeFight", &Game::setSafeFight, game);
}

void registerItemsAndTasks()
{
    Game* const game = &g_game;
    using Preferred = void(uint8_t, uint32_t, uint32_t);
    g_lua.bindSingletonFunction<void(const ItemPtr&)>(G, "inspectNpcTrade", &Game::inspectNpcTrade, game);
    g_lua.bindSingletonFunction<void(const ItemPtr&, int, bool, bool)>(G, "buyItem", &Game::buyItem, game);
    g_lua.bindSingletonFunction<void(const ItemPtr&, int, bool)>(G, "sellItem", &Game::sellItem, game);
    g_lua.bindSingletonFunction<void(const ItemPtr&, const CreaturePtr&)>(G, "requestTrade", &Game::requestTrade, game);
    g_lua.bindSingletonFunction<void(const ItemPtr&)>(G, "equipItem", &Game::equipItem, game);
    g_lua.bindSingletonFunction<void(uint16_t, uint8_t)>(G, "equipItemId", &Game::equipItemId, game);
    g_lua.bindSingletonFunction<void(const ItemPtr&, uint8_t)>(G, "requestItemInfo", &Game::requestItemInfo, game);
    g_lua.bindSingletonFunction<void()>(G, "leaveMarket", &Game::leaveMarket, game);
    g_lua.bindSingletonFunction<void(uint8_t, uint32_t)>(G, "bountyTaskAction", &Game::bountyTaskAction, game);
    g_lua.bindSingletonFunction<void(uint8_t, uint32_t)>(G, "weeklyTaskAction", &Game::weeklyTaskAction, game);
    g_lua.bindSingletonFunction<void()>(G, "taskHuntingShopRequest", &Game::taskHuntingShopRequest, game);
    g_lua.bindSingletonFunction<void(uint32_t)>(G, "taskHuntingShopPurchase", &Game::taskHuntingShopPurchase, game);
    g_lua.bindSingletonFunction<void(uint8_t)>(G, "bountyTalismanUpgrade", &Game::bountyTalismanUpgrade, game);
    g_lua.bindSingletonFunction<Preferred>(G, "bountyPreferredAction", &Game::bountyPreferredAction, game);
    g_lua.bindSingletonFunction<void(uint8_t, const ItemPtr&)>(G, "sendQuickLoot", &Game::sendQuickLoot, game);
}

} // namespace

void registerGameActionsApi()
{
    registerPlainRequests();
    registerCheckedRequests();
    registerMovesAndUses();
    registerCombatAndTalk();
    registerItemsAndTasks();
}

} // namespace script
