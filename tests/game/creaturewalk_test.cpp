#include "creaturetest.h"

#include "app/core/clock.h"
#include "game/creatures/creaturefactory.h"
#include "game/creatures/localplayer.h"
#include "net/gamefeature.h"
#include "net/gamehook.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using qentest::FakeMapServices;

const Position From(100, 100, 7);

class CreatureWalkTest : public qentest::CreatureTest
{
protected:
    void TearDown() override
    {
        g_gameHook.setClientVersion(qentest::FixtureTypes::Version);
        CreatureTest::TearDown();
    }

    // The packaged walking settings, the new formula forced or not.
    void configure(bool forceNewFormula)
    {
        writeFile("data/setup.kvml", std::string("game\n  creature\n    force-new-walking-formula: ") +
                                         (forceNewFormula ? "true" : "false") +
                                         "\n    diagonal-walk-speed: 3\n  player\n    diagonal-walk-speed: 2\n");
        g_gameConfig.init();
    }

    // A monster of look 1 standing at `at`.
    static CreaturePtr walker(uint16_t speed, const Position& at, uint8_t type = 1)
    {
        const CreaturePtr creature = createCreatureOfType(type);
        creature->setOutfit(look(1));
        creature->setSpeed(speed);
        creature->setPosition(at);
        return creature;
    }
    TilePtr tile(const Position& at, int groundSpeed = 150, int elevation = 0)
    {
        FakeMapServices::TileFacts facts;
        facts.position = at;
        facts.groundSpeed = groundSpeed;
        facts.elevation = elevation;
        return m_map.addTile(facts);
    }
    std::vector<CreaturePtr> walkersOn(const TilePtr& t) { return m_map.factsOf(t)->walkers; }
};

TEST_F(CreatureWalkTest, StepDurationsFollowSpeedGroundBeatAndVersion)
{
    struct Case
    {
        const char* name;
        uint16_t speed;
        int groundSpeed; // -1: no tile
        uint16_t beat, version;
        bool forced;
        uint8_t type;
        uint16_t straight, diagonal;
    };
    const Case cases[] = {
        { "new formula, player", 220, 150, 50, 1100, true, 0, 700, 1400 },
        { "new formula, monster", 220, 150, 50, 1100, true, 1, 700, 2100 },
        { "old client", 220, 150, 50, 810, false, 0, 681, 1362 },
        { "old client forced", 220, 150, 50, 810, true, 0, 700, 1400 },
        { "first new version", 220, 150, 50, 860, false, 0, 700, 1400 },
        { "ground speed 0", 220, 0, 50, 1100, true, 0, 700, 1400 },
        { "no tile", 220, -1, 50, 1100, true, 0, 700, 1400 },
        { "slow ground", 220, 200, 50, 1100, true, 0, 950, 1900 },
        { "zero beat", 220, 150, 0, 1100, true, 0, 681, 1362 },
        { "other beat", 220, 150, 40, 1100, true, 0, 720, 1440 },
        { "very slow", 10, 1000, 50, 1100, true, 1, 65535, 65535 },
        { "speed 0", 0, 150, 50, 1100, true, 0, 0, 0 },
    };
    const Position to(101, 99, 7);
    for (const Case& c : cases) {
        FakeMapServices map;
        configure(c.forced);
        g_gameHook.setClientVersion(c.version);
        g_game.setServerBeat(c.beat);
        if (c.groundSpeed >= 0) {
            FakeMapServices::TileFacts facts;
            facts.position = to;
            facts.groundSpeed = c.groundSpeed;
            map.addTile(facts);
        }
        const CreaturePtr creature = walker(c.speed, to, c.type);
        creature->walk(From, to);
        EXPECT_EQ(creature->getStepDuration(true), c.straight) << c.name;
        EXPECT_EQ(creature->getStepDuration(false), c.diagonal) << c.name;
        creature->stopWalk();
    }
}

TEST_F(CreatureWalkTest, AScriptAskingWithoutADirectionGetsTheStepUnderWay)
{
    // Stepped south onto grass; stone lies north of it.
    configure(true);
    const Position grass(From.x, From.y + 1, From.z);
    tile(From, 100);
    tile(grass, 200);
    const CreaturePtr creature = walker(220, grass);
    creature->walk(From, grass);
    // The step's own duration, ground speed 200; north of the grass is
    // the stone it came from.
    const uint16_t onGrass = creature->getStepDuration(false);
    ASSERT_EQ(onGrass, 950);
    ASSERT_NE(onGrass, creature->getStepDuration(false, Kvc::North));
    push_luavalue(creature);
    g_lua.setGlobal("walker");
    EXPECT_EQ(m_script->eval("walker:getStepDuration()"), std::to_string(onGrass));
    EXPECT_EQ(m_script->eval("walker:getStepDuration(true)"), std::to_string(onGrass));
    EXPECT_EQ(m_script->eval("walker:getStepDuration(false, 0)"),
              std::to_string(creature->getStepDuration(false, Kvc::North)));
    creature->stopWalk();
}

TEST_F(CreatureWalkTest, TheSpeedLawSetsTheStepSpeed)
{
    g_gameHook.setFeature(Kvc::GameNewSpeedLaw, true);
    g_game.setSpeedFormula({ 857.36, 261.29, -4795.01 });
    // floor(ln(220 + 261.29) * 857.36 - 4795.01 + 0.5) = 500: 50 × ceil(150000 / 25000).
    const CreaturePtr creature = walker(220, From);
    EXPECT_EQ(creature->getStepDuration(true, Kvc::East), 300);
    g_game.setSpeedFormula({});
    creature->setSpeed(221);
    EXPECT_EQ(creature->getStepDuration(true, Kvc::East), 700);
    g_gameHook.setFeature(Kvc::GameNewSpeedLaw, false);
}

TEST_F(CreatureWalkTest, AStepFacesItsDirection)
{
    const std::pair<Position, Kvc::Direction> cases[] = {
        { Position(101, 99, 7), Kvc::NorthEast }, { Position(100, 100, 8), Kvc::East },
        { Position(100, 99, 7), Kvc::North },     { Position(100, 101, 7), Kvc::South },
        { Position(99, 100, 7), Kvc::West },      { Position(101, 100, 7), Kvc::East },
        { Position(99, 101, 7), Kvc::SouthWest }, { Position(101, 101, 7), Kvc::SouthEast },
        { Position(99, 99, 7), Kvc::NorthWest },  { Position(103, 101, 7), Kvc::East },
        { Position(101, 98, 7), Kvc::NorthEast },
    };
    for (const auto& [to, direction] : cases) {
        const CreaturePtr creature = walker(220, to);
        creature->walk(From, to);
        EXPECT_TRUE(creature->isWalking()) << to.toString();
        EXPECT_EQ(creature->getDirection(), direction) << to.toString();
        EXPECT_EQ(creature->getWalkDirection(), direction) << to.toString();
    }
    const CreaturePtr still = walker(220, From);
    still->walk(From, From);
    EXPECT_FALSE(still->isWalking());
}

TEST_F(CreatureWalkTest, TheOffsetShrinksTowardsTheTile)
{
    // 700 ms over 32 pixels: pixel 8 is reached at the update of 176 ms.
    const std::pair<Position, Point> cases[] = {
        { Position(100, 101, 7), Point(0, -24) },
        { Position(99, 99, 7), Point(24, 24) },
        { Position(101, 100, 7), Point(-24, 0) },
        { Position(101, 99, 7), Point(-24, 24) },
    };
    for (const auto& [to, offset] : cases) {
        const CreaturePtr creature = walker(220, to);
        creature->walk(From, to);
        EXPECT_EQ(creature->getWalkOffset(), Point(offset.x / 24 * 32, offset.y / 24 * 32))
            << to.toString();
        run(175);
        EXPECT_EQ(creature->getWalkedPixels(), 7) << to.toString();
        run(1);
        EXPECT_EQ(creature->getWalkedPixels(), 8) << to.toString();
        EXPECT_EQ(creature->getWalkOffset(), offset) << to.toString();
        // Updates come every 16 ms: the last one is at 704 ms.
        run(527);
        EXPECT_TRUE(creature->isWalking()) << to.toString();
        run(1);
        EXPECT_FALSE(creature->isWalking()) << to.toString();
        EXPECT_EQ(creature->getWalkOffset(), Point()) << to.toString();
    }
}

TEST_F(CreatureWalkTest, UpdatesComeEverySixteenMillisecondsOrEveryPollWhenFollowed)
{
    const Position to(101, 100, 7);
    const CreaturePtr creature = walker(220, to);
    creature->walk(From, to);
    run(31);
    EXPECT_EQ(creature->getWalkedPixels(), 0);
    run(1);
    EXPECT_EQ(creature->getWalkedPixels(), 1);

    const CreaturePtr followed = walker(220, to);
    followed->setCameraFollowing(true);
    followed->walk(From, to);
    m_map.takeCalls();
    run(22);
    EXPECT_EQ(followed->getWalkedPixels(), 1);
    const auto calls = m_map.takeCalls();
    EXPECT_EQ(calls, std::vector<std::string>{ "notifyCameraMove -31,0" });
}

TEST_F(CreatureWalkTest, OnlyTheLocalPlayerSlidesAtTheDiagonalDuration)
{
    configure(true);
    const Position to(101, 99, 7);
    const CreaturePtr monster = walker(220, to);
    const auto player = std::make_shared<LocalPlayer>();
    player->setOutfit(look(1));
    player->setSpeed(220);
    player->setPosition(to);
    monster->walk(From, to);
    player->walk(From, to);
    run(704);
    EXPECT_FALSE(monster->isWalking());
    EXPECT_TRUE(player->isWalking());
    EXPECT_EQ(player->getWalkedPixels(), 16);
    run(704);
    EXPECT_FALSE(player->isWalking());
}

TEST_F(CreatureWalkTest, ATurnDuringAStepWaitsForItsEnd)
{
    const Position to(101, 100, 7);
    const CreaturePtr creature = walker(220, to);
    creature->walk(From, to);
    creature->turn(Kvc::North);
    run(300);
    EXPECT_EQ(creature->getDirection(), Kvc::East);
    run(404);
    EXPECT_FALSE(creature->isWalking());
    EXPECT_EQ(creature->getDirection(), Kvc::North);
    creature->turn(Kvc::West);
    EXPECT_EQ(creature->getDirection(), Kvc::West);
}

TEST_F(CreatureWalkTest, FeetKeepMovingAcrossBackToBackSteps)
{
    const Position to(101, 100, 7);
    const Position next(102, 100, 7);
    const CreaturePtr creature = walker(220, to);
    creature->walk(From, to);
    std::vector<int> phases;
    for (int i = 0; i < 4; ++i) {
        run(80);
        phases.push_back(creature->getWalkAnimationPhase());
    }
    // Three phases cycle 1, 2, 3 every 80 ms: 700 / 2 capped at 80.
    EXPECT_EQ(phases, (std::vector<int>{ 1, 2, 3, 1 }));
    run(384);
    ASSERT_FALSE(creature->isWalking());
    const int phase = creature->getWalkAnimationPhase();
    EXPECT_NE(phase, 0);
    run(49);
    creature->setPosition(next);
    creature->walk(to, next);
    run(10);
    EXPECT_NE(creature->getWalkAnimationPhase(), 0);

    run(700);
    ASSERT_FALSE(creature->isWalking());
    EXPECT_NE(creature->getWalkAnimationPhase(), 0);
    run(50);
    EXPECT_EQ(creature->getWalkAnimationPhase(), 0);
}

// A monster's diagonal step slides at the straight duration and so ends
// short of the diagonal one: its feet come to rest with it, where those of
// a straight step are still moving at its end.
TEST_F(CreatureWalkTest, FeetRestAtTheEndOfAMonstersDiagonalStep)
{
    configure(true);
    const Position to(101, 99, 7);
    const CreaturePtr monster = walker(220, to);
    monster->walk(From, to);
    run(80);
    EXPECT_NE(monster->getWalkAnimationPhase(), 0);
    run(624);
    ASSERT_FALSE(monster->isWalking());
    EXPECT_EQ(monster->getWalkAnimationPhase(), 0);
}

TEST_F(CreatureWalkTest, TheCrossingTileFollowsTheOffset)
{
    const Position to(101, 100, 7);
    const TilePtr source = tile(From);
    const TilePtr target = tile(to);
    const CreaturePtr creature = walker(220, to);
    creature->setCameraFollowing(true);
    creature->walk(From, to);
    EXPECT_EQ(walkersOn(source), std::vector<CreaturePtr>{ creature });
    EXPECT_EQ(creature->getWalkingTile(), source);
    m_map.takeCalls();
    // From the first pixel the offset points into the destination's cell.
    run(22);
    EXPECT_TRUE(walkersOn(source).empty());
    EXPECT_EQ(walkersOn(target), std::vector<CreaturePtr>{ creature });
    const auto calls = m_map.takeCalls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "notifyTileUpdate 101,100,7 0"), calls.end());
    run(682);
    EXPECT_FALSE(creature->isWalking());
    EXPECT_TRUE(walkersOn(target).empty());
    EXPECT_EQ(creature->getWalkingTile(), nullptr);
}

TEST_F(CreatureWalkTest, ElevationClimbsSmoothlyOnlyWithTheFeature)
{
    const Position to(101, 100, 7);
    tile(From, 150, 0);
    tile(to, 150, 16);
    for (const bool smooth : { false, true }) {
        g_gameHook.setFeature(Kvc::GameSmoothWalkElevation, smooth);
        const CreaturePtr creature = walker(220, to);
        EXPECT_EQ(creature->getDrawElevation(), 16);
        creature->walk(From, to);
        EXPECT_EQ(creature->getDrawElevation(), 0) << smooth;
        run(352);
        EXPECT_EQ(creature->getDrawElevation(), smooth ? 8 : 16) << smooth;
        run(350);
        EXPECT_EQ(creature->getDrawElevation(), 16) << smooth;
    }
    g_gameHook.setFeature(Kvc::GameSmoothWalkElevation, false);
}

TEST_F(CreatureWalkTest, AJumpPeaksHalfwayAndIsNotRestartedInTheAir)
{
    const CreaturePtr creature = walker(220, From);
    creature->jump(16, 600);
    run(100);
    EXPECT_GT(creature->getJumpOffset().x, 0.0f);
    creature->jump(40, 1000);
    run(200);
    EXPECT_FLOAT_EQ(creature->getJumpOffset().x, 16.0f);
    EXPECT_FLOAT_EQ(creature->getJumpOffset().y, 16.0f);
    run(299);
    EXPECT_GT(creature->getJumpOffset().x, 0.0f);
    run(1);
    EXPECT_EQ(creature->getJumpOffset(), PointF());

    for (const auto& [height, duration] : { std::pair{ 0, 600 }, std::pair{ 16, 0 }, std::pair{ 16, -5 } }) {
        creature->jump(height, duration);
        run(20);
        EXPECT_EQ(creature->getJumpOffset(), PointF()) << height << " " << duration;
    }
}

// Heights at either end of int and durations near 2^31: the creature stays
// on its curve, within the pixel an update waits for, and lands at the end.
// A jump below the ground shows nothing: the first whole pixel it plans for
// lies above, past the jump's end.
TEST_F(CreatureWalkTest, JumpsAtTheEdgesOfTheirNumbersStayOnTheirCurve)
{
    constexpr int Max = std::numeric_limits<int>::max();
    constexpr int Min = std::numeric_limits<int>::min();
    struct Case
    {
        int height;
        int duration;
    };
    const Case cases[] = {
        { 16, Max },     { 16, Max - 1 },  { 16, Max - 64 }, { 16, (1 << 24) + 1 }, { 1, Max },
        { Max, Max },    { Min, Max },     { Max, 600 },     { Min, 600 },          { -16, 600 },
        { Max, 1 },      { Min, 1 },       { 1, 1 },         { 1, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.height) + " over " + std::to_string(c.duration));
        const CreaturePtr creature = walker(220, From);
        const int64_t start = m_clock.millis();
        creature->jump(c.height, c.duration);
        // The samples fall short of half the jump and past it, each reached
        // in one step: an update due before it runs there.
        const double d = c.duration;
        for (const double share : { 0.25, 0.75 }) {
            const auto at = static_cast<int64_t>(d * share);
            if (at == 0 || at >= c.duration)
                continue;
            m_clock.advance(start + at - m_clock.millis());
            const double t = static_cast<double>(at);
            const double curve = c.height > 0 ? 4.0 * c.height * t * (d - t) / (d * d) : 0.0;
            const double slack = 1.0 + std::abs(curve) * 1e-5;
            EXPECT_NEAR(creature->getJumpOffset().x, curve, slack) << "at " << at;
            EXPECT_EQ(creature->getJumpOffset().x, creature->getJumpOffset().y);
        }
        m_clock.advance(start + c.duration + 1 - m_clock.millis());
        EXPECT_EQ(creature->getJumpOffset(), PointF());
        // Nothing is left planned: a new jump starts.
        m_clock.advance(1);
        creature->jump(16, 600);
        m_clock.advance(300);
        EXPECT_FLOAT_EQ(creature->getJumpOffset().x, 16.0f);
        m_clock.advance(301);
        EXPECT_EQ(creature->getJumpOffset(), PointF());
    }
}

TEST_F(CreatureWalkTest, StaticWalkingCyclesTheFeetInPlace)
{
    const CreaturePtr creature = walker(220, From);
    // Every min(200 / 32, 16) = 6 ms; the feet move once 80 ms have passed.
    creature->setStaticWalking(200);
    run(83);
    EXPECT_EQ(creature->getWalkAnimationPhase(), 0);
    run(1);
    EXPECT_EQ(creature->getWalkAnimationPhase(), 1);
    creature->setStaticWalking(0);
    EXPECT_EQ(creature->getWalkAnimationPhase(), 0);

    // Walking in place ends with the last owner.
    std::weak_ptr<Creature> watched;
    {
        const CreaturePtr alone = walker(220, From);
        alone->setStaticWalking(200);
        watched = alone;
    }
    EXPECT_FALSE(watched.expired());
    run(6);
    EXPECT_TRUE(watched.expired());

    const CreaturePtr unseen = Creature::create();
    unseen->setStaticWalking(200);
    EXPECT_EQ(unseen->getStaticWalkingInterval(), 0);
}

TEST_F(CreatureWalkTest, ANewSpeedRetimesTheStepUnderWay)
{
    const Position to(101, 100, 7);
    const CreaturePtr creature = walker(220, to);
    watch(creature);
    creature->walk(From, to);
    run(176);
    EXPECT_EQ(creature->getWalkedPixels(), 8);
    // 350 ms a step now: 176 ms is past pixel 16.
    creature->setSpeed(440);
    EXPECT_EQ(creature->getWalkedPixels(), 16);
    EXPECT_EQ(events(), "onSpeedChange 440 220");
    creature->setSpeed(2000);
    EXPECT_FALSE(creature->isWalking());

    // Without speed a step never moves and never divides by zero.
    const CreaturePtr stuck = walker(0, to);
    stuck->walk(From, to);
    run(1000);
    EXPECT_TRUE(stuck->isWalking());
    EXPECT_EQ(stuck->getWalkedPixels(), 0);
    EXPECT_EQ(stuck->getStepDuration(), 0);
}

// Paralysis re-times the local player's step at once, not at its next update.
TEST_F(CreatureWalkTest, ParalysisBringsTheServerWalkedStepUpToTheClock)
{
    struct Case
    {
        bool serverWalking;
        uint64_t states;
        int pixels;
    };
    const Case cases[] = {
        { true, Kvc::PlayerStateParalyze, 8 },
        { true, Kvc::PlayerStateParalyze | Kvc::PlayerStatePoison, 8 },
        { false, Kvc::PlayerStateParalyze, 0 },
        { true, Kvc::PlayerStatePoison, 0 },
    };
    const Position to(101, 100, 7);
    for (const Case& c : cases) {
        const auto player = std::make_shared<LocalPlayer>();
        player->setOutfit(look(1));
        player->setSpeed(220);
        player->setPosition(to);
        player->setServerWalking(c.serverWalking);
        // The creature's own step: the local player's would set server walking.
        player->Creature::walk(From, to);
        // 176 ms later, before the walk's own update has run.
        const int64_t now = m_clock.millis() + 176;
        g_clock.pinForTesting(now * 1000);
        g_clock.update();
        player->setStates(c.states);
        EXPECT_EQ(player->getWalkedPixels(), c.pixels) << c.serverWalking << " " << c.states;
        m_clock.advance(176 + 1000);
    }
}

} // namespace
