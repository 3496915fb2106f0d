#include "actionstest.h"

#include "app/core/logger.h"
#include "net/gamefeature.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

const Position Start(100, 100, 7);
const Position East(101, 100, 7);

// The player at (100, 100, 7) with speed 500 (300 ms steps on ground
// speed 150), the squares around it walkable, a handler that records the
// player's walking events, and pre-walking allowed.
class WalkTest : public qentest::ActionsTest
{
protected:
    void SetUp() override
    {
        ActionsTest::SetUp();
        for (int x = 99; x <= 103; ++x) {
            for (int y = 99; y <= 101; ++y) {
                qentest::FakeMapServices::TileFacts facts;
                facts.position = Position(x, y, 7);
                facts.groundSpeed = 150;
                m_map.addTile(facts);
            }
        }
        m_player->onAppear();
        m_player->setSpeed(500);
        m_player->setHealthPercent(100);
        g_game.enableFeature(Kvc::GameAllowPreWalk);
        give("me", m_player);
        ASSERT_EQ(m_script.run("for _, name in ipairs({ 'onWalkFinish', 'onCancelWalk', 'onAutoWalkFail' }) do\n"
                               "  me[name] = function(self, ...) record(name, ...) end\n"
                               "end\n"
                               "g_game.onAutoWalk = function(player, path) record('onAutoWalk', #path) end"),
                  "");
        settle();
    }
    void TearDown() override
    {
        m_player->stopAutoWalk();
        settle();
        ActionsTest::TearDown();
    }
    // Lets a pending fix-up and a running step end, and forgets what they did.
    void settle()
    {
        m_clock.advance(1100);
        m_player->stopWalk();
        hooks();
        sent();
        m_map.takeCalls();
    }
    // The server moves the player one step, as the map does.
    void serverMove(const Position& to)
    {
        m_player->onDisappear();
        m_player->setPosition(to);
        m_player->allowStepOnAppear();
        m_player->onAppear();
    }
    // Answers the oldest path search.
    void answer(Kvc::PathFindResult status, std::vector<Kvc::Direction> path = {})
    {
        auto searches = m_map.takePathSearches();
        ASSERT_EQ(searches.size(), 1u);
        auto result = std::make_shared<PathFindResult>();
        result->status = status;
        result->path = std::move(path);
        result->start = searches[0].start;
        result->destination = searches[0].destination;
        searches[0].callback(result);
    }
    size_t searchCount() { return m_map.takePathSearches().size(); }
};

TEST_F(WalkTest, AServerMoveConfirmsTheFrontPreWalkWithoutAnimating)
{
    m_player->preWalk(Kvc::East);
    m_clock.advance(300);
    m_player->preWalk(Kvc::East);
    EXPECT_EQ(m_player->getPosition(), Position(102, 100, 7));
    ASSERT_EQ(m_script.run("me.onWalk = function(self, from, to) record('onWalk', from.x, to.x) end"), "");
    hooks();
    serverMove(East);
    EXPECT_EQ(hooks(), "onWalk 100 101");
    EXPECT_TRUE(m_player->isPreWalking());
    EXPECT_EQ(m_player->getPosition(), Position(102, 100, 7));
    EXPECT_EQ(m_player->getLastStepFromPosition(), East);
    EXPECT_FALSE(m_player->isServerWalking());

    // Another square than the front one: the server's own step.
    serverMove(Position(101, 101, 7));
    EXPECT_FALSE(m_player->isPreWalking());
    EXPECT_TRUE(m_player->isServerWalking());
    EXPECT_TRUE(m_player->isWalking());
    EXPECT_EQ(m_player->getLastStepFromPosition(), East);
    EXPECT_EQ(m_player->getLastStepToPosition(), Position(101, 101, 7));
    EXPECT_EQ(m_player->getPosition(), Position(101, 101, 7));
}

TEST_F(WalkTest, TheFixUpShowsTheServerPositionAfterPingOrStepAndIsReArmed)
{
    const struct
    {
        int64_t ping;
        int64_t delay;
    } cases[] = { { 40, 400 }, { 2000, 1000 } };
    for (const auto& c : cases) {
        g_game.ping();
        m_clock.advance(c.ping);
        g_game.processPingBack();
        ASSERT_EQ(g_game.getPing(), c.ping);
        settle();

        m_player->preWalk(Kvc::East);
        m_clock.advance(c.delay - 1);
        EXPECT_TRUE(m_player->isPreWalking()) << c.ping;
        m_clock.advance(1);
        EXPECT_FALSE(m_player->isPreWalking()) << c.ping;
        EXPECT_EQ(m_player->getPosition(), Start);
        settle();
    }

    // A second pre-walk and a speed change each start the wait again.
    for (const std::function<void()>& reArm : std::vector<std::function<void()>>{
             [this] { m_player->preWalk(Kvc::South); }, [this] { m_player->setSpeed(501); } }) {
        m_player->preWalk(Kvc::East);
        m_clock.advance(600);
        reArm();
        m_clock.advance(999);
        EXPECT_TRUE(m_player->isPreWalking());
        m_clock.advance(1);
        EXPECT_FALSE(m_player->isPreWalking());
        settle();
    }
}

TEST_F(WalkTest, AutoWalkSendsALongPathInPartsAndPlansTheRestOnArrival)
{
    g_game.disableFeature(Kvc::GameAllowPreWalk);
    const Position far(300, 100, 7);
    EXPECT_EQ(m_script.eval("tostring(me:autoWalk({ x = 300, y = 100, z = 7 }))"), "true");
    EXPECT_TRUE(m_player->isAutoWalking());
    answer(Kvc::PathFindResultOk, std::vector<Kvc::Direction>(200, Kvc::East));
    EXPECT_EQ(hooks(), "onAutoWalk 127");
    const Calls calls = sent();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(std::count(calls[0].begin(), calls[0].end(), ','), 126);

    m_player->setPosition(Position(226, 100, 7));
    EXPECT_EQ(searchCount(), 0u);
    m_player->setPosition(Position(227, 100, 7));
    auto searches = m_map.takePathSearches();
    ASSERT_EQ(searches.size(), 1u);
    EXPECT_EQ(searches[0].start, Position(227, 100, 7));
    EXPECT_EQ(searches[0].destination, far);

    // The destination reached ends the auto-walk.
    m_player->setPosition(far);
    EXPECT_FALSE(m_player->isAutoWalking());

    EXPECT_EQ(m_script.eval("tostring(me:autoWalk({ x = 300, y = 100, z = 7 }))"), "true");
    EXPECT_EQ(searchCount(), 0u);
    EXPECT_FALSE(m_player->isAutoWalking());
}

TEST_F(WalkTest, FailedSearchesReportAtOnceOrRetryAfterWalkCancels)
{
    m_player->autoWalk(Position(103, 100, 7));
    answer(Kvc::PathFindResultNoWay);
    EXPECT_EQ(hooks(), "onAutoWalkFail 4");
    EXPECT_FALSE(m_player->isAutoWalking());

    // A stale answer: the auto-walk was replaced meanwhile.
    m_player->autoWalk(Position(103, 100, 7));
    auto stale = m_map.takePathSearches();
    m_player->autoWalk(Position(103, 101, 7));
    auto result = std::make_shared<PathFindResult>();
    result->status = Kvc::PathFindResultNoWay;
    result->destination = Position(103, 100, 7);
    stale[0].callback(result);
    EXPECT_EQ(hooks(), "");
    EXPECT_TRUE(m_player->isAutoWalking());
    answer(Kvc::PathFindResultOk, { Kvc::East, Kvc::East, Kvc::East, Kvc::SouthEast });
    hooks();
    sent();

    // The first retry runs at once, the next after 50 ms.
    g_game.processWalkCancel(Kvc::InvalidDirection);
    // The cancel stops the pre-walked step; the retry replaces "onCancelWalk".
    EXPECT_EQ(hooks(), "onWalkFinish");
    m_clock.poll();
    answer(Kvc::PathFindResultOk, { Kvc::East, Kvc::East, Kvc::SouthEast });
    g_game.processWalkCancel(Kvc::InvalidDirection);
    m_clock.advance(49);
    EXPECT_EQ(searchCount(), 0u);
    m_clock.advance(1);
    answer(Kvc::PathFindResultOk, { Kvc::East, Kvc::SouthEast });
    // The retried path starts too soon after the last step to pre-walk.
    EXPECT_EQ(hooks(), "onAutoWalk 3; onAutoWalk 2");
}

TEST_F(WalkTest, AnUnreachableDestinationAfterAWalkCancelGetsFourSearchesThenFails)
{
    m_player->autoWalk(Position(103, 100, 7));
    answer(Kvc::PathFindResultOk, { Kvc::East, Kvc::East, Kvc::East });
    m_player->cancelWalk(Kvc::InvalidDirection);
    hooks();
    for (int search = 1; search <= 4; ++search) {
        m_clock.advance(50);
        EXPECT_EQ(hooks(), "") << search;
        answer(Kvc::PathFindResultNoWay);
    }
    EXPECT_EQ(hooks(), "onAutoWalkFail 4");
    EXPECT_FALSE(m_player->isAutoWalking());
    m_clock.advance(1000);
    EXPECT_EQ(searchCount(), 0u);
}

TEST_F(WalkTest, CancelWalkTurnsOnlyForADirectionAndLocksAPreWalk)
{
    ASSERT_EQ(m_script.run("me.onCancelWalk = function(self, d) record('onCancelWalk', d, self:getDirection()) end"), "");
    m_player->setDirection(Kvc::North);
    m_player->preWalk(Kvc::East);
    m_map.takeCalls();
    m_player->cancelWalk(Kvc::InvalidDirection);
    EXPECT_EQ(hooks(), "onWalkFinish; onCancelWalk 8 1");
    EXPECT_FALSE(m_player->isPreWalking());
    const Calls calls = m_map.takeCalls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "notifyCameraMove 0,0"), calls.end());
    EXPECT_TRUE(m_player->isWalkLocked());
    m_clock.advance(99);
    EXPECT_EQ(m_script.eval("tostring(me:isWalkLocked())"), "true");
    m_clock.advance(1);
    EXPECT_EQ(m_script.eval("tostring(me:isWalkLocked())"), "false");

    m_player->cancelWalk(Kvc::West);
    EXPECT_EQ(hooks(), "onCancelWalk 3 3");
    EXPECT_FALSE(m_player->isWalkLocked());
}

TEST_F(WalkTest, AnUnpassableCreatureOnThePreWalkedSquareCancelsAtTheNextUpdate)
{
    const CreaturePtr blocker = creature(9, East);
    m_map.factsOf(m_map.getTile(East))->creatures = { blocker, m_player };
    // The step's first update runs as it starts.
    m_player->preWalk(Kvc::East);
    EXPECT_EQ(hooks(), "onWalkFinish; onCancelWalk 8");
    EXPECT_FALSE(m_player->isWalking());
    EXPECT_TRUE(m_player->isWalkLocked());
    const Calls calls = m_map.takeCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "notifyTileUpdate 101,100,7 2");
    m_clock.advance(400);
    EXPECT_EQ(m_player->getPosition(), Start);

    blocker->setPassable(true);
    m_player->preWalk(Kvc::East);
    EXPECT_TRUE(m_player->isWalking());
    EXPECT_EQ(hooks(), "");
}

TEST_F(WalkTest, CanWalkChecksHealthLockStepsAndTheStepDuration)
{
    const struct
    {
        const char* situation;
        std::function<void()> arrange;
        bool ignoreLock;
        bool allowed;
    } cases[] = {
        { "idle", [] {}, false, true },
        { "health 0", [this] { m_player->setHealthPercent(0); }, true, false },
        { "locked", [this] { m_player->lockWalk(500); }, false, false },
        { "locked, ignored", [this] { m_player->lockWalk(500); }, true, true },
        { "max steps 0 ahead of the server", [this] { g_game.setWalkMaxSteps(0); m_player->queuePreWalk(East); }, true, false },
        { "max steps 0 at the server", [this] { g_game.setWalkMaxSteps(0); m_player->queuePreWalk(Start); }, true, true },
        { "max steps 2, two pending", [this] { g_game.setWalkMaxSteps(2); m_player->queuePreWalk(East); m_player->queuePreWalk(East); },
          true, true },
        { "max steps 2, three pending", [this] {
              g_game.setWalkMaxSteps(2);
              for (int k = 0; k < 3; ++k)
                  m_player->queuePreWalk(East);
          }, true, false },
        { "pre-walking", [this] { g_game.setWalkMaxSteps(2); m_player->preWalk(Kvc::East); }, true, false },
        { "walking while auto-walking", [this] {
              g_game.setWalkMaxSteps(2);
              m_player->autoWalk(Position(103, 100, 7));
              m_player->preWalk(Kvc::East);
          }, true, true },
        { "server step in progress", [this] { m_player->Creature::walk(Start, East); m_clock.advance(299); }, true, false },
        { "step not over", [this] { m_player->Creature::walk(Start, East); m_player->Creature::stopWalk(); m_clock.advance(299); },
          true, false },
        { "step over", [this] { m_player->Creature::walk(Start, East); m_player->Creature::stopWalk(); m_clock.advance(300); },
          true, true },
    };
    for (const auto& c : cases) {
        c.arrange();
        EXPECT_EQ(m_player->canWalk(c.ignoreLock), c.allowed) << c.situation;
        m_player->setHealthPercent(100);
        m_player->unlockWalk();
        m_player->clearPreWalks();
        m_player->stopAutoWalk();
        g_game.setWalkMaxSteps(1);
        m_map.takePathSearches();
        settle();
    }
}

TEST_F(WalkTest, TheEndOfAStepPreWalksTheNextAutoWalkStepOnlyWhereItMay)
{
    const struct
    {
        const char* situation;
        bool feature;
        bool walkable;
        bool preWalks;
    } cases[] = { { "allowed", true, true, true }, { "no feature", false, true, false }, { "blocked", true, false, false } };
    for (const auto& c : cases) {
        m_player->autoWalk(Position(102, 100, 7));
        answer(Kvc::PathFindResultOk, { Kvc::East, Kvc::East });
        ASSERT_TRUE(m_player->isPreWalking()) << c.situation;
        hooks();
        g_game.setFeature(Kvc::GameAllowPreWalk, c.feature);
        m_map.factsOf(m_map.getTile(Position(102, 100, 7)))->walkable = c.walkable;
        m_clock.advance(300);
        EXPECT_EQ(m_player->getPosition(), c.preWalks ? Position(102, 100, 7) : East) << c.situation;
        EXPECT_EQ(hooks(), c.preWalks ? "" : "onWalkFinish") << c.situation;
        g_game.enableFeature(Kvc::GameAllowPreWalk);
        m_map.factsOf(m_map.getTile(Position(102, 100, 7)))->walkable = true;
        m_player->stopAutoWalk();
        settle();
    }
}

TEST_F(WalkTest, BadStepsAndAnUnownedPlayerChangeNothing)
{
    for (const char* step : { "me:preWalk(8)", "me:preWalk(200)" }) {
        ASSERT_EQ(m_script.run(step), "") << step;
        EXPECT_EQ(m_player->getPosition(), Start) << step;
        settle();
    }
    // A server move far from every pre-walked square.
    m_player->preWalk(Kvc::East);
    serverMove(Position(50, 50, 7));
    EXPECT_EQ(m_player->getPosition(), East);
    m_clock.advance(400);
    EXPECT_EQ(m_player->getPosition(), Position(50, 50, 7));
    settle();

    LocalPlayer unowned;
    EXPECT_THROW(unowned.preWalk(Kvc::East), std::bad_weak_ptr);
    EXPECT_FALSE(unowned.isPreWalking());
    EXPECT_THROW(unowned.autoWalk(East), std::bad_weak_ptr);
    EXPECT_FALSE(unowned.isAutoWalking());
}

TEST_F(WalkTest, SightReachesTheAwareRangeLessOneOnTheSameFloor)
{
    m_map.setAwareRangeLeftTop(Point(8, 6));
    const struct
    {
        Position at;
        bool seen;
    } cases[] = { { Position(107, 95, 7), true }, { Position(93, 105, 7), true }, { Position(108, 100, 7), false },
                  { Position(100, 94, 7), false }, { Position(100, 100, 6), false } };
    for (const auto& c : cases)
        EXPECT_EQ(m_player->hasSight(c.at), c.seen) << c.at.x << "," << c.at.y << "," << int(c.at.z);
}

// The trace flag is read once per process: each value runs in a process of
// its own, started with the variable as the test sets it.
class WalkTraceTest : public WalkTest
{
protected:
    static std::string traceLines()
    {
        std::string lines;
        for (const auto& message : g_logger.getLastMessages()) {
            if (message.message.rfind("walktrace ", 0) == 0)
                lines += message.message + "|";
        }
        return lines;
    }
    // A pre-walk whose step ends 250 ms later, confirmed 20 ms after that.
    void walkOnce()
    {
        m_player->preWalk(Kvc::East);
        m_clock.advance(250);
        m_player->stopWalk();
        m_clock.advance(20);
        serverMove(East);
    }
    void expectTrace(const char* value, const std::function<std::string(int64_t)>& expected)
    {
        if (value)
            setenv("QEN_WALK_TRACE", value, 1);
        else
            unsetenv("QEN_WALK_TRACE");
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        EXPECT_EXIT(
            {
                const int64_t t0 = m_clock.millis();
                walkOnce();
                const std::string lines = traceLines();
                std::fprintf(stderr, "[%s]", lines.c_str());
                std::_Exit(lines == expected(t0) ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "")
            << (value ? value : "unset");
        unsetenv("QEN_WALK_TRACE");
    }
};

TEST_F(WalkTraceTest, IsWrittenOnlyForAValueNotStartingWithZero)
{
    const auto none = [](int64_t) { return std::string(); };
    expectTrace(nullptr, none);
    expectTrace("", none);
    expectTrace("0", none);
    expectTrace("1", [](int64_t t0) {
        return fmt::format("walktrace prewalk t={} gap=-1 auto=false|walktrace terminate t={} auto=false queued=0|"
                           "walktrace server-move t={} gap=20 prewalk=true|",
                           t0, t0 + 250, t0 + 270);
    });
}

} // namespace
