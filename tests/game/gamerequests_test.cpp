#include "actionstest.h"

#include "app/core/logger.h"
#include "game/objects/container.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using RequestsTest = qentest::ActionsTest;
using Calls = std::vector<std::string>;

struct Request
{
    std::string script;
    std::string sent;
};

// Each simple action as a script call and the one send it records.
const std::vector<Request>& simpleRequests()
{
    static const std::vector<Request> requests = {
        { "g_game.openParent(bag)", "sendUpContainer 3" },
        { "g_game.close(bag)", "sendCloseContainer 3" },
        { "g_game.refreshContainer(bag)", "sendRefreshContainer 3" },
        { "g_game.openPrivateChannel('Eve')", "sendOpenPrivateChannel Eve" },
        { "g_game.requestChannels()", "sendRequestChannels" },
        { "g_game.joinChannel(513)", "sendJoinChannel 513" },
        { "g_game.leaveChannel(7)", "sendLeaveChannel 7" },
        { "g_game.closeNpcChannel()", "sendCloseNpcChannel" },
        { "g_game.openOwnChannel()", "sendOpenOwnChannel" },
        { "g_game.inviteToOwnChannel('Bob')", "sendInviteToOwnChannel Bob" },
        { "g_game.excludeFromOwnChannel('Bob')", "sendExcludeFromOwnChannel Bob" },
        { "g_game.partyInvite(4000000000)", "sendInviteToParty 4000000000" },
        { "g_game.partyJoin(2)", "sendJoinParty 2" },
        { "g_game.partyRevokeInvitation(3)", "sendRevokeInvitation 3" },
        { "g_game.partyPassLeadership(4)", "sendPassLeadership 4" },
        { "g_game.partyLeave()", "sendLeaveParty" },
        { "g_game.partyShareExperience(true)", "sendShareExperience 1" },
        { "g_game.requestOutfit()", "sendRequestOutfit" },
        { "g_game.changeOutfit({ type = 128 })", "sendChangeOutfit outfit128" },
        { "g_game.addVip('Eve')", "sendAddVip Eve" },
        { "g_game.editVipGroups(2, 5, 'Friends')", "sendEditVipGroups 2 5 Friends" },
        { "g_game.closeNpcTrade()", "sendCloseNpcTrade" },
        { "g_game.inspectTrade(true, 2)", "sendInspectTrade 1 2" },
        { "g_game.acceptTrade()", "sendAcceptTrade" },
        { "g_game.rejectTrade()", "sendRejectTrade" },
        { "g_game.openRuleViolation('Eve')", "sendOpenRuleViolation Eve" },
        { "g_game.closeRuleViolation('Eve')", "sendCloseRuleViolation Eve" },
        { "g_game.cancelRuleViolation()", "sendCancelRuleViolation" },
        { "g_game.reportBug('crash')", "sendBugReport crash" },
        { "g_game.reportRuleViolation('Eve', 1, 2, 'c', 's', 300, true)", "sendRuleViolation Eve 1 2 c s 300 1" },
        { "g_game.editText(70000, 'text')", "sendEditText 70000 text" },
        { "g_game.editList(9, 3, 'a')", "sendEditList 9 3 a" },
        { "g_game.requestQuestLog()", "sendRequestQuestLog" },
        { "g_game.requestQuestLine(12)", "sendRequestQuestLine 12" },
        { "g_game.mount(false)", "sendMountStatus 0" },
        { "g_game.changeMapAwareRange(19, 15)", "sendChangeMapAwareRange 19 15" },
        { "g_game.answerModalDialog(8, 1, 2)", "sendAnswerModalDialog 8 1 2" },
        { "g_game.browseField({ x = 1, y = 2, z = 7 })", "sendBrowseField 1,2,7" },
        { "g_game.seekInContainer(3, 40)", "sendSeekInContainer 3 40" },
        { "g_game.buyStoreOffer(77, 1, 'Eve', 2, 'here')", "sendBuyStoreOffer 77 1 Eve 2 here" },
        { "g_game.sendRequestStoreSearch('axe', 1, 2)", "sendRequestStoreSearch axe 1 2" },
        { "g_game.sendRequestStoreOfferById(5, 1, 2)", "sendRequestStoreOfferById 5 1 2" },
        { "g_game.sendRequestStorePremiumBoost()", "sendRequestStorePremiumBoost" },
        { "g_game.sendRequestUsefulThings(4)", "sendRequestUsefulThings 4" },
        { "g_game.sendRequestStoreHome()", "sendRequestStoreHome" },
        { "g_game.requestTransactionHistory(2, 20)", "sendRequestTransactionHistory 2 20" },
        { "g_game.requestStoreOffers('Items', 'Runes', 1, 2)", "sendRequestStoreOffers Items Runes 1 2" },
        { "g_game.openStore(1, 'Home')", "sendOpenStore 1 Home" },
        { "g_game.transferCoins('Eve', 250)", "sendTransferCoins Eve 250" },
        { "g_game.openTransactionHistory(30)", "sendOpenTransactionHistory 30" },
        { "g_game.browseMarket(1, 3031, 0)", "sendMarketBrowse 1 3031 0" },
        { "g_game.createMarketOffer(0, 3031, 1, 100, 5000000000, 1)", "sendMarketCreate 0 3031 1 100 5000000000 1" },
        { "g_game.cancelMarketOffer(123456, 2)", "sendMarketCancel 123456 2" },
        { "g_game.acceptMarketOffer(123456, 2, 10)", "sendMarketAccept 123456 2 10" },
        { "g_game.preyAction(1, 2, 300)", "sendPreyAction 1 2 300" },
        { "g_game.preyRequest()", "sendPreyRequest" },
        { "g_game.openPortableForgeRequest()", "sendOpenPortableForge" },
        { "g_game.forgeRequest(1, true, 3031, 2, 3032, false, true)", "sendForgeRequest 1 1 3031 2 3032 0 1" },
        { "g_game.sendForgeBrowseHistoryRequest(3)", "sendForgeBrowseHistory 3" },
        { "g_game.applyImbuement(1, 70000, true)", "sendApplyImbuement 1 70000 1" },
        { "g_game.clearImbuement(2)", "sendClearImbuement 2" },
        { "g_game.closeImbuingWindow()", "sendCloseImbuingWindow" },
        { "g_game.stashWithdraw(3031, 100000, 1)", "sendStashWithdraw 3031 100000 1" },
        { "g_game.stashStowItem({ x = 1, y = 2, z = 7 }, 3031, 5, 1, 2)", "sendStashStowItem 1,2,7 3031 5 1 2" },
        { "g_game.requestHighscore(1, 2, 3, 'W', 4, 5, 6, 7)", "sendRequestHighscore 1 2 3 W 4 5 6 7" },
        { "g_game.imbuementDurations(true)", "sendImbuementDurations 1" },
        { "g_game.requestBless()", "sendRequestBless" },
        { "g_game.requestQuickLootBlackWhiteList(1, 2, { 3031, 3035 })", "sendQuickLootBlackWhitelist 1 2 [3031,3035]" },
        { "g_game.openContainerQuickLoot(1, 2, { x = 1, y = 2, z = 7 }, 3031, 1, true)", "sendLootContainer 1 2 1,2,7 3031 1 1" },
        { "g_game.sendGmTeleport({ x = 5, y = 6, z = 7 })", "sendGmTeleport 5,6,7" },
        { "g_game.inspectionNormalObject({ x = 5, y = 6, z = 7 })", "sendInspectionNormalObject 5,6,7" },
        { "g_game.inspectionObject(3, 3031, 1)", "sendInspectionObject 3 3031 1" },
        { "g_game.requestBestiary()", "sendRequestBestiary" },
        { "g_game.requestBestiaryOverview('Amphibic', true, { 1, 2 })", "sendRequestBestiaryOverview Amphibic 1 [1,2]" },
        { "g_game.requestBestiarySearch(43)", "sendRequestBestiarySearch 43" },
        { "g_game.BuyCharmRune(1, 2, 43)", "sendBuyCharmRune 1 2 43" },
        { "g_game.requestCharacterInfo(7, 2, 10, 1)", "sendRequestCharacterInfo 7 2 10 1" },
        { "g_game.requestBosstiaryInfo()", "sendRequestBosstiaryInfo" },
        { "g_game.requestBossSlootInfo()", "sendRequestBossSlotInfo" },
        { "g_game.requestBossSlotAction(1, 70000)", "sendRequestBossSlotAction 1 70000" },
        { "g_game.sendStatusTrackerBestiary(43, true)", "sendStatusTrackerBestiary 43 1" },
        { "g_game.sendCyclopediaHouseAuction(1, 2, 3, 5000000000, 'Eve')", "sendCyclopediaHouseAuction 1 2 3 5000000000 Eve" },
        // The name is text up to a zero byte, as the rest of the server's texts.
        { "g_game.sendCyclopediaHouseAuction(3, 2, 3, 0, 'Eve\\0Bob')", "sendCyclopediaHouseAuction 3 2 3 0 Eve" },
        { "g_game.sendOpenRewardWall()", "sendOpenRewardWall" },
        { "g_game.requestOpenRewardHistory()", "sendOpenRewardHistory" },
        { "g_game.requestGetRewardDaily(1, { [3031] = 2, [268] = 5 })", "sendGetRewardDaily 1 {268:5,3031:2}" },
        { "g_game.sendRequestTrackerQuestLog({ 4, 5 }, true, false, 2)", "sendRequestTrackerQuestLog [4,5] 1 0 2" },
        { "g_game.openWheel(9)", "sendOpenWheel 9" },
        { "g_game.sendApplyWheelPoints({ 1, 2 }, 3, 4, 5, 6)", "sendApplyWheelPoints [1,2] 3 4 5 6" },
        { "g_game.gemAction(1, 300, 2)", "sendWheelGemAction 1 300 2" },
        { "g_game.sendWeaponProficiencyAction(1, 3031)", "sendWeaponProficiencyAction 1 3031" },
        { "g_game.sendWeaponProficiencyApply(3031, { 1 }, { 2, 3 })", "sendWeaponProficiencyApply 3031 [1] [2,3]" },
        { "g_game.sendStartOfflineTraining(2)", "sendStartOfflineTraining 2" },
        { "g_game.sendTutorialChangeVocation(4)", "sendTutorialChangeVocation 4" },
        { "g_game.sendPartyAnalyzerReset()", "sendPartyAnalyzerAction 0 []" },
        { "g_game.sendPartyAnalyzerPriceType()", "sendPartyAnalyzerAction 1 []" },
        { "g_game.sendPartyAnalyzerPriceValue()", "sendPartyAnalyzerAction 2 []" },
        { "g_game.soulsealFightAction(6)", "sendSoulSealsAction 6" },
        { "g_game.inspectCharacter(7, 1)", "sendInspectionCharacter 7 1" },
        { "g_game.sendExivaOptions(true, false, true, false, true, false, { 'a' }, {}, { 'b', 'c' }, {})",
          "sendExivaOptions 1 0 1 0 1 0 [a] [] [b,c] []" },
        { "g_game.selectImbuementItem(3031, { x = 1, y = 2, z = 7 }, 2)", "sendImbuementWindowAction 1 3031 1,2,7 2" },
        { "g_game.selectImbuementScroll()", "sendImbuementWindowAction 2 0 65535,65535,255 0" },
    };
    return requests;
}

class SimpleRequestsTest : public RequestsTest
{
protected:
    void SetUp() override
    {
        RequestsTest::SetUp();
        m_bag = std::make_shared<Container>(3, 8, "bag", Item::create(100), false, true, false, 0, 0);
        give("bag", m_bag);
        g_game.setExivaOptions(true);
    }
    void TearDown() override
    {
        m_bag.reset();
        RequestsTest::TearDown();
    }
    // Runs every simple action: each sends its one message, or nothing.
    void expectAll(bool sending, const std::string& situation)
    {
        for (const Request& r : simpleRequests()) {
            EXPECT_EQ(m_script.run(r.script), "") << r.script;
            EXPECT_EQ(sent(), sending ? Calls{ r.sent } : Calls{}) << r.script << " " << situation;
        }
    }
    ContainerPtr m_bag;
};

TEST_F(SimpleRequestsTest, EachSendsItsArgumentsUnchangedOnceTheGateHolds)
{
    expectAll(true, "online");

    const LocalPlayerPtr player = g_game.getLocalPlayer();
    const GameProtocolPtr protocol = g_game.getProtocolGame();
    const std::pair<const char*, std::function<void(bool)>> gates[] = {
        { "offline", [](bool fail) { g_game.setOnline(!fail); } },
        { "no player", [player](bool fail) { g_game.setLocalPlayer(fail ? nullptr : player); } },
        { "dead", [](bool fail) { g_game.setDead(fail); } },
        { "no protocol", [protocol](bool fail) { g_game.setProtocolGame(fail ? nullptr : protocol); } },
        { "disconnected", [this](bool fail) { m_protocol->setConnected(!fail); } },
    };
    for (const auto& [name, failGate] : gates) {
        failGate(true);
        expectAll(false, name);
        failGate(false);
    }
    expectAll(true, "online again");
}

TEST_F(SimpleRequestsTest, ConditionsAndNilObjectsSendNothing)
{
    g_game.setExivaOptions(false);
    for (const char* script : { "g_game.openParent(nil)", "g_game.close(nil)", "g_game.refreshContainer(nil)",
                                "g_game.openPrivateChannel('')", "g_game.inviteToOwnChannel('')", "g_game.excludeFromOwnChannel('')",
                                "g_game.addVip('')", "g_game.soulsealFightAction(0)", "g_game.inspectCharacter(0, 1)",
                                "g_game.sendExivaOptions(true, true, true, true, true, true, {}, {}, {}, {})" }) {
        EXPECT_EQ(m_script.run(script), "") << script;
        EXPECT_EQ(sent(), Calls{}) << script;
    }
}

TEST_F(SimpleRequestsTest, DebugReportNeedsOnlyAProtocol)
{
    const char* report = "g_game.debugReport('a', 'b', 'c', 'd')";
    m_protocol->setConnected(false);
    g_game.setOnline(false);
    ASSERT_EQ(m_script.run(report), "");
    EXPECT_EQ(sent(), Calls{ "sendDebugReport a b c d" });
    g_game.setProtocolGame(nullptr);
    ASSERT_EQ(m_script.run(report), "");
    EXPECT_EQ(sent(), Calls{});
}

TEST_F(RequestsTest, TalkNeedsATextAndAPrivateMessageAReceiver)
{
    const int say = static_cast<int>(Kvc::MessageMode::Say);
    const struct
    {
        const char* script;
        Calls sent;
    } cases[] = {
        { "g_game.talk('hi')", { "sendTalk " + std::to_string(say) + " 0  hi" } },
        { "g_game.talk('')", {} },
        { "g_game.talkChannel(7, 5, 'trade')", { "sendTalk 7 5  trade" } },
        { "g_game.talkChannel(7, 5, '')", {} },
        { "g_game.talkPrivate(5, 'Eve', 'psst')", { "sendTalk 5 0 Eve psst" } },
        { "g_game.talkPrivate(5, '', 'psst')", {} },
        { "g_game.talkPrivate(5, 'Eve', '')", {} },
    };
    for (const auto& c : cases) {
        ASSERT_EQ(m_script.run(c.script), "") << c.script;
        EXPECT_EQ(sent(), c.sent) << c.script;
    }
}

TEST_F(RequestsTest, FightModesSendAllFourAndRaiseTheirHookOnlyOnAChange)
{
    for (const char* hook : { "onFightModeChange", "onChaseModeChange", "onSafeFightChange", "onPVPModeChange" })
        listen(hook);
    ASSERT_EQ(m_script.run("g_game.setFightMode(2) g_game.setChaseMode(1) g_game.setSafeFight(true) g_game.setPVPMode(0)"), "");
    EXPECT_EQ(sent(), Calls{});
    EXPECT_EQ(hooks(), "");

    ASSERT_EQ(m_script.run("g_game.setFightMode(1) g_game.setChaseMode(0) g_game.setSafeFight(false)"), "");
    EXPECT_EQ(sent(), (Calls{ "sendChangeFightModes 1 1 1 0", "sendChangeFightModes 1 0 1 0", "sendChangeFightModes 1 0 0 0" }));
    EXPECT_EQ(hooks(), "onFightModeChange 1; onChaseModeChange 0; onSafeFightChange false");

    ASSERT_EQ(m_script.run("g_game.setPVPMode(3)"), "");
    EXPECT_EQ(sent(), Calls{});
    EXPECT_EQ(g_game.getPVPMode(), Kvc::PVPWhiteDove);
    g_game.enableFeature(Kvc::GamePVPMode);
    ASSERT_EQ(m_script.run("g_game.setPVPMode(3)"), "");
    EXPECT_EQ(sent(), Calls{ "sendChangeFightModes 1 0 0 3" });
    EXPECT_EQ(hooks(), "onPVPModeChange 3");

    g_game.setDead(true);
    ASSERT_EQ(m_script.run("g_game.setFightMode(3)"), "");
    EXPECT_EQ(g_game.getFightMode(), Kvc::FightOffensive);
    EXPECT_EQ(sent(), Calls{});
}

TEST_F(RequestsTest, VipEditsChangeOnlyListedPlayersAndFollowTheFeatures)
{
    g_game.processVipAdd(7, "Eve", 1, "old", 1, false, { 1 });
    ASSERT_EQ(m_script.run("g_game.editVip(8, 'x', 2, true, { 3 }) g_game.removeVip(8)"), "");
    EXPECT_EQ(sent(), Calls{});

    ASSERT_EQ(m_script.run("g_game.editVip(7, 'friend', 2, true, { 3, 4 })"), "");
    EXPECT_EQ(sent(), Calls{});
    const Game::Vip& vip = g_game.getVips().at(7);
    EXPECT_EQ(vip.description, "friend");
    EXPECT_EQ(vip.iconId, 2);
    EXPECT_TRUE(vip.notifyLogin);
    EXPECT_EQ(vip.groups, (std::vector<uint8_t>{ 3, 4 }));

    g_game.enableFeature(Kvc::GameAdditionalVipInfo);
    ASSERT_EQ(m_script.run("g_game.editVip(7, 'friend', 2, true, { 3, 4 })"), "");
    EXPECT_EQ(sent(), Calls{ "sendEditVip 7 friend 2 1 []" });
    g_game.enableFeature(Kvc::GameVipGroups);
    ASSERT_EQ(m_script.run("g_game.editVip(7, 'friend', 2, true, { 3, 4 })"), "");
    EXPECT_EQ(sent(), Calls{ "sendEditVip 7 friend 2 1 [3,4]" });

    ASSERT_EQ(m_script.run("g_game.removeVip(7)"), "");
    EXPECT_EQ(sent(), Calls{ "sendRemoveVip 7" });
    EXPECT_FALSE(g_game.getVips().contains(7));
}

TEST_F(RequestsTest, TradeRequestsSendTheItemsSubtypeAndCount)
{
    const Position at(100, 101, 7);
    give("plain", item(100, at, 1));
    const ItemPtr fluid = item(FluidId, at, 2);
    fluid->setCountOrSubType(5);
    give("fluid", fluid);
    const ItemPtr coins = item(StackableId, at, 3);
    coins->setCount(25);
    give("coins", coins);
    give("eve", creature(9));

    for (const uint16_t version : { 862, 863 }) {
        g_gameHook.setClientVersion(version);
        const std::string plainSubtype = version == 862 ? "1" : "0";
        ASSERT_EQ(m_script.run("g_game.sellItem(plain, 3, true) g_game.sellItem(fluid, 1, false)"
                               "g_game.requestItemInfo(plain, 2) g_game.requestItemInfo(fluid, 2)"),
                  "");
        EXPECT_EQ(sent(), (Calls{ "sendSellItem 100 " + plainSubtype + " 3 1", "sendSellItem 103 5 1 0",
                                  "sendRequestItemInfo 100 " + plainSubtype + " 2", "sendRequestItemInfo 103 5 2" }))
            << version;
    }

    ASSERT_EQ(m_script.run("g_game.inspectNpcTrade(coins) g_game.inspectNpcTrade(plain)"
                           "g_game.buyItem(coins, 10, true, false) g_game.buyItem(coins, 70000, false, false)"
                           "g_game.requestTrade(plain, eve)"
                           "g_game.requestTrade(plain, nil) g_game.sellItem(nil, 1, true) g_game.buyItem(nil, 1, true, true)"),
              "");
    // The amount crosses as 16 bits: 70000 keeps its low bits, 4464.
    EXPECT_EQ(sent(), (Calls{ "sendInspectNpcTrade 104 25", "sendInspectNpcTrade 100 1", "sendBuyItem 104 25 10 1 0",
                              "sendBuyItem 104 25 4464 0 0",
                              "sendRequestTrade 100,101,7 100 1 9" }));
}

TEST_F(RequestsTest, EquippingSendsTheCountOrSubtypeWithoutAClassification)
{
    const ItemPtr coins = item(StackableId, Position(100, 101, 7), 1);
    coins->setCount(7);
    give("coins", coins);
    for (const bool classified : { false, true }) {
        g_game.setFeature(Kvc::GameThingUpgradeClassification, classified);
        ASSERT_EQ(m_script.run("g_game.equipItem(coins) g_game.equipItemId(104, 2) g_game.equipItemId(60000, 2)"
                               "g_game.equipItem(nil)"),
                  "");
        EXPECT_EQ(sent(), (Calls{ "sendEquipItemWithCountOrSubType 104 7", "sendEquipItemWithCountOrSubType 104 2",
                                  "sendEquipItemWithCountOrSubType 60000 2" }));
    }
}

TEST_F(RequestsTest, QuickLootSendsTheOriginForAnItemOnTheGroundOnly)
{
    give("ground", item(100, Position(100, 101, 7), 2));
    // An item without a position counts as in a slot: its floor is its stack position.
    give("nowhere", item(101, Position(), 4));
    ASSERT_EQ(m_script.run("g_game.sendQuickLoot(1, ground) g_game.sendQuickLoot(2, nowhere) g_game.sendQuickLoot(3, nil)"), "");
    EXPECT_EQ(sent(), (Calls{ "sendQuickLoot 1 100,101,7 100 2", "sendQuickLoot 2 0,0,0 101 255", "sendQuickLoot 3 0,0,0 0 0" }));
}

TEST_F(RequestsTest, LeavingTheMarketSendsBeforeTheHook)
{
    ASSERT_EQ(m_script.run("g_game.onMarketLeave = function() record('onMarketLeave', #log) end"), "");
    ASSERT_EQ(m_script.run("g_game.leaveMarket()"), "");
    EXPECT_EQ(sent(), Calls{ "sendMarketLeave" });
    EXPECT_EQ(hooks(), "onMarketLeave 0");
}

TEST_F(RequestsTest, TaskBoardMapsEachCallToItsActionCode)
{
    const struct
    {
        const char* script;
        std::string sent;
        std::string warning;
    } cases[] = {
        { "g_game.bountyTaskAction(0, 9)", "sendTaskBoardAction 3 0 0", "" },
        { "g_game.bountyTaskAction(1, 9)", "sendTaskBoardAction 5 9 0", "" },
        { "g_game.bountyTaskAction(2, 9)", "sendTaskBoardAction 6 0 0", "" },
        { "g_game.bountyTaskAction(3, 1)", "sendTaskBoardAction 2 0 0", "" },
        { "g_game.bountyTaskAction(3, 3)", "sendTaskBoardAction 2 2 0", "" },
        { "g_game.bountyTaskAction(3, 7)", "sendTaskBoardAction 2 3 0", "" },
        { "g_game.bountyTaskAction(3, 0)", "sendTaskBoardAction 2 1 0", "ToServerDifficulty received invalid UI difficulty 0" },
        { "g_game.bountyTaskAction(4, 9)", "sendTaskBoardAction 0 0 0", "" },
        { "g_game.bountyTaskAction(5, 9)", "sendTaskBoardAction 4 0 0", "" },
        { "g_game.bountyTaskAction(6, 9)", "", "Unknown bounty task action type 6" },
        { "g_game.weeklyTaskAction(0, 2)", "sendTaskBoardAction 9 1 0", "" },
        { "g_game.weeklyTaskAction(0, 0)", "sendTaskBoardAction 9 1 0", "ToServerDifficulty received invalid UI difficulty 0" },
        { "g_game.weeklyTaskAction(1, 9)", "sendTaskBoardAction 8 9 0", "" },
        { "g_game.weeklyTaskAction(2, 9)", "sendTaskBoardAction 1 0 0", "" },
        { "g_game.weeklyTaskAction(3, 9)", "", "Unknown weekly task action type 3" },
        { "g_game.taskHuntingShopRequest()", "sendTaskBoardAction 10 0 0", "" },
        // The offer crosses as a byte: 70000 keeps its low 8 bits.
        { "g_game.taskHuntingShopPurchase(70000)", "sendTaskBoardAction 11 112 0", "" },
        { "g_game.bountyTalismanUpgrade(3)", "sendTaskBoardAction 7 3 0", "" },
        { "g_game.bountyTalismanUpgrade(4)", "", "BountyTalismanUpgrade: invalid pathIndex 4" },
        { "g_game.bountyPreferredAction(0, 5, 6)", "sendTaskBoardAction 0 0 0", "" },
        { "g_game.bountyPreferredAction(1, 5, 6)", "sendTaskBoardAction 12 5 0", "" },
        { "g_game.bountyPreferredAction(1, 0, 6)", "", "" },
        { "g_game.bountyPreferredAction(2, 5, 6)", "sendTaskBoardAction 15 5 6", "" },
        { "g_game.bountyPreferredAction(2, 5, 0)", "", "" },
        { "g_game.bountyPreferredAction(3, 5, 6)", "sendTaskBoardAction 16 5 6", "" },
        { "g_game.bountyPreferredAction(3, 0, 6)", "", "" },
        { "g_game.bountyPreferredAction(4, 5, 6)", "sendTaskBoardAction 13 5 0", "" },
        { "g_game.bountyPreferredAction(4, 0, 6)", "", "" },
        { "g_game.bountyPreferredAction(5, 5, 6)", "sendTaskBoardAction 14 5 0", "" },
        { "g_game.bountyPreferredAction(5, 0, 0)", "", "" },
        { "g_game.bountyPreferredAction(6, 5, 6)", "", "Unknown bounty preferred action type 6" },
    };
    std::string warnings;
    g_logger.setOnLog([&warnings](Fw::LogLevel level, std::string_view message, long long) {
        if (level == Fw::LogWarning)
            warnings += message;
    });
    for (const auto& c : cases) {
        ASSERT_EQ(m_script.run(c.script), "") << c.script;
        EXPECT_EQ(sent(), c.sent.empty() ? Calls{} : Calls{ c.sent }) << c.script;
        m_clock.poll();
        EXPECT_EQ(std::exchange(warnings, {}), c.warning) << c.script;
    }
    g_logger.setOnLog(nullptr);

    g_game.setOnline(false);
    ASSERT_EQ(m_script.run("g_game.bountyTaskAction(3, 0) g_game.bountyTalismanUpgrade(9)"), "");
    EXPECT_EQ(sent(), Calls{});
}

} // namespace
