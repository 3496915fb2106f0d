#include "kit/fakemapservices.h"
#include "kit/gameclock.h"
#include "kit/gamescript.h"
#include "kit/gametest.h"
#include "kit/recordinglightsink.h"

#include "game/objects/attachedeffect.h"
#include "game/objects/item.h"
#include "net/gamefeature.h"
#include "net/gamehook.h"
#include "script/luainterface.h"
#include "script/luavaluecasts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using qentest::FixtureType;
using qentest::FixtureTypes;

// Items: 100 stackable on 4 × 2 patterns, 101 stackable on 3 × 2, 102 a
// fluid container on 4 × 2, 103 a splash on 4 × 3, 104 hangable on 3
// x-patterns, 105 hangable on 2, 106 plain on 2 × 2 × 2, 107 three 100 ms
// phases, 108 a light.
class ItemTest : public qentest::GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        FixtureTypes types;
        types.items = {
            FixtureType().flag(ThingAttrStackable).patterns(4, 2),
            FixtureType().flag(ThingAttrStackable).patterns(3, 2),
            FixtureType().flag(ThingAttrFluidContainer).patterns(4, 2),
            FixtureType().flag(ThingAttrSplash).patterns(4, 3),
            FixtureType().flag(ThingAttrHangable).patterns(3),
            FixtureType().flag(ThingAttrHangable).patterns(2),
            FixtureType().patterns(2, 2, 2),
            FixtureType().phases(3, 100),
            FixtureType().light(4, 215),
        };
        types.effects.push_back(FixtureType().phases(3, 100));
        loadTypes(types);
        m_script.emplace();
    }
    void TearDown() override
    {
        m_clock.poll();
        m_script.reset();
        GameTest::TearDown();
    }

    static Point pattern(const ItemPtr& item) { return Point(item->getNumPatternXSelected(), item->getNumPatternYSelected()); }

    qentest::GameClock m_clock;
    qentest::FakeMapServices m_map;
    std::optional<qentest::GameScript> m_script;
};

TEST_F(ItemTest, StacksTakeTheirPatternFromTheCount)
{
    const std::pair<int, Point> cases[] = { { 0, Point(0, 0) },   { 1, Point(0, 0) },  { 4, Point(3, 0) },  { 5, Point(0, 1) },
                                            { 9, Point(0, 1) },   { 10, Point(1, 1) }, { 24, Point(1, 1) }, { 25, Point(2, 1) },
                                            { 49, Point(2, 1) },  { 50, Point(3, 1) }, { 100, Point(3, 1) } };
    const ItemPtr item = Item::create(100);
    item->setPosition(Position(101, 103, 7));
    for (const auto& [count, expected] : cases) {
        item->setCount(count);
        EXPECT_EQ(pattern(item), expected) << count;
        EXPECT_EQ(item->getCount(), count);
    }
}

TEST_F(ItemTest, PositionsAndFluidsChooseTheOtherPatterns)
{
    struct Case
    {
        int id;
        int count;
        bool newFluids;
        Point pattern;
        int z;
    };
    // All at (101, 103, 7).
    const Case cases[] = {
        { 101, 5, false, Point(2, 1), 0 },  { 106, 0, false, Point(1, 1), 1 },  { 102, 2, true, Point(3, 1), 0 },
        { 102, 21, true, Point(0, 0), 0 },  { 102, 0, true, Point(0, 0), 0 },   { 102, 19, true, Point(2, 0), 0 },
        { 102, 2, false, Point(2, 0), 0 },  { 102, 9, false, Point(1, 0), 0 },  { 103, 9, false, Point(1, 2), 0 },
        { 103, 18, true, Point(0, 2), 0 },
    };
    for (const auto& c : cases) {
        g_gameHook.setFeature(Kvc::GameNewFluids, c.newFluids);
        const ItemPtr item = Item::create(c.id);
        item->setPosition(Position(101, 103, 7));
        item->setCount(c.count);
        EXPECT_EQ(pattern(item), c.pattern) << c.id << " with " << c.count << (c.newFluids ? " new fluids" : "");
        EXPECT_EQ(item->getNumPatternZSelected(), c.z) << c.id;
    }
}

TEST_F(ItemTest, HangablesFollowTheirTilesHooks)
{
    const Position south(100, 100, 7), east(101, 100, 7), both(102, 100, 7), bare(103, 100, 7), none(104, 100, 7);
    const auto tile = [&](const Position& position, bool hookSouth, bool hookEast) {
        qentest::FakeMapServices::TileFacts facts;
        facts.position = position;
        facts.hookSouth = hookSouth;
        facts.hookEast = hookEast;
        m_map.addTile(facts);
    };
    tile(south, true, false);
    tile(east, false, true);
    tile(both, true, true);
    tile(bare, false, false);
    struct Case
    {
        int id;
        Position position;
        int x;
    };
    const Case cases[] = { { 104, south, 1 }, { 104, east, 2 }, { 104, both, 1 }, { 104, bare, 0 }, { 104, none, 0 },
                           { 105, south, 1 }, { 105, east, 0 } };
    for (const auto& c : cases) {
        const ItemPtr item = Item::create(c.id);
        item->setPosition(c.position);
        EXPECT_EQ(item->getNumPatternXSelected(), c.x) << c.id << " at " << c.position.x;
    }
}

TEST_F(ItemTest, IdsCountsAndSubTypes)
{
    for (int id : { 0, -1, 109, 60000 })
        EXPECT_EQ(Item::create(id)->getId(), 0) << id;
    const ItemPtr plain = Item::create(106);
    EXPECT_EQ(plain->getId(), 106);
    plain->setId(200);
    EXPECT_EQ(plain->getId(), 0);
    plain->setId(106);
    plain->setCount(7);
    EXPECT_EQ(plain->getCount(), 1);
    EXPECT_EQ(plain->getCountOrSubType(), 7);

    const ItemPtr fluid = Item::create(102);
    fluid->setCount(5);
    for (int version : { 860, 862, 863, 1100 }) {
        g_gameHook.setClientVersion(static_cast<uint16_t>(version));
        EXPECT_EQ(plain->getSubType(), version <= 862 ? 1 : 0) << version;
        EXPECT_EQ(fluid->getSubType(), 5) << version;
    }
}

TEST_F(ItemTest, Countdowns)
{
    const ItemPtr item = Item::create(106);
    item->setDurationTime(5);
    EXPECT_EQ(item->getDurationTime(), 5u);
    item->setDurationRunning(true);
    EXPECT_EQ(item->getDurationTime(), 5u);
    m_clock.advance(1000);
    EXPECT_EQ(item->getDurationTime(), 4u);
    item->setDurationRunning(true); // no change of state: the end stays
    m_clock.advance(200);
    item->setDurationRunning(false);
    EXPECT_EQ(item->getDurationTime(), 4u); // 3.8 s rounded up
    m_clock.advance(10000);
    EXPECT_EQ(item->getDurationTime(), 4u);

    item->setDurationRunning(true);
    item->setDurationTime(2);
    m_clock.advance(2500);
    EXPECT_EQ(item->getDurationTime(), 0u);
    item->setDurationRunning(false);
    EXPECT_EQ(item->getDurationTime(), 0u);
}

TEST_F(ItemTest, AHiddenItemStillGivesLight)
{
    const ItemPtr item = Item::create(108);
    auto glow = AttachedEffect::create(1, ThingCategoryEffect);
    glow->setLight(Light(2, 100));
    item->attachEffect(glow);
    qentest::RecordingLightSink sink;
    item->draw(Point(), true, &sink);
    EXPECT_EQ(sink.lights().size(), 2u);

    auto hider = AttachedEffect::create(1, ThingCategoryEffect);
    hider->setHideOwner(true);
    item->attachEffect(hider);
    sink.clear();
    item->draw(Point(), true, &sink);
    EXPECT_EQ(sink.lights().size(), 0u);
    item->drawLight(Point(), &sink);
    EXPECT_EQ(sink.lights().size(), 2u);
    item->drawLight(Point(), nullptr);

    // Id 0 is never drawn.
    const ItemPtr nothing = Item::create(0);
    nothing->draw(Point(), true, &sink);
    EXPECT_EQ(sink.lights().size(), 2u);
}

TEST_F(ItemTest, ClonesKeepFieldsAndListsWithoutEvents)
{
    const ItemPtr item = Item::create(100);
    push_luavalue(item);
    g_lua.setGlobal("item");
    ASSERT_EQ(m_script->run("events = 0\n"
                            "effect = AttachedEffect.create(1, 2)\n"
                            "effect.onAttach = function() events = events + 1 end\n"
                            "item:attachEffect(effect)\n"
                            "item.note = 'mine'"),
              "");
    item->setPosition(Position(101, 103, 7));
    item->setCount(25);
    item->setTier(3);
    item->setTooltip("sharp");
    item->setColor(Color(10, 20, 30));
    item->setCharges(9);
    item->setDurationTime(8);
    item->setMarked("red");

    const ItemPtr copy = item->clone();
    EXPECT_EQ(copy->getId(), 100);
    EXPECT_EQ(copy->getPosition(), item->getPosition());
    EXPECT_EQ(copy->getCount(), 25);
    EXPECT_EQ(pattern(copy), Point(2, 1));
    EXPECT_EQ(copy->getTier(), 3);
    EXPECT_EQ(copy->getTooltip(), "sharp");
    EXPECT_EQ(copy->getColor(), Color(10, 20, 30));
    EXPECT_EQ(copy->getCharges(), 9u);
    EXPECT_EQ(copy->getDurationTime(), 8u);
    EXPECT_TRUE(copy->isMarked());
    ASSERT_EQ(copy->getAttachedEffects().size(), 1u);
    EXPECT_EQ(copy->getAttachedEffects().front(), item->getAttachedEffects().front());
    push_luavalue(copy);
    g_lua.setGlobal("copy");
    m_clock.poll();
    EXPECT_EQ(m_script->eval("events"), "1");
    EXPECT_EQ(m_script->eval("copy.note"), "nil");
    copy->setCount(1);
    EXPECT_EQ(item->getCount(), 25);
}

TEST_F(ItemTest, PhasesFromTheSharedSequence)
{
    const ItemPtr item = Item::create(107);
    const ItemPtr other = Item::create(107);
    m_clock.advance(150);
    const int phase = item->getAnimationPhase();
    EXPECT_EQ(other->getAnimationPhase(), phase);
    item->setAnimate(false);
    EXPECT_EQ(item->getAnimationPhase(), 0);
    EXPECT_EQ(Item::create(106)->getAnimationPhase(), 0);
}

TEST_F(ItemTest, ScriptsSeeItems)
{
    EXPECT_EQ(m_script->eval("(function() local i = Item.create(100) i:setCount(30) i:setTier(2) i:setTooltip('t')\n"
                             "  return table.concat({ i:getId(), i:getCount(), i:getCountOrSubType(), i:getTier(), i:getTooltip(),\n"
                             "    tostring(i:isStackable()), tostring(i:isFluidContainer()), tostring(i:isItem()),\n"
                             "    i:clone():getCount(), Item.create(0):getId(), i:getDurationTime() }, ' ') end)()"),
              "100 30 30 2 t true false true 30 0 0");
}

} // namespace
