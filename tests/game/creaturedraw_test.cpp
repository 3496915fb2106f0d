#include "creaturedrawtest.h"

#include "kit/datwriter.h"

#include "app/core/clock.h"
#include "game/base/gameconfig.h"
#include "game/creatures/localplayer.h"
#include "game/creatures/paperdoll.h"
#include "graphics/drawpool/drawpoolmanager.h"
#include "graphics/painter/painter.h"

#include <set>

namespace {

using qentest::FixtureType;
using qentest::FixtureTypes;
using qentest::PoolAdd;

class CreatureDrawsTest : public qentest::CreatureDrawTest
{
protected:
    // The y patterns of the base layer among the adds, facing south.
    std::vector<int> basePatterns(const std::vector<PoolAdd>& adds) const
    {
        std::vector<int> patterns;
        for (const PoolAdd& add : adds)
            for (int y = 0; y < 3; ++y)
                if (add.src == creatureCell(Dressed, 0, Kvc::South, y, 0).rect && add.compositionMode == 0)
                    patterns.push_back(y);
        return patterns;
    }
};

TEST_F(CreatureDrawsTest, TheDeadAreHiddenAfterVersion1272UnlessOfTheHiddenType)
{
    struct Case
    {
        uint16_t version;
        uint8_t type;
        uint8_t health;
        bool drawn;
    };
    const Case cases[] = {
        { 1272, 1, 0, true }, { 1273, 1, 0, false }, { 1273, 5, 0, true }, { 1273, 1, 1, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.version << " type " << int(c.type) << " health " << int(c.health));
        g_gameHook.setClientVersion(c.version);
        const CreaturePtr dead = creature(look(Dressed));
        dead->setType(c.type);
        dead->setHealthPercent(c.health);
        EXPECT_EQ(!drawn(dead).empty(), c.drawn);
    }
}

TEST_F(CreatureDrawsTest, TheInvisibleLookShowsOnlyPlayersAndNeverTheFirstOrLastPhases)
{
    const Outfit invisible = thingLook(ThingCategoryEffect, 13);
    EXPECT_TRUE(drawn(creature(invisible, 1)).empty());

    const CreaturePtr player = creature(invisible, 0);
    std::set<int> phases;
    const Point dest(200, 200);
    for (int step = 0; step < 8; ++step) {
        const std::vector<PoolAdd> adds = drawn(player, dest);
        ASSERT_EQ(adds.size(), 1u);
        for (int phase = 0; phase < 5; ++phase)
            if (shows(adds[0], cellOf(13, ThingCategoryEffect, 0, 0, 0, 0, phase)))
                phases.insert(phase);
        // An effect look stands 8 pixels up and left, besides its own displacement.
        EXPECT_EQ(adds[0].dest.topLeft(), dest - Point(8, 8));
        m_clock.advance(g_gameConfig.getInvisibleTicksPerFrame());
    }
    EXPECT_EQ(phases, (std::set<int>{ 1, 2, 3 }));
}

TEST_F(CreatureDrawsTest, AddonsChooseTheYPatternsAndMasksMultiplyInTheOutfitColours)
{
    struct Case
    {
        uint8_t addons;
        std::vector<int> patterns;
    };
    const Case cases[] = { { 0, { 0 } }, { 2, { 0, 2 } }, { 3, { 0, 1, 2 } } };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.addons));
        EXPECT_EQ(basePatterns(drawn(creature(look(Dressed, 0, c.addons)))), c.patterns);
    }

    Outfit coloured = look(Dressed);
    coloured.setHead(10);
    coloured.setBody(20);
    coloured.setLegs(30);
    coloured.setFeet(40);
    const CreaturePtr dressed = creature(coloured);
    const std::vector<PoolAdd> adds = drawn(dressed);
    ASSERT_EQ(adds.size(), 5u);
    EXPECT_EQ(adds[0].compositionMode, 0u);
    const struct
    {
        int layer;
        Color color;
    } masks[] = { { 4, getOutfitColor(10) }, { 1, getOutfitColor(20) }, { 2, getOutfitColor(30) }, { 3, getOutfitColor(40) } };
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(adds[i + 1].src, creatureCell(Dressed, masks[i].layer, Kvc::South, 0, 0).rect);
        EXPECT_EQ(adds[i + 1].color, masks[i].color);
        EXPECT_EQ(adds[i + 1].compositionMode, static_cast<uint32_t>(Painter::CompositionMode_Multiply));
    }
    EXPECT_EQ(m_pool.pool().currentState().compositionMode, 0u);

    // Without the colour flag, or on a type of one layer, only the base draws.
    dressed->setDrawOutfitColor(false);
    EXPECT_EQ(drawn(dressed).size(), 1u);
    EXPECT_EQ(drawn(creature(look(Lit))).size(), 1u);
}

TEST_F(CreatureDrawsTest, WalkingPhasesFollowTheIdleOnes)
{
    qentest::FakeMapServices::TileFacts facts;
    facts.position = Position(101, 100, 7);
    facts.groundSpeed = 150;
    m_map.addTile(facts);
    const CreaturePtr idle = creature(look(Idle));
    idle->setSpeed(220);
    idle->setPosition(Position(101, 100, 7));
    idle->walk(Position(100, 100, 7), Position(101, 100, 7));
    int walkingPhases = 0;
    for (int i = 0; i < 20; ++i) {
        m_clock.advance(20);
        const int w = idle->getWalkAnimationPhase();
        if (w == 0)
            continue;
        ++walkingPhases;
        EXPECT_EQ(idle->getPhaseToDraw(false), w + 3);
    }
    EXPECT_GT(walkingPhases, 0);
    idle->setAnimate(false);
    EXPECT_EQ(idle->getPhaseToDraw(false), 0);
}

TEST_F(CreatureDrawsTest, AnimateAlwaysTypesWithoutAnimatorsTakeTheirPhaseFromTheClock)
{
    // Without enhanced animations a type has phases but no animator.
    g_gameHook.setFeature(Kvc::GameEnhancedAnimations, false);
    FixtureTypes types;
    for (const int phases : { 8, 250 }) {
        FixtureType type = FixtureType().flag(ThingAttrAnimateAlways);
        type.group.phases = static_cast<uint8_t>(phases);
        types.creatures.push_back(type);
    }
    writeFile("plain.dat", types.dat());
    ASSERT_TRUE(g_things.loadDat("/plain.dat"));
    ASSERT_EQ(g_things.getThingType(1, ThingCategoryCreature)->getAnimator(), nullptr);

    const CreaturePtr eight = creature(look(1));
    const CreaturePtr many = creature(look(2));
    m_clock.advance(1000 - g_clock.millis() % 1000);
    const int64_t start = g_clock.millis();
    struct Case
    {
        int64_t at;
        int eight, many;
    };
    // 8 phases: 125 ms each over a 1000 ms cycle; 250 phases: t = 4.
    const Case cases[] = { { 0, 0, 0 }, { 124, 0, 31 }, { 125, 1, 31 }, { 999, 7, 249 }, { 1000, 0, 0 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        m_clock.advance(start + c.at - g_clock.millis());
        EXPECT_EQ(eight->getPhaseToDraw(false), c.eight);
        EXPECT_EQ(many->getPhaseToDraw(false), c.many);
    }
}

TEST_F(CreatureDrawsTest, ExactSizeIsAtLeastASpriteAndKeptUntilTheOutfitChanges)
{
    const CreaturePtr changing = creature(look(Empty));
    EXPECT_EQ(changing->getExactSize(), 32);
    changing->setOutfit(look(Large));
    EXPECT_EQ(changing->getExactSize(0, 9, 0, 9, 9), 64);
    EXPECT_EQ(creature(thingLook(ThingCategoryItem, 100))->getExactSize(), 32);
}

TEST_F(CreatureDrawsTest, SquaresFollowTheScaleAndTheDisplacement)
{
    const CreaturePtr dressed = creature(look(Dressed));
    dressed->addTimedSquare(5);
    dressed->showStaticSquare(Color(0, 255, 0));
    struct Case
    {
        float scale;
        Rect timed, fixed;
        uint16_t width;
    };
    const Point dest(200, 200);
    const Case cases[] = {
        { 1.0f, Rect(194, 194, 28, 28), Rect(192, 192, 32, 32), 2 },
        { 2.0f, Rect(188, 188, 56, 56), Rect(184, 184, 64, 64), 4 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        m_pool.pool().setScaleFactor(c.scale);
        m_pool.clear();
        dressed->draw(dest, true, nullptr);
        std::vector<PoolAdd> squares;
        for (const PoolAdd& add : m_pool.records())
            if (add.kind == PoolAdd::Kind::BoundingRect)
                squares.push_back(add);
        ASSERT_EQ(squares.size(), 2u);
        EXPECT_EQ(squares[0].dest, c.timed);
        EXPECT_EQ(squares[0].color, Color(0, 0, 255));
        EXPECT_EQ(squares[0].lineWidth, c.width);
        EXPECT_EQ(squares[1].dest, c.fixed);
        EXPECT_EQ(squares[1].color, Color(0, 255, 0));
        EXPECT_EQ(squares[1].lineWidth, c.width);
    }
}

TEST_F(CreatureDrawsTest, AGrowingCreatureGrowsAroundItsCentre)
{
    const CreaturePtr dressed = creature(look(Dressed));
    m_pool.pool().setScaleFactor(2.0f);
    const std::vector<PoolAdd> atTwo = drawn(dressed, Point(180, 180));
    m_pool.pool().setScaleFactor(1.0f);
    dressed->setScaleFactor(2.0f);
    const std::vector<PoolAdd> grown = drawn(dressed, Point(200, 200));
    ASSERT_EQ(grown.size(), atTwo.size());
    // (8 + 32) / 2 pixels up and left for each step of scale.
    EXPECT_EQ(grown[0].dest, atTwo[0].dest);
    EXPECT_FLOAT_EQ(grown[0].scale, 2.0f);
    EXPECT_FLOAT_EQ(m_pool.pool().getScaleFactor(), 1.0f);
}

TEST_F(CreatureDrawsTest, TheMountDrawsFirstAndMovesTheOutfitByBothDisplacements)
{
    const Point dest(200, 200);
    const CreaturePtr rider = creature(look(Dressed, Mount));
    const std::vector<PoolAdd> adds = drawn(rider, dest);
    ASSERT_EQ(adds.size(), 6u);
    EXPECT_EQ(adds[0].src, creatureCell(Mount, 0, Kvc::South, 0, 0).rect);
    // The mount's point moves back by its displacement, and its type takes it off once more.
    EXPECT_EQ(adds[0].dest.topLeft(), dest - Point(8, 12));
    // The outfit shows its mounted row at the mount's point plus its own displacement.
    EXPECT_EQ(adds[1].src, creatureCell(Dressed, 0, Kvc::South, 0, 1).rect);
    EXPECT_EQ(adds[1].dest.topLeft(), dest - Point(4, 6));
    EXPECT_EQ(rider->getDisplacementX(), 4);
    EXPECT_EQ(rider->getDisplacementY(), 6);
    EXPECT_EQ(rider->getDisplacement(), Point(8, 8));

    // A mount no type has draws nothing and moves nothing.
    const CreaturePtr lost = creature(look(Dressed, 999));
    const std::vector<PoolAdd> alone = drawn(lost, dest);
    ASSERT_EQ(alone.size(), 5u);
    EXPECT_EQ(alone[0].dest.topLeft(), dest - Point(8, 8));
    EXPECT_EQ(lost->getDisplacementX(), 8);
}

TEST_F(CreatureDrawsTest, JumpsAndBouncesLiftTheCreature)
{
    const Point dest(200, 200);
    const CreaturePtr bouncing = creature(look(Lit));
    const Point rest = drawn(bouncing, dest).at(0).dest.topLeft();
    bouncing->setBounce(2, 10, 100);
    struct Case
    {
        int64_t at;
        float scale;
        int lift;
    };
    // Between 2 and 12 pixels over 20 ms; at half scale between 1 and 6
    // over 10 ms, and a height below half a pixel does not bounce.
    const Case cases[] = { { 0, 1.0f, 2 }, { 5, 1.0f, 7 }, { 10, 1.0f, 12 }, { 15, 1.0f, 7 }, { 20, 1.0f, 2 }, { 25, 0.5f, 6 } };
    const int64_t start = g_clock.millis();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at << " at " << c.scale);
        m_clock.advance(start + c.at - g_clock.millis());
        m_pool.pool().setScaleFactor(c.scale);
        const Point restAtScale = drawn(creature(look(Lit)), dest).at(0).dest.topLeft();
        EXPECT_EQ(drawn(bouncing, dest).at(0).dest.topLeft(), restAtScale - Point(c.lift, c.lift));
    }
    m_pool.pool().setScaleFactor(0.25f);
    const CreaturePtr small = creature(look(Lit));
    const Point smallRest = drawn(small, dest).at(0).dest.topLeft();
    small->setBounce(0, 1, 100);
    m_clock.advance(7);
    EXPECT_EQ(drawn(small, dest).at(0).dest.topLeft(), smallRest);
    m_pool.pool().setScaleFactor(1.0f);

    const CreaturePtr jumper = creature(look(Lit));
    jumper->jump(20, 400);
    m_clock.advance(200);
    const PointF jump = jumper->getJumpOffset();
    ASSERT_NE(jump.y, 0.0f);
    EXPECT_EQ(drawn(jumper, dest).at(0).dest.topLeft(),
              rest - Point(static_cast<int>(std::roundf(jump.x)), static_cast<int>(std::roundf(jump.y))));
}

TEST_F(CreatureDrawsTest, AMarkedCreatureDrawsASecondPassWithoutMasks)
{
    const CreaturePtr dressed = creature(look(Dressed));
    dressed->setMarked("red");
    const std::vector<PoolAdd> adds = drawn(dressed);
    ASSERT_EQ(adds.size(), 6u);
    EXPECT_EQ(adds[5].src, adds[0].src);
    EXPECT_EQ(adds[5].dest, adds[0].dest);
    EXPECT_EQ(adds[5].color.r(), 255);
    EXPECT_EQ(adds[5].color.g(), 0);
    EXPECT_LT(adds[5].color.aF(), 1.0f);

    dressed->setMarked("white");
    dressed->setHighlight("blue");
    const std::vector<PoolAdd> highlighted = drawn(dressed);
    ASSERT_EQ(highlighted.size(), 6u);
    EXPECT_EQ(highlighted[5].color.b(), 255);
}

// A creature's tint colours its look where a widget draws it; the map's
// picture stays as it was, and the masks keep their outfit colours.
TEST_F(CreatureDrawsTest, ATintColoursTheOutfitInAWidgetOnly)
{
    Outfit coloured = look(Dressed);
    coloured.setHead(10);
    const CreaturePtr dressed = creature(coloured);
    const Color tint(255, 128, 0, 200);
    dressed->setColor(tint);
    const std::vector<PoolAdd> onMap = drawn(dressed);
    ASSERT_EQ(onMap.size(), 5u);
    EXPECT_EQ(onMap[0].color, Color::white);

    m_pool.clear();
    dressed->drawOutfit(Rect(0, 0, 64, 64), 0, true);
    const std::vector<PoolAdd> inWidget = m_pool.adds();
    ASSERT_EQ(inWidget.size(), 5u);
    EXPECT_EQ(inWidget[0].color, tint);
    EXPECT_EQ(inWidget[0].src, onMap[0].src);
    EXPECT_EQ(inWidget[1].color, getOutfitColor(10));

    // The mark's pass paints in its own colour, over the tinted look.
    dressed->setMarked("red");
    m_pool.clear();
    dressed->drawOutfit(Rect(0, 0, 64, 64), 0, true);
    ASSERT_EQ(m_pool.adds().size(), 6u);
    EXPECT_EQ(m_pool.adds()[0].color, tint);
    EXPECT_EQ(m_pool.adds()[5].color.r(), 255);
    EXPECT_EQ(m_pool.adds()[5].color.g(), 0);
}

TEST_F(CreatureDrawsTest, PaperdollsDrawBelowAndAboveTheOutfit)
{
    const CreaturePtr dressed = creature(look(Dressed));
    const auto below = std::make_shared<Paperdoll>(1, Mount);
    below->setThingType(g_things.getThingType(Mount, ThingCategoryCreature));
    below->setOnTop(false);
    const auto above = std::make_shared<Paperdoll>(2, Lit);
    above->setThingType(g_things.getThingType(Lit, ThingCategoryCreature));
    dressed->attachPaperdoll(below);
    dressed->attachPaperdoll(above);
    m_clock.poll();
    const std::vector<PoolAdd> adds = drawn(dressed);
    ASSERT_GE(adds.size(), 7u);
    EXPECT_EQ(adds.front().src, creatureCell(Mount, 0, Kvc::South, 0, 0).rect);
    EXPECT_EQ(adds.back().src, creatureCell(Lit, 0, Kvc::South, 0, 0).rect);
    const PoolAdd* outfit = find(adds, creatureCell(Dressed, 0, Kvc::South, 0, 0));
    ASSERT_NE(outfit, nullptr);
    EXPECT_EQ(adds[static_cast<size_t>(outfit - adds.data()) - 1].src, creatureCell(Mount, 0, Kvc::South, 0, 0).rect);
    EXPECT_EQ(adds[static_cast<size_t>(outfit - adds.data()) + 5].src, creatureCell(Lit, 0, Kvc::South, 0, 0).rect);
    dressed->clearPaperdolls();
    m_clock.poll();
}

TEST_F(CreatureDrawsTest, ItemAndEffectLooksTakeTheirPhasesFromTheClock)
{
    const Point dest(200, 200);
    const CreaturePtr item = creature(thingLook(ThingCategoryItem, 100));
    std::set<int> phases;
    for (int step = 0; step < 10; ++step) {
        const std::vector<PoolAdd> adds = drawn(item, dest);
        ASSERT_EQ(adds.size(), 1u);
        EXPECT_EQ(adds[0].dest.topLeft(), dest);
        for (int phase = 0; phase < 5; ++phase)
            if (shows(adds[0], cellOf(100, ThingCategoryItem, 0, 0, 0, 0, phase)))
                phases.insert(phase);
        m_clock.advance(100);
    }
    EXPECT_EQ(phases.size(), 5u);

    // A one-phase effect shows phase 1, which the type wraps to its only one.
    const CreaturePtr effect = creature(thingLook(ThingCategoryEffect, 1));
    const std::vector<PoolAdd> adds = drawn(effect, dest);
    ASSERT_EQ(adds.size(), 1u);
    EXPECT_EQ(adds[0].src, cellOf(1, ThingCategoryEffect, 0, 0, 0, 0).rect);
}

TEST_F(CreatureDrawsTest, LightShinesFromTheTileCentreAndTheLocalPlayerAlwaysSeesALittle)
{
    const CreaturePtr lit = creature(look(Lit));
    lit->drawLight(Point(200, 200), &m_lights);
    ASSERT_EQ(m_lights.lights().size(), 1u);
    EXPECT_EQ(m_lights.lights()[0].center, Point(216, 216));
    EXPECT_EQ(m_lights.lights()[0].light, Light(3, 100));
    EXPECT_TRUE(lit->hasLight());
    // A brighter own light wins; a dimmer one, or one of colour 0, does not.
    lit->setLight(Light(5, 20));
    EXPECT_EQ(lit->getLight(), Light(5, 20));
    lit->setLight(Light(2, 20));
    EXPECT_EQ(lit->getLight(), Light(3, 100));
    lit->setLight(Light(9, 0));
    EXPECT_EQ(lit->getLight(), Light(3, 100));

    struct Case
    {
        const char* name;
        Light own;
        Light world;
        uint8_t z;
        std::optional<Light> shown;
    };
    const Case cases[] = {
        { "dark, unlit", Light(0, 215), Light(40, 215), 7, Light(2, 215) },
        { "underground, unlit", Light(0, 215), Light(250, 215), 8, Light(2, 215) },
        { "dark, off the palette", Light(4, 230), Light(40, 215), 7, Light(4, 215) },
        { "bright day", Light(0, 215), Light(250, 215), 7, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto player = std::make_shared<LocalPlayer>();
        player->setOutfit(look(Empty));
        player->setPosition(Position(100, 100, c.z));
        player->setLight(c.own);
        m_map.setWorldLight(c.world);
        qentest::RecordingLightSink lights;
        m_pool.pool().setScaleFactor(2.0f);
        player->drawLight(Point(100, 100), &lights);
        m_pool.pool().setScaleFactor(1.0f);
        if (!c.shown) {
            EXPECT_TRUE(lights.lights().empty());
            continue;
        }
        ASSERT_EQ(lights.lights().size(), 1u);
        EXPECT_EQ(lights.lights()[0].light, *c.shown);
        EXPECT_EQ(lights.lights()[0].center, Point(132, 132));
    }
    // Other creatures without a light add none.
    qentest::RecordingLightSink lights;
    creature(look(Empty))->drawLight(Point(0, 0), &lights);
    EXPECT_TRUE(lights.lights().empty());
}

TEST_F(CreatureDrawsTest, AnOutfitDrawnIntoARectGoesThroughABufferOfTwoSprites)
{
    const CreaturePtr dressed = creature(look(Dressed));
    struct Case
    {
        uint8_t size;
        bool centered;
        Rect release;
        Point origin;
    };
    // Centred: c = 32 + (64 - 32) / 2 - 32 = 16, past the displacement (8, 8).
    const Case cases[] = {
        { 0, false, Rect(10, 20, 100, 50), Point(40, 40) },
        { 40, true, Rect(10, 20, 40, 40), Point(24, 24) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.size));
        m_pool.clear();
        dressed->drawOutfit(Rect(10, 20, 100, 50), c.size, c.centered);
        const std::vector<PoolAdd>& records = m_pool.records();
        ASSERT_GE(records.size(), 3u);
        EXPECT_EQ(records.front().kind, PoolAdd::Kind::BindFrameBuffer);
        EXPECT_EQ(records.front().bufferSize, Size(64, 64));
        EXPECT_EQ(records.back().kind, PoolAdd::Kind::ReleaseFrameBuffer);
        EXPECT_EQ(records.back().dest, c.release);
        // Inside the buffer the outfit stands at the origin, less its type's displacement.
        EXPECT_EQ(records[1].dest.topLeft(), c.origin - Point(8, 8));
    }
    // Nothing without a type.
    m_pool.clear();
    Creature::create()->drawOutfit(Rect(0, 0, 64, 64), 0, true);
    EXPECT_TRUE(m_pool.records().empty());
    Creature::create()->draw(Point(0, 0), true, nullptr);
    EXPECT_TRUE(m_pool.records().empty());
}

} // namespace
