#include "kit/fakemapservices.h"
#include "kit/gameclock.h"
#include "kit/gamescript.h"
#include "kit/gametest.h"
#include "kit/recordinglightsink.h"

#include "app/core/graphicalapplication.h"
#include "game/objects/attachedeffect.h"
#include "game/objects/effect.h"
#include "game/base/gameconfig.h"
#include "game/objects/missile.h"
#include "net/gamefeature.h"
#include "net/gamehook.h"
#include "resources/kvml_test_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

namespace {

using qentest::FixtureType;
using qentest::FixtureTypes;

// Effects: 1 and 33 of ten 75 ms phases on 2 × 2 patterns with a light,
// 2 three 100 ms phases counted twice, 3 on 3 × 3 patterns, 4 a still
// image, 5 thirty 2500 ms phases, 6 without patterns. Missile 1 on 3 × 3.
class EffectTest : public qentest::GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        FixtureTypes types;
        types.items.push_back(FixtureType());
        const FixtureType ten = FixtureType().patterns(2, 2).phases(10, 75).light(3, 215);
        types.effects.push_back(ten);
        types.effects.push_back(FixtureType().phases(3, 100, 2));
        types.effects.push_back(FixtureType().patterns(3, 3).phases(2, 75));
        types.effects.push_back(FixtureType());
        types.effects.push_back(FixtureType().phases(30, 2500));
        types.effects.push_back(FixtureType().patterns(0, 0).phases(2, 75));
        while (types.effects.size() < 32)
            types.effects.push_back(FixtureType());
        types.effects.push_back(ten);
        types.missiles.push_back(FixtureType().patterns(3, 3));
        loadTypes(types);
        // The things test opens its own script state, so ours comes after it.
        m_script.emplace();
        // Without frames drawn the application would count as optimising.
        g_app.optimize(false);
        g_app.forceEffectOptimization(false);
        m_map.setCentralPosition(Position(100, 100, 7));
    }
    void TearDown() override
    {
        g_app.forceEffectOptimization(true);
        g_app.optimize(true);
        m_clock.poll();
        m_script.reset();
        GameTest::TearDown();
    }

    // An effect of the id placed at the position, as the map places it.
    EffectPtr appear(uint16_t id, const Position& position = Position(100, 100, 7))
    {
        auto effect = Effect::create();
        effect->setId(id);
        effect->setPosition(position);
        effect->onAppear();
        return effect;
    }
    bool removed(const ThingPtr& thing) const
    {
        return std::count(m_map.removedThings().begin(), m_map.removedThings().end(), thing) > 0;
    }
    void enhanced(bool on) { g_gameHook.setFeature(Kvc::GameEnhancedAnimations, on); }

    qentest::GameClock m_clock;
    qentest::FakeMapServices m_map;
    std::optional<qentest::GameScript> m_script;
};

TEST_F(EffectTest, IdsAndPositions)
{
    auto effect = Effect::create();
    effect->setPosition(Position(101, 100, 7));
    EXPECT_FALSE(effect->getPosition().isValid());
    for (int id : { 0, 34, 60000 }) {
        effect->setId(static_cast<uint16_t>(id));
        EXPECT_EQ(effect->getId(), 0) << id;
    }
    effect->setId(1);
    effect->setId(34);
    EXPECT_EQ(effect->getId(), 1);
    effect->setPosition(Position(101, 102, 7));
    EXPECT_EQ(effect->getNumPatternXSelected(), 1);
    EXPECT_EQ(effect->getNumPatternYSelected(), 0);

    qentest::LogCapture log;
    auto bare = Effect::create();
    bare->setId(6);
    bare->setPosition(Position(101, 100, 7));
    EXPECT_NE(log.text().find("Failed to send magic effect 6. No sprites declared."), std::string::npos);
    EXPECT_EQ(bare->getPosition(), Position(101, 100, 7));
}

TEST_F(EffectTest, LivesAndRemoval)
{
    struct Case
    {
        bool enhanced;
        uint16_t id;
        uint16_t duration;
    };
    // Effect ticks 75; enhanced lives are the animators' saturated totals.
    const Case cases[] = {
        { false, 1, 750 }, { false, 33, 3000 }, { true, 1, 750 }, { true, 2, 600 }, { true, 5, 65535 },
    };
    for (const auto& c : cases) {
        enhanced(c.enhanced);
        const EffectPtr effect = appear(c.id);
        EXPECT_EQ(effect->getDuration(), c.duration) << c.id << (c.enhanced ? " enhanced" : "");
        EXPECT_FALSE(effect->isPermanent());
        m_clock.advance(c.duration - 1);
        EXPECT_FALSE(removed(effect)) << c.id;
        m_clock.advance(1);
        EXPECT_TRUE(removed(effect)) << c.id;
    }
}

TEST_F(EffectTest, PermanentEffectsAndTypesWithoutAnimator)
{
    auto kept = Effect::create();
    kept->setId(1);
    kept->setPermanent(true);
    kept->onAppear();
    m_clock.advance(60000);
    EXPECT_FALSE(removed(kept));
    qentest::RecordingLightSink sink;
    kept->draw(Point(), true, &sink);
    EXPECT_EQ(sink.lights().size(), 1u);

    // Under enhanced animations a still type has nothing to play: it leaves
    // at the next poll instead of staying invisible.
    const EffectPtr still = appear(4);
    EXPECT_FALSE(removed(still));
    m_clock.poll();
    EXPECT_TRUE(removed(still));
    enhanced(false);
    const EffectPtr plain = appear(4);
    m_clock.poll();
    EXPECT_FALSE(removed(plain));
}

TEST_F(EffectTest, QueueBehindAnEqualEffect)
{
    struct Case
    {
        bool enhanced;
        bool optimized;
        int elapsed;
        bool queued;
        uint16_t delay;
    };
    // n × t = 3 × 75 = 225 ms, duration 750 ms.
    const Case cases[] = {
        { false, false, 225, false, 0 }, { false, false, 240, true, 10 }, { false, true, 240, true, 260 },
        { true, false, 225, false, 0 },  { true, false, 240, true, 10 },  { false, false, 600, true, 0 },
    };
    for (const auto& c : cases) {
        enhanced(c.enhanced);
        g_app.forceEffectOptimization(c.optimized);
        const EffectPtr older = appear(1);
        m_clock.advance(c.elapsed);
        auto newer = Effect::create();
        newer->setId(1);
        EXPECT_EQ(newer->queueBehind(*older), c.queued) << c.elapsed << (c.optimized ? " optimized" : "");
        EXPECT_EQ(newer->getStartDelay(), c.delay) << c.elapsed;
        m_clock.advance(1000);
    }
}

TEST_F(EffectTest, AStartDelayOrAHidingOwnerDrawsNothing)
{
    const EffectPtr older = appear(1);
    m_clock.advance(240);
    const EffectPtr newer = appear(1);
    ASSERT_TRUE(newer->queueBehind(*older));
    qentest::RecordingLightSink sink;
    newer->draw(Point(), true, &sink);
    EXPECT_EQ(sink.lights().size(), 0u);
    m_clock.advance(10);
    newer->draw(Point(), true, &sink);
    EXPECT_EQ(sink.lights().size(), 1u);

    auto hider = AttachedEffect::create(1, ThingCategoryEffect);
    hider->setHideOwner(true);
    newer->attachEffect(hider);
    newer->draw(Point(), true, &sink);
    EXPECT_EQ(sink.lights().size(), 1u);
}

TEST_F(EffectTest, PhasesOverTime)
{
    struct Case
    {
        bool enhanced;
        bool animate;
        int at;
        int phase;
    };
    const Case cases[] = {
        { false, true, 0, 0 },    { false, true, 150, 2 },  { false, true, 5000, 9 }, { false, false, 300, 0 },
        { true, true, 0, 0 },     { true, true, 149, 1 },   { true, true, 700, 9 },   { true, false, 300, 0 },
    };
    for (const auto& c : cases) {
        enhanced(c.enhanced);
        const EffectPtr effect = appear(1);
        effect->setAnimate(c.animate);
        m_clock.advance(c.at);
        EXPECT_EQ(effect->phaseToDraw(), c.phase) << c.at << (c.enhanced ? " enhanced" : "");
    }
    enhanced(true);
    EXPECT_EQ(appear(4)->phaseToDraw(), -1);
}

TEST_F(EffectTest, PatternsAroundTheCentre)
{
    struct Case
    {
        bool old;
        uint16_t id;
        int x;
        int y;
        Point pattern;
    };
    const Case cases[] = {
        { false, 1, 100, 100, Point(1, 0) }, { false, 1, 101, 101, Point(0, 1) }, { false, 1, 99, 99, Point(0, 1) },
        { false, 3, 102, 99, Point(2, 0) },  { false, 3, 101, 101, Point(0, 1) }, { false, 3, 100, 102, Point(1, 2) },
        { true, 1, 99, 99, Point(1, 1) },    { true, 3, 98, 97, Point(1, 0) },    { true, 3, 102, 101, Point(2, 1) },
    };
    for (const auto& c : cases) {
        g_gameHook.setFeature(Kvc::GameMapOldEffectRendering, c.old);
        const EffectPtr effect = appear(c.id, Position(static_cast<uint16_t>(c.x), static_cast<uint16_t>(c.y), 7));
        EXPECT_EQ(effect->patternToDraw(), c.pattern) << c.id << " at " << c.x << "," << c.y << (c.old ? " old" : "");
    }
}

TEST_F(EffectTest, MissileFlights)
{
    const int ticks = g_gameConfig.getMissileTicksPerFrame();
    struct Case
    {
        int x;
        int y;
        Kvc::Direction direction;
        Point pattern;
        uint8_t distance;
    };
    const Case cases[] = {
        { 103, 100, Kvc::East, Point(2, 1), 3 },      { 100, 97, Kvc::North, Point(1, 0), 3 },
        { 99, 101, Kvc::SouthWest, Point(0, 2), 1 },  { 102, 98, Kvc::NorthEast, Point(2, 0), 2 },
        { 98, 100, Kvc::West, Point(0, 1), 2 },       { 97, 97, Kvc::NorthWest, Point(0, 0), 4 },
        { 100, 105, Kvc::South, Point(1, 2), 5 },     { 101, 101, Kvc::SouthEast, Point(2, 2), 1 },
        { 105, 102, Kvc::East, Point(2, 1), 5 },      { 105, 103, Kvc::SouthEast, Point(2, 2), 5 },
    };
    for (const auto& c : cases) {
        auto missile = Missile::create();
        missile->setId(1);
        const Position to(static_cast<uint16_t>(c.x), static_cast<uint16_t>(c.y), 7);
        missile->setPath(Position(100, 100, 7), to);
        const double d = std::hypot(c.x - 100, c.y - 100);
        EXPECT_EQ(missile->getDirection(), c.direction) << c.x << "," << c.y;
        EXPECT_EQ(Point(missile->getNumPatternXSelected(), missile->getNumPatternYSelected()), c.pattern) << c.x << "," << c.y;
        EXPECT_EQ(missile->getDistance(), c.distance) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(missile->getDuration(), static_cast<float>(ticks * 2 * std::sqrt(d)));
        EXPECT_EQ(missile->getPixelDelta(), Point((c.x - 100) * 32, (c.y - 100) * 32));
        EXPECT_EQ(missile->getPosition(), Position(100, 100, 7));
        m_clock.advance(static_cast<int>(missile->getDuration()) - 1);
        EXPECT_FALSE(removed(missile));
        m_clock.advance(1);
        EXPECT_TRUE(removed(missile));
    }
}

TEST_F(EffectTest, MissileOffsetsAndZeroPaths)
{
    auto missile = Missile::create();
    missile->setId(1);
    missile->setPath(Position(100, 100, 7), Position(103, 100, 7));
    EXPECT_EQ(missile->flightOffset(), Point(0, 0));
    m_clock.advance(static_cast<int>(missile->getDuration() / 2));
    EXPECT_NEAR(missile->flightOffset().x, 48, 1);

    auto still = Missile::create();
    still->setId(1);
    still->setPath(Position(100, 100, 7), Position(100, 100, 7));
    EXPECT_EQ(still->getDirection(), Kvc::InvalidDirection);
    EXPECT_EQ(still->flightOffset(), Point(0, 0));
    EXPECT_FALSE(removed(still));
    m_clock.poll();
    EXPECT_TRUE(removed(still));
    // Removed twice, by its task and by the map, without harm.
    EXPECT_FALSE(m_map.removeThing(still));

    for (int id : { 0, 2, 60000 }) {
        missile->setId(static_cast<uint16_t>(id));
        EXPECT_EQ(missile->getId(), 0) << id;
    }
    const std::pair<int, Point> directions[] = { { Kvc::North, Point(1, 0) },    { Kvc::East, Point(2, 1) },
                                                 { Kvc::South, Point(1, 2) },    { Kvc::West, Point(0, 1) },
                                                 { Kvc::NorthEast, Point(2, 0) }, { Kvc::SouthEast, Point(2, 2) },
                                                 { Kvc::SouthWest, Point(0, 2) }, { Kvc::NorthWest, Point(0, 0) },
                                                 { Kvc::InvalidDirection, Point(1, 1) } };
    for (const auto& [direction, pattern] : directions) {
        missile->setDirection(static_cast<Kvc::Direction>(direction));
        EXPECT_EQ(Point(missile->getNumPatternXSelected(), missile->getNumPatternYSelected()), pattern) << direction;
    }
}

TEST_F(EffectTest, FarMissilesKeepTheLowByteOfTheirDistanceAndABoundedOffset)
{
    constexpr int32_t Min = std::numeric_limits<int32_t>::min();
    constexpr int32_t Max = std::numeric_limits<int32_t>::max();
    constexpr int Limit = 1 << 28;
    const int ticks = g_gameConfig.getMissileTicksPerFrame();
    struct Case
    {
        const char* name;
        Position from;
        Position to;
        uint8_t distance;
        Point delta;
    };
    const Case cases[] = {
        { "300 squares", Position(100, 100, 7), Position(400, 100, 7), 44, Point(300 * 32, 0) },
        { "500 squares on a diagonal", Position(100, 100, 7), Position(400, 500, 7), 500 & 0xFF, Point(300 * 32, 400 * 32) },
        { "100,000 squares", Position(0, 100, 7), Position(100000, 100, 7), 160, Point(100000 * 32, 0) },
        { "the ends of int32", Position(Min, Min, 7), Position(Max, Max, 7), 102, Point(Limit, Limit) },
        { "the ends of int32 backwards", Position(Max, 0, 7), Position(Min, 0, 7), static_cast<uint8_t>(4294967295u & 0xFF),
          Point(-Limit, 0) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto missile = Missile::create();
        missile->setId(1);
        missile->setPath(c.from, c.to);
        const double d = std::hypot(static_cast<double>(c.to.x) - c.from.x, static_cast<double>(c.to.y) - c.from.y);
        EXPECT_EQ(missile->getDistance(), c.distance);
        EXPECT_EQ(missile->getPixelDelta(), c.delta);
        EXPECT_FLOAT_EQ(missile->getDuration(), static_cast<float>(ticks * 2 * std::sqrt(d)));
        // Drawn long after its flight (the fraction is not capped), the offset stays within the limit.
        m_clock.advance(static_cast<int64_t>(missile->getDuration()) * 1000);
        EXPECT_TRUE(removed(missile));
        const Point offset = missile->flightOffset();
        EXPECT_LE(std::abs(offset.x), Limit);
        EXPECT_LE(std::abs(offset.y), Limit);
        if (std::abs(int64_t{ c.delta.x }) * 1000 > Limit) {
            EXPECT_EQ(std::abs(offset.x), Limit);
        }
    }
}

TEST_F(EffectTest, ScriptsMakeEffectsAndMissiles)
{
    EXPECT_EQ(m_script->eval("(function() local e = Effect.create() e:setId(1) e:setPermanent(true)\n"
                          "  return e:getId() .. ' ' .. tostring(e:isPermanent()) .. ' ' .. tostring(e:isEffect()) end)()"),
              "1 true true");
    EXPECT_EQ(m_script->eval("(function() local m = Missile.create() m:setId(1) m:setPath({x=100,y=100,z=7}, {x=103,y=100,z=7})\n"
                          "  return m:getId() .. ' ' .. tostring(m:isMissile()) .. ' ' .. m:getPosition().x end)()"),
              "1 true 100");
    m_clock.advance(2000);
}

} // namespace
