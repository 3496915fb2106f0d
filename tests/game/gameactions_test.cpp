#include "actionstest.h"

#include "app/core/logger.h"
#include "game/objects/container.h"
#include "net/gamefeature.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using ActionsTest = qentest::ActionsTest;
using Calls = std::vector<std::string>;

// The protocol version may only change offline.
void useProtocolVersion(uint16_t version)
{
    g_game.setOnline(false);
    g_game.setProtocolVersion(version);
    g_game.setOnline(true);
}

TEST_F(ActionsTest, WalkSendsTheStepOfEachDirectionAndRaisesItsHooks)
{
    listen("onWalk");
    listen("onForceWalk");
    const char* steps[] = { "sendWalkNorth",     "sendWalkEast",      "sendWalkSouth",     "sendWalkWest",
                            "sendWalkNorthEast", "sendWalkSouthEast", "sendWalkSouthWest", "sendWalkNorthWest" };
    for (int d = 0; d <= 9; ++d) {
        const std::string n = std::to_string(d);
        EXPECT_EQ(m_script.eval("tostring(g_game.walk(" + n + "))"), d == 8 ? "false" : "true") << d;
        const Calls expected = d < 8 ? Calls{ steps[d] } : Calls{};
        EXPECT_EQ(sent(), expected) << d;
        EXPECT_EQ(hooks(), d == 8 ? "" : "onWalk " + n + "; onForceWalk " + n) << d;

        ASSERT_EQ(m_script.run("g_game.forceWalk(" + n + ")"), "");
        EXPECT_EQ(sent(), expected) << d;
        EXPECT_EQ(hooks(), "onForceWalk " + n) << d;
    }

    g_game.setDead(true);
    EXPECT_EQ(m_script.eval("tostring(g_game.walk(1))"), "false");
    ASSERT_EQ(m_script.run("g_game.forceWalk(1) g_game.turn(1)"), "");
    EXPECT_EQ(sent(), Calls{});
    EXPECT_EQ(hooks(), "");
}

TEST_F(ActionsTest, TurnSendsOnlyTheFourMainDirectionsAndStopEndsAFollowFirst)
{
    ASSERT_EQ(m_script.run("for d = 0, 9 do g_game.turn(d) end"), "");
    EXPECT_EQ(sent(), (Calls{ "sendTurnNorth", "sendTurnEast", "sendTurnSouth", "sendTurnWest" }));

    useProtocolVersion(963);
    g_game.follow(creature(9));
    sent();
    ASSERT_EQ(m_script.run("g_game.stop()"), "");
    EXPECT_EQ(sent(), (Calls{ "sendFollow 0 9", "sendStop" }));
    EXPECT_EQ(g_game.getFollowingCreature(), nullptr);
    ASSERT_EQ(m_script.run("g_game.stop()"), "");
    EXPECT_EQ(sent(), Calls{ "sendStop" });
}

class AutoWalkTest : public ActionsTest
{
protected:
    void SetUp() override
    {
        ActionsTest::SetUp();
        g_game.enableFeature(Kvc::GameAllowPreWalk);
        qentest::FakeMapServices::TileFacts east;
        east.position = Position(101, 100, 7);
        m_east = m_map.addTile(east);
        ASSERT_EQ(m_script.run("g_game.onAutoWalk = function(player, path)\n"
                               "  record('onAutoWalk', player == g_game.getLocalPlayer(), #path, path[1])\n"
                               "end"),
                  "");
    }
    TilePtr m_east;
};

TEST_F(AutoWalkTest, SendsUpTo127StepsAndPreWalksTheFirst)
{
    const std::string path127 = "local p = {} for i = 1, 127 do p[i] = 1 end ";
    ASSERT_EQ(m_script.run(path127 + "g_game.autoWalk(p, { x = 100, y = 100, z = 7 })"), "");
    const Calls calls = sent();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].rfind("sendAutoWalk [1,1,", 0), 0u);
    EXPECT_EQ(std::count(calls[0].begin(), calls[0].end(), ','), 126);
    EXPECT_EQ(hooks(), "onAutoWalk true 127 1");
    EXPECT_TRUE(m_player->isPreWalking());
    EXPECT_EQ(m_player->getPreWalkPosition(), Position(101, 100, 7));

    std::string errors;
    g_logger.setOnLog([&errors](Fw::LogLevel level, std::string_view message, long long) {
        if (level == Fw::LogError)
            errors += message;
    });
    ASSERT_EQ(m_script.run("local p = {} for i = 1, 128 do p[i] = 1 end g_game.autoWalk(p, { x = 100, y = 100, z = 7 })"), "");
    ASSERT_EQ(m_script.run("g_game.autoWalk({}, { x = 100, y = 100, z = 7 })"), "");
    m_clock.poll();
    g_logger.setOnLog(nullptr);
    EXPECT_EQ(errors, "Auto walk path too great");
    EXPECT_EQ(sent(), Calls{});
    EXPECT_EQ(hooks(), "");
}

TEST_F(AutoWalkTest, PreWalksOnlyWhenEveryConditionHolds)
{
    const struct
    {
        const char* condition;
        std::function<void()> spoil;
        std::function<void()> mend;
    } cases[] = {
        { "all hold", [] {}, [] {} },
        { "no tile", [this] { m_map.factsOf(m_east)->position = Position(90, 90, 7); },
          [this] { m_map.factsOf(m_east)->position = Position(101, 100, 7); } },
        { "no feature", [] { g_game.disableFeature(Kvc::GameAllowPreWalk); }, [] { g_game.enableFeature(Kvc::GameAllowPreWalk); } },
        { "elsewhere", [this] { m_player->setPosition(Position(100, 101, 7)); },
          [this] { m_player->setPosition(Position(100, 100, 7)); } },
        { "not walkable", [this] { m_map.factsOf(m_east)->walkable = false; }, [this] { m_map.factsOf(m_east)->walkable = true; } },
        { "walking", [this] { m_player->Creature::walk(Position(100, 101, 7), Position(100, 100, 7)); },
          [this] { m_player->Creature::stopWalk(); } },
        { "cannot walk", [this] { m_player->setHealthPercent(0); }, [this] { m_player->setHealthPercent(100); } },
        { "a direction beyond the eight", [] {}, [] {} },
    };
    for (const auto& c : cases) {
        c.spoil();
        const std::string first = std::string(c.condition) == "a direction beyond the eight" ? "9" : "1";
        ASSERT_EQ(m_script.run("g_game.autoWalk({ " + first + ", 2 }, { x = 100, y = 100, z = 7 })"), "") << c.condition;
        EXPECT_EQ(m_player->isPreWalking(), std::string(c.condition) == "all hold") << c.condition;
        EXPECT_EQ(sent(), Calls{ "sendAutoWalk [" + first + ",2]" }) << c.condition;
        EXPECT_EQ(hooks(), "onAutoWalk true 2 " + first) << c.condition;
        c.mend();
        m_player->clearPreWalks();
        m_player->Creature::stopWalk();
        m_clock.advance(1000);
    }
}

TEST_F(ActionsTest, LookAndMoveName99ForACreature)
{
    const CreaturePtr eve = creature(9);
    eve->setStackPos(2);
    give("eve", eve);
    give("axe", item(100, Position(100, 101, 7), 1));
    for (const uint16_t version : { 960, 961 }) {
        useProtocolVersion(version);
        ASSERT_EQ(m_script.run("g_game.look(eve, true) g_game.look(eve, false) g_game.look(axe, true) g_game.look(nil, true)"), "");
        EXPECT_EQ(sent(), (Calls{ version == 960 ? "sendLook 101,100,7 99 2" : "sendLookCreature 9", "sendLook 101,100,7 99 2",
                                  "sendLook 100,101,7 100 1" }))
            << version;
    }

    ASSERT_EQ(m_script.run("g_game.move(axe, { x = 100, y = 101, z = 7 }, 5)"
                           "g_game.move(axe, { x = 100, y = 102, z = 7 }, -5)"
                           "g_game.move(axe, { x = 100, y = 103, z = 7 }, 70000)"
                           "g_game.move(eve, { x = 102, y = 100, z = 7 }, 0)"
                           "g_game.move(nil, { x = 102, y = 100, z = 7 }, 1)"
                           "g_game.moveToParentContainer(axe, 0) g_game.moveToParentContainer(axe, 3)"
                           "g_game.rotate(axe) g_game.wrap(axe) g_game.rotate(nil)"),
              "");
    EXPECT_EQ(sent(), (Calls{ "sendMove 100,101,7 100 1 100,102,7 1", "sendMove 100,101,7 100 1 100,103,7 65535",
                              "sendMove 101,100,7 99 2 102,100,7 1",
                              "sendMove 100,101,7 100 1 100,101,254 3", "sendRotateItem 100,101,7 100 1",
                              "sendWrapItem 100,101,7 100 1" }));
}

TEST_F(ActionsTest, UsingSendsFromTheInventoryForAnItemWithoutAPositionAndRaisesItsHooks)
{
    ASSERT_EQ(m_script.run("g_game.onUse = function(...) record('onUse', ...) end\n"
                           "g_game.onUseWith = function(from, id, target, stackPos)\n"
                           "  record('onUseWith', from, id, target:getId(), stackPos)\n"
                           "end"),
              "");
    give("axe", item(100, Position(100, 101, 7), 1));
    give("rune", item(101, Position(), 3));
    give("eve", creature(9));
    give("door", item(102, Position(101, 101, 7), 2));
    g_game.setContainer(0, std::make_shared<Container>(0, 8, "bag", Item::create(100), false, true, false, 0, 0));

    ASSERT_EQ(m_script.run("g_game.use(axe) g_game.use(rune) g_game.use(nil)"), "");
    EXPECT_EQ(sent(), (Calls{ "sendUseItem 100,101,7 100 1 1", "sendUseItem 65535,0,0 101 255 1" }));
    EXPECT_EQ(hooks(), "onUse {x=100,y=101,z=7} 100 1 0; onUse {x=65535,y=0,z=0} 101 255 0");

    ASSERT_EQ(m_script.run("g_game.useWith(axe, eve) g_game.useWith(rune, door) g_game.useWith(axe, nil) g_game.useWith(nil, door)"),
              "");
    EXPECT_EQ(sent(), (Calls{ "sendUseOnCreature 100,101,7 100 1 9", "sendUseItemWith 65535,0,0 101 255 101,101,7 102 2" }));
    EXPECT_EQ(hooks(), "onUseWith {x=100,y=101,z=7} 100 9 1; onUseWith {x=65535,y=0,z=0} 101 102 255");

    ASSERT_EQ(m_script.run("g_game.useInventoryItem(0) g_game.useInventoryItem(105) g_game.useInventoryItem(104)"), "");
    EXPECT_EQ(sent(), Calls{ "sendUseItem 65535,0,0 104 0 0" });
    EXPECT_EQ(hooks(), "onUse {x=65535,y=0,z=0} 104 0 0");
}

TEST_F(ActionsTest, UsingAnInventoryItemWithATargetLooksTheItemUpBefore780)
{
    give("door", item(102, Position(101, 101, 7), 2));
    // A slot's item sends from the inventory position, with its floor as the stack position.
    const ItemPtr worn = item(101, Position(65535, 6, 3), 0);
    m_player->setInventoryItem(Kvc::InventorySlotLeft, worn);
    for (const uint16_t version : { 779, 780 }) {
        g_gameHook.setClientVersion(version);
        g_game.setOnline(false);
        g_game.setClientVersion(version);
        g_game.setOnline(true);
        ASSERT_EQ(m_script.run("g_game.useInventoryItemWith(101, door) g_game.useInventoryItemWith(102, door)"
                               "g_game.useInventoryItemWith(101, nil)"),
                  "");
        EXPECT_EQ(sent(), (Calls{ version == 779 ? "sendUseItemWith 65535,0,0 101 3 101,101,7 102 2"
                                                 : "sendUseItemWith 65535,0,0 101 0 101,101,7 102 2",
                                  "sendUseItemWith 65535,0,0 102 0 101,101,7 102 2" }))
            << version;
    }
}

TEST_F(ActionsTest, OpenUsesThePreviousContainersIdOrTheFirstFreeOne)
{
    give("bag", item(100, Position(100, 101, 7), 1));
    for (const int id : { 0, 1, 3 })
        g_game.setContainer(id, std::make_shared<Container>(id, 8, "box", Item::create(100), false, true, false, 0, 0));
    give("box", g_game.getContainer(3));
    EXPECT_EQ(m_script.eval("g_game.open(bag, nil)"), "2");
    EXPECT_EQ(m_script.eval("g_game.open(bag, box)"), "3");
    EXPECT_EQ(m_script.eval("g_game.open(nil, box)"), "-1");
    EXPECT_EQ(sent(), (Calls{ "sendUseItem 100,101,7 100 1 2", "sendUseItem 100,101,7 100 1 3" }));
    g_game.setOnline(false);
    EXPECT_EQ(m_script.eval("g_game.open(bag, box)"), "-1");
    EXPECT_EQ(sent(), Calls{});
}

TEST_F(ActionsTest, FindingAnItemSearchesTheSlotsThenTheContainersInTheirOrder)
{
    for (const int id : { 4, 1, 7 }) {
        const auto container = std::make_shared<Container>(id, 8, "box", Item::create(100), false, true, false, 0, 0);
        container->onAddItem(Item::create(static_cast<uint16_t>(100 + id % 3)), 0);
        g_game.setContainer(id, container);
    }
    std::vector<ContainerPtr> inOrder;
    for (const auto& [id, container] : g_game.getContainers())
        inOrder.push_back(container);
    // The last container gets the first one's item id too: the first one still wins.
    const ItemPtr first = inOrder.front()->getItem(0);
    inOrder.back()->onAddItem(Item::create(first->getId()), 0);
    g_game.setOnline(false);
    give("wanted", static_cast<int>(first->getId()));
    EXPECT_EQ(m_script.eval("tostring(g_game.findItemInContainers(wanted, -1, 0) == g_game.getContainers()[" +
                            std::to_string(inOrder.front()->getId()) + "]:getItem(0))"),
              "true");
    EXPECT_EQ(g_game.findItemInContainers(first->getId(), -1, 0), first);
    EXPECT_EQ(g_game.findItemInContainers(first->getId(), -1, 1), nullptr);
    EXPECT_EQ(g_game.findItemInContainers(150, -1, 0), nullptr);

    const ItemPtr head = Item::create(101);
    const ItemPtr fluid = Item::create(FluidId);
    fluid->setCountOrSubType(4);
    m_player->setInventoryItem(Kvc::InventorySlotHead, head);
    m_player->setInventoryItem(Kvc::InventorySlotLeft, fluid);
    for (const uint16_t version : { 862, 863 }) {
        g_gameHook.setClientVersion(version);
        EXPECT_EQ(g_game.findItem(101, -1), head) << version;
        EXPECT_EQ(g_game.findItem(101, version == 862 ? 1 : 0), head) << version;
        EXPECT_NE(g_game.findItem(101, version == 862 ? 0 : 1), head) << version;
        EXPECT_EQ(g_game.findItem(FluidId, 4), fluid) << version;
        EXPECT_EQ(g_game.findItem(FluidId, 5), nullptr) << version;
    }
}

class TargetsTest : public ActionsTest
{
protected:
    void SetUp() override
    {
        ActionsTest::SetUp();
        listen("onAttackingCreatureChange");
        listen("onFollowingCreatureChange");
        listen("onCancelAttackAndFollow");
        m_eve = creature(9);
        m_bob = creature(12);
        m_eve->setName("Eve");
        m_bob->setName("Bob");
        ASSERT_EQ(m_script.run("function show(v) if type(v) == 'userdata' then return v:getName() end return tostring(v) end"), "");
        give("eve", m_eve);
        give("bob", m_bob);
        give("me", m_player);
    }
    CreaturePtr m_eve;
    CreaturePtr m_bob;
};

TEST_F(TargetsTest, ASecondAttackOrFollowCancelsTheTargetAndTheSequenceFollowsTheVersion)
{
    for (const uint16_t version : { 962, 963 }) {
        useProtocolVersion(version);
        const uint32_t before = g_game.getActionSequence();
        const uint32_t step = version == 962 ? 1 : 0;
        ASSERT_EQ(m_script.run("g_game.attack(eve)"), "");
        const uint32_t afterAttack = version == 962 ? before + 1 : 9;
        EXPECT_EQ(sent(), Calls{ "sendAttack 9 " + std::to_string(afterAttack) }) << version;
        EXPECT_EQ(hooks(), "onAttackingCreatureChange Eve nil") << version;
        ASSERT_EQ(m_script.run("g_game.attack(eve)"), "");
        EXPECT_EQ(sent(), Calls{ "sendAttack 0 " + std::to_string(afterAttack + step) }) << version;
        EXPECT_EQ(hooks(), "onAttackingCreatureChange nil Eve") << version;

        ASSERT_EQ(m_script.run("g_game.follow(bob) g_game.cancelFollow()"), "");
        const uint32_t afterFollow = version == 962 ? afterAttack + 2 : 12;
        EXPECT_EQ(sent(), (Calls{ "sendFollow 12 " + std::to_string(afterFollow),
                                  "sendFollow 0 " + std::to_string(afterFollow + step) }))
            << version;
        EXPECT_EQ(hooks(), "onFollowingCreatureChange Bob nil; onFollowingCreatureChange nil Bob") << version;
    }
    ASSERT_EQ(m_script.run("g_game.attack(me) g_game.follow(me)"), "");
    EXPECT_EQ(sent(), Calls{});
}

TEST_F(TargetsTest, ANewAttackEndsTheFollowFirstAndTheReverse)
{
    useProtocolVersion(963);
    ASSERT_EQ(m_script.run("g_game.follow(bob)"), "");
    hooks();
    sent();
    ASSERT_EQ(m_script.run("g_game.attack(eve)"), "");
    EXPECT_EQ(sent(), (Calls{ "sendFollow 0 12", "sendAttack 9 9" }));
    EXPECT_EQ(hooks(), "onFollowingCreatureChange nil Bob; onAttackingCreatureChange Eve nil");
    ASSERT_EQ(m_script.run("g_game.follow(bob)"), "");
    EXPECT_EQ(sent(), (Calls{ "sendAttack 0 9", "sendFollow 12 12" }));
    EXPECT_EQ(hooks(), "onAttackingCreatureChange nil Eve; onFollowingCreatureChange Bob nil");
}

TEST_F(TargetsTest, CancellingBothClearsFollowThenAttackAndKeepsTheSequence)
{
    useProtocolVersion(962);
    ASSERT_EQ(m_script.run("g_game.attack(eve)"), "");
    g_game.setFollowingCreature(m_bob);
    hooks();
    sent();
    const uint32_t sequence = g_game.getActionSequence();
    ASSERT_EQ(m_script.run("g_game.cancelAttackAndFollow()"), "");
    EXPECT_EQ(sent(), Calls{ "sendCancelAttackAndFollow" });
    EXPECT_EQ(hooks(), "onFollowingCreatureChange nil Bob; onAttackingCreatureChange nil Eve; onCancelAttackAndFollow");
    EXPECT_EQ(g_game.getActionSequence(), sequence);
}

TEST_F(TargetsTest, TheServersClearTargetMatchesTheSequence)
{
    useProtocolVersion(962);
    const struct
    {
        uint32_t sequence;
        bool clears;
    } cases[] = { { 0, true }, { 1, true }, { 5, false } };
    for (const auto& c : cases) {
        ASSERT_EQ(m_script.run("g_game.attack(eve)"), "");
        ASSERT_EQ(g_game.getActionSequence(), 1u);
        sent();
        hooks();
        g_game.processClearTarget(c.sequence);
        EXPECT_EQ(g_game.getAttackingCreature() == nullptr, c.clears) << c.sequence;
        EXPECT_EQ(sent(), c.clears ? Calls{ "sendAttack 0 2" } : Calls{}) << c.sequence;
        EXPECT_EQ(hooks(), c.clears ? "onAttackingCreatureChange nil Eve" : "") << c.sequence;
        g_game.setAttackingCreature(nullptr);
        hooks();
        g_game.setOnline(false);
        g_game.resetSessionState();
        g_game.setLocalPlayer(m_player);
        g_game.setOnline(true);
    }
}

} // namespace
