#include "kit/sessiontest.h"

#include "game/objects/container.h"
#include "game/session/game.h"
#include "game/luavalues/gameluavalues.h"
#include "game/objects/item.h"
#include "game/creatures/localplayer.h"
#include "net/gamefeature.h"
#include "net/gamehook.h"
#include "script/luainterface.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using GameEventsTest = qentest::SessionTest;

TEST_F(GameEventsTest, ForwardingEventsPassTheirArgumentsInOrder)
{
    struct Case
    {
        std::string hook;
        std::function<void()> process;
        std::string logged;
    };
    const Position at(100, 200, 7);
    const Case cases[] = {
        { "onUpdateNeeded", [] { g_game.processUpdateNeeded("abc"); }, "abc" },
        { "onLoginError", [] { g_game.processLoginError("bad password"); }, "bad password" },
        { "onLoginAdvice", [] { g_game.processLoginAdvice("read"); }, "read" },
        { "onLoginWait", [] { g_game.processLoginWait("full", 30); }, "full 30" },
        { "onSessionEnd", [] { g_game.processSessionEnd(3); }, "3" },
        { "onTutorialHint", [] { g_game.processTutorialHint(9); }, "9" },
        { "onRuleViolationLock", [] { g_game.processRuleViolationLock(); }, "" },
        { "onRuleViolationChannel", [] { g_game.processRuleViolationChannel(513); }, "513" },
        { "onRuleViolationRemove", [] { g_game.processRuleViolationRemove("Eve"); }, "Eve" },
        { "onRuleViolationCancel", [] { g_game.processRuleViolationCancel("Bob"); }, "Bob" },
        { "onCloseNpcTrade", [] { g_game.processCloseNpcTrade(); }, "" },
        { "onCloseTrade", [] { g_game.processCloseTrade(); }, "" },
        { "onPlayerHelpersUpdate", [] { g_game.processPlayerHelpers(65535); }, "65535" },
        { "onTextMessage", [] { g_game.processTextMessage(Kvc::MessageMode::Look, "You see"); },
          std::to_string(static_cast<int>(Kvc::MessageMode::Look)) + " You see" },
        { "onTalk", [at] { g_game.processTalk("Eve", 8, Kvc::MessageMode::Say, "hi", 5, at); },
          "Eve 8 " + std::to_string(static_cast<int>(Kvc::MessageMode::Say)) + " hi 5 {x=100,y=200,z=7}" },
        { "onOpenChannel", [] { g_game.processOpenChannel(4, "Trade"); }, "4 Trade" },
        { "onOpenPrivateChannel", [] { g_game.processOpenPrivateChannel("Eve"); }, "Eve" },
        { "onOpenOwnPrivateChannel", [] { g_game.processOpenOwnPrivateChannel(10, "Eve's"); }, "10 Eve's" },
        { "onCloseChannel", [] { g_game.processCloseChannel(4); }, "4" },
        { "onChannelList", [] { g_game.processChannelList({ { 4, "Trade" }, { 7, "Help" } }); }, "{{4,Trade},{7,Help}}" },
        { "onAddAutomapFlag", [at] { g_game.processAddAutomapFlag(at, 2, "depot"); }, "{x=100,y=200,z=7} 2 depot" },
        { "onRemoveAutomapFlag", [at] { g_game.processRemoveAutomapFlag(at, 2, "depot"); }, "{x=100,y=200,z=7} 2 depot" },
        { "onEditText", [] { g_game.processEditText(4000000000u, 2597, 512, "text", "Eve", ""); }, "4000000000 2597 512 text Eve " },
        { "onEditList", [] { g_game.processEditList(11, 3, "Eve\nBob"); }, "11 3 Eve\nBob" },
        { "onInspectionState", [] { g_game.processInspectionState(268435457u, 1); }, "268435457 1" },
    };
    for (const Case& c : cases) {
        // No handler: nothing to call, nothing logged.
        c.process();
        EXPECT_EQ(hooks(), "") << c.hook;
        listen(c.hook);
        c.process();
        EXPECT_EQ(hooks(), c.logged.empty() ? c.hook : c.hook + " " + c.logged);
    }
}

TEST_F(GameEventsTest, PlayerModesRaiseAllFourHooksEvenWhenEqual)
{
    for (const char* hook : { "onFightModeChange", "onChaseModeChange", "onSafeFightChange", "onPVPModeChange" })
        listen(hook);
    g_game.processPlayerModes(Kvc::FightBalanced, Kvc::ChaseOpponent, true, Kvc::PVPWhiteDove);
    EXPECT_EQ(hooks(), "onFightModeChange 2; onChaseModeChange 1; onSafeFightChange true; onPVPModeChange 0");
    g_game.processPlayerModes(Kvc::FightDefensive, Kvc::DontChase, false, Kvc::PVPWhiteHand);
    EXPECT_EQ(hooks(), "onFightModeChange 3; onChaseModeChange 0; onSafeFightChange false; onPVPModeChange 1");
    EXPECT_EQ(m_script.eval("g_game.getFightMode() .. g_game.getChaseMode() .. tostring(g_game.isSafeFight()) .. g_game.getPVPMode()"),
              "30false1");
}

TEST_F(GameEventsTest, GatedCountersNeedAnActingGame)
{
    listen("onOpenPvpSituationsChange");
    listen("onUnjustifiedPointsChange");
    const Game::UnjustifiedPoints points{ 1, 2, 3, 4, 5, 6, 7 };
    const auto offer = [&points] {
        g_game.processOpenPvpSituationsChange(2);
        g_game.processUnjustifiedStats(points);
    };
    // Not online.
    g_game.enableFeature(Kvc::GameUnjustifiedPoints);
    offer();
    EXPECT_EQ(hooks(), "");

    // Online without the feature: only the situations.
    g_game.disableFeature(Kvc::GameUnjustifiedPoints);
    start();
    offer();
    EXPECT_EQ(hooks(), "onOpenPvpSituationsChange 2");
    EXPECT_EQ(g_game.getOpenPvpSituations(), 2);
    EXPECT_EQ(g_game.getUnjustifiedPoints(), Game::UnjustifiedPoints{});

    // With the feature, stored once; equal values raise nothing.
    g_game.enableFeature(Kvc::GameUnjustifiedPoints);
    offer();
    EXPECT_EQ(hooks(), "onUnjustifiedPointsChange {killsDay=1,killsDayRemaining=2,killsMonth=5,killsMonthRemaining=6,"
                       "killsWeek=3,killsWeekRemaining=4,skullTime=7}");
    offer();
    EXPECT_EQ(hooks(), "");

    // Dead: nothing.
    g_game.processDeath(0, 0);
    g_game.processOpenPvpSituationsChange(5);
    g_game.processUnjustifiedStats({});
    EXPECT_EQ(hooks(), "");
    EXPECT_EQ(g_game.getOpenPvpSituations(), 2);
}

TEST_F(GameEventsTest, GMActionsReplaceTheListAndMakeAGamemaster)
{
    listen("onGMActions");
    EXPECT_EQ(m_script.eval("g_game.isGM()"), "false");
    g_game.processGMActions({ 3, 1, 3 });
    EXPECT_EQ(hooks(), "onGMActions {3,1,3}");
    EXPECT_EQ(m_script.eval("show(g_game.getGMActions()) .. tostring(g_game.isGM())"), "{3,1,3}true");
    g_game.processGMActions({});
    EXPECT_EQ(hooks(), "onGMActions {}");
    EXPECT_FALSE(g_game.isGM());
}

TEST_F(GameEventsTest, InventoryItemsTakeTheirSlotPosition)
{
    start();
    const auto item = std::make_shared<Item>();
    g_game.processInventoryChange(Kvc::InventorySlotBack, item);
    EXPECT_EQ(item->getPosition(), Position(65535, Kvc::InventorySlotBack, 0));
    EXPECT_EQ(g_game.getLocalPlayer()->getInventoryItem(Kvc::InventorySlotBack), item);
    g_game.processInventoryChange(Kvc::InventorySlotBack, nullptr);
    EXPECT_FALSE(g_game.getLocalPlayer()->getInventoryItem(Kvc::InventorySlotBack));
    EXPECT_EQ(item->getPosition(), Position(65535, Kvc::InventorySlotBack, 0));
    // Without a player there is no inventory to change.
    g_game.forceLogout();
    g_game.processInventoryChange(Kvc::InventorySlotHead, item);
}

TEST_F(GameEventsTest, VipsAreAddedAndChangeStateEvenWhenUnknown)
{
    listen("onAddVip");
    listen("onVipStateChange");
    g_game.processVipAdd(3000000000u, "Eve", 1, "friend", 4, true, { 2, 5 });
    EXPECT_EQ(hooks(), "onAddVip 3000000000 Eve 1 friend 4 true {2,5}");
    g_game.processVipStateChange(3000000000u, 0);
    g_game.processVipStateChange(9, 2);
    EXPECT_EQ(hooks(), "onVipStateChange 3000000000 0 {2,5}; onVipStateChange 9 2 {}");
    EXPECT_EQ(m_script.eval("show(g_game.getVips())"), "{{,2,,0,false,{}},{Eve,0,friend,4,true,{2,5}}}");
}

TEST_F(GameEventsTest, NamesGetCapitalsOnlyWithTheFeature)
{
    struct Case
    {
        std::string name;
        std::string formatted;
    };
    const Case cases[] = {
        { "old red dragon", "Old Red Dragon" },
        { "two  spaces", "Two  Spaces" },
        { " leading", " Leading" },
        { "\xe9l\xe8ve ok", "\xe9l\xe8ve Ok" },
        { "Already Up", "Already Up" },
        { "", "" },
        { "x1 9lives", "X1 9lives" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(g_game.formatCreatureName(c.name), c.name);
    g_game.enableFeature(Kvc::GameFormatCreatureName);
    for (const Case& c : cases)
        EXPECT_EQ(g_game.formatCreatureName(c.name), c.formatted);
}

TEST_F(GameEventsTest, AContainerReopenedUnderItsIdAnnouncesItselfBeforeTheOldOneCloses)
{
    ASSERT_EQ(m_script.run("function Container:onOpen(previous) log[#log + 1] = 'open ' .. self:getName() .. ' ' .. "
                           "(previous and previous:getName() or 'nil') end\n"
                           "function Container:onClose() log[#log + 1] = 'close ' .. self:getName() end"),
              "");
    const auto item = std::make_shared<Item>();
    g_game.processOpenContainer(3, nullptr, "bag", 8, false, { item }, true, false, 1, 0);
    EXPECT_EQ(hooks(), "open bag nil");
    const ContainerPtr bag = g_game.getContainer(3);
    ASSERT_TRUE(bag);
    EXPECT_EQ(bag->getItem(0), item);

    g_game.processOpenContainer(3, nullptr, "backpack", 20, true, {}, true, false, 0, 0);
    EXPECT_EQ(hooks(), "open backpack bag; close bag");
    EXPECT_TRUE(bag->isClosed());
    EXPECT_EQ(m_script.eval("g_game.getContainer(3):getName()"), "backpack");

    // Ids never opened change nothing.
    for (const uint8_t id : { 0, 4, 255 }) {
        g_game.processContainerAddItem(id, item, 0);
        g_game.processContainerUpdateItem(id, 0, item);
        g_game.processContainerRemoveItem(id, 0, nullptr);
        g_game.processCloseContainer(id);
    }
    EXPECT_EQ(hooks(), "");
    EXPECT_EQ(g_game.getContainers().size(), 1u);

    g_game.processContainerAddItem(3, item, 0);
    EXPECT_EQ(g_game.getContainer(3)->getItemsCount(), 1);
    g_game.processCloseContainer(3);
    EXPECT_EQ(hooks(), "close backpack");
    EXPECT_EQ(m_script.eval("g_game.getContainer(3)"), "nil");

    // The reset closes what is still open.
    g_game.processOpenContainer(1, nullptr, "depot", 30, false, {}, true, false, 0, 0);
    g_game.processOpenContainer(2, nullptr, "quiver", 5, false, {}, true, false, 0, 0);
    hooks();
    g_game.resetSessionState();
    const std::string closed = hooks();
    EXPECT_TRUE(closed == "close depot; close quiver" || closed == "close quiver; close depot") << closed;
    EXPECT_TRUE(g_game.getContainers().empty());
}

TEST_F(GameEventsTest, InspectionAndImbuementRecordsReachScriptsAsKeyedTables)
{
    const auto item = std::make_shared<Item>();
    CharacterInspectionData data;
    data.inspectionType = 1;
    data.creatureId = 268435456u;
    data.playerName = "Eve";
    data.outfit.setId(128);
    data.inventoryItems.push_back({ 2, "amulet", item, { 7, 300 }, { { "Weight", "4.2 oz" } } });
    data.playerDescriptions = { { "Level", "80" }, { "Vocation", "Druid" } };
    ASSERT_EQ(m_script.run("function g_game.onParseCyclopediaCharacterInspection(d) inspected = d end"), "");
    g_game.processCyclopediaCharacterInspection(data);
    EXPECT_EQ(m_script.eval("inspected.inspectionType .. ' ' .. inspected.creatureId .. ' ' .. inspected.playerName .. ' ' .. "
                            "inspected.outfit.type"),
              "1 268435456 Eve 128");
    EXPECT_EQ(m_script.eval("show(inspected.playerDescriptions)"), "{{key=Level,value=80},{key=Vocation,value=Druid}}");
    const auto entry = "inspected.inventoryItems[1]";
    EXPECT_EQ(m_script.eval(std::string(entry) + ".slot .. ' ' .. " + entry + ".name .. ' ' .. show(" + entry +
                            ".imbuements) .. ' ' .. show(" + entry + ".descriptions)"),
              "2 amulet {7,300} {{key=Weight,value=4.2 oz}}");
    EXPECT_EQ(m_script.eval(std::string(entry) + ".item ~= nil"), "true");

    Imbuement imbuement{ 5, "Vampirism", "leech", "Basic", 12, 72000, true, { { item, "vampire teeth" } }, 15000, 90, 10000 };
    push_luavalue(imbuement);
    g_lua.setGlobal("imbuement");
    EXPECT_EQ(m_script.eval("show({ imbuement.id, imbuement.name, imbuement.description, imbuement.group, imbuement.imageId, "
                            "imbuement.duration, imbuement.premiumOnly, imbuement.cost, imbuement.successRate, "
                            "imbuement.protectionCost, imbuement.sources[1].description, imbuement.sources[1].item ~= nil })"),
              "{5,Vampirism,leech,Basic,12,72000,true,15000,90,10000,vampire teeth,true}");
}

} // namespace
