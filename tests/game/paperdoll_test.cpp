#include "kit/gameclock.h"
#include "kit/gamescript.h"
#include "kit/gametest.h"
#include "kit/recordinglightsink.h"
#include "kit/recordingmappool.h"

#include "game/creatures/creature.h"
#include "game/base/outfit.h"
#include "game/creatures/paperdoll.h"
#include "game/creatures/paperdollmanager.h"
#include "game/things/types/thingtype.h"
#include "graphics/drawpool/drawpoolmanager.h"
#include "script/luainterface.h"
#include "script/luavaluecasts.h"

#include <gtest/gtest.h>

#include <limits>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

// A creature whose pattern direction the test sets; scripts see it by this name.
class FacingCreature : public Creature
{
public:
    void face(Kvc::Direction direction) { m_patternX = direction; }
};

namespace {

using qentest::FixtureType;
using qentest::FixtureTypes;
using qentest::PoolAdd;

// Creature types: 1 with colour masks on 4 directions × 3 y patterns (base,
// two addons) × 2 mount patterns, every base cell a sprite of its own; 2
// animated always through four 100 ms phases; 3 one lit layer on 4 × 2 patterns.
class PaperdollTest : public qentest::GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        FixtureTypes types;
        std::vector<uint32_t> sprites(48);
        std::iota(sprites.begin(), sprites.end(), 1u);
        types.creatures.push_back(FixtureType().layers(2).patterns(4, 3, 2).sprites(sprites));
        types.creatures.push_back(FixtureType().flag(ThingAttrAnimateAlways).patterns(4).phases(4, 100));
        types.creatures.push_back(FixtureType().patterns(4, 2).light(3, 215).sprites({ 1, 2, 3, 4, 5, 6, 7, 8 }));
        loadTypes(types);
        loadSprites(48);
        m_script.emplace();
        g_lua.registerClass("FacingCreature", "Creature");
        m_creature = std::make_shared<FacingCreature>();
        push_luavalue(m_creature);
        g_lua.setGlobal("creature");
        ASSERT_EQ(m_script->run("events = {}\n"
                                "function watch(p, name)\n"
                                "  p.onAttach = function(self, c) table.insert(events, name .. ' attach ' .. tostring(c == creature)) end\n"
                                "  p.onDetach = function(self, c) table.insert(events, name .. ' detach ' .. tostring(c == creature)) end\n"
                                "end"),
                  "");
    }
    void TearDown() override
    {
        m_creature.reset();
        g_paperdolls.clear();
        m_clock.poll();
        m_script.reset();
        GameTest::TearDown();
    }

    PaperdollPtr registered(uint16_t id, uint16_t thingId)
    {
        g_paperdolls.registerPaperdoll(id, thingId);
        return g_paperdolls.getById(id);
    }
    std::string events() { return m_script->eval("table.concat(events, ', ')"); }

    // Where creature 1 keeps the cell of that layer and those patterns.
    static Rect cellOf(int layer, int x, int y, int z)
    {
        ThingType& type = *g_things.getThingType(1, ThingCategoryCreature);
        const int index = ((layer * type.getNumPatternZ() + z) * type.getNumPatternY() + y) * type.getNumPatternX() + x;
        return type.getTexture(0).cells.at(static_cast<size_t>(index)).opaqueRect;
    }
    static Rect baseCell(int x, int y, int z) { return cellOf(0, x, y, z); }
    // The base draws among the adds, as y patterns of that direction and mount pattern.
    std::vector<int> basePatternsDrawn(int x, int z) const
    {
        std::vector<int> drawn;
        for (const PoolAdd& add : m_pool.adds()) {
            for (int y = 0; y < 3; ++y) {
                if (add.compositionMode == 0 && add.src == baseCell(x, y, z))
                    drawn.push_back(y);
            }
        }
        return drawn;
    }

    qentest::GameClock m_clock;
    qentest::RecordingMapPool m_pool;
    std::optional<qentest::GameScript> m_script;
    std::shared_ptr<FacingCreature> m_creature;
};

TEST_F(PaperdollTest, TheRegistryRefusesWithItsLines)
{
    ASSERT_EQ(m_script->eval("g_paperdolls.register(1, 1):getId()"), "1");
    ASSERT_EQ(m_script->eval("g_paperdolls.register(2, 4000) ~= nil"), "true");
    struct Case
    {
        const char* call;
        const char* line;
    };
    const Case cases[] = {
        { "g_paperdolls.register(1, 3)", "PaperdollManager::register(1, 3): has already been registered." },
        { "g_paperdolls.getById(9)", "PaperdollManager::getById(9): not found." },
        { "g_paperdolls.getById(2)", "PaperdollManager::getById(2): invalid thing with id 4000." },
        // Refused every time, not only the first.
        { "g_paperdolls.getById(2)", "PaperdollManager::getById(2): invalid thing with id 4000." },
    };
    for (const Case& c : cases) {
        qentest::LogCapture log;
        EXPECT_EQ(m_script->eval(c.call), "nil") << c.call;
        EXPECT_NE(log.text().find(c.line), std::string::npos) << c.call << ": " << log.text();
    }
    // The first registration stays, handed out as itself with its type resolved.
    const PaperdollPtr first = g_paperdolls.getById(1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getThingId(), 1);
    EXPECT_EQ(first->getThingType(), g_things.getThingType(1, ThingCategoryCreature));
    EXPECT_EQ(m_script->eval("g_paperdolls.getById(1) == g_paperdolls.getById(1)"), "true");

    // Thing id 0 is handed out, and draws nothing.
    const PaperdollPtr none = registered(3, 0);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->getThingType(), nullptr);
    none->draw(Point(64, 64), 0, false, true, true, Color::white, nullptr);
    EXPECT_TRUE(m_pool.adds().empty());

    ASSERT_EQ(m_script->run("g_paperdolls.remove(1) g_paperdolls.remove(77)"), "");
    EXPECT_EQ(m_script->eval("g_paperdolls.getById(1)"), "nil");
    ASSERT_EQ(m_script->run("g_paperdolls.clear()"), "");
    EXPECT_EQ(m_script->eval("g_paperdolls.getById(3)"), "nil");
}

TEST_F(PaperdollTest, AddonsChooseThePatternsDrawn)
{
    struct Case
    {
        bool onlyAddon;
        uint32_t addons;
        std::vector<int> drawn;
    };
    // Without only-addon the base comes first with the light view, then again
    // in the pattern loop; addon bits beyond the type's patterns draw nothing.
    const Case cases[] = {
        { false, 0, { 0, 0 } },     { false, 1, { 0, 0, 1 } }, { false, 3, { 0, 0, 1, 2 } },
        { true, 2, { 2 } },         { true, 0, {} },           { false, 4 | 8 | 0x80000000u, { 0, 0 } },
    };
    const PaperdollPtr paperdoll = registered(1, 1);
    paperdoll->setDirection(Kvc::East);
    for (const Case& c : cases) {
        m_pool.clear();
        paperdoll->setOnlyAddon(c.onlyAddon);
        paperdoll->setAddons(c.addons);
        paperdoll->draw(Point(64, 64), 0, false, true, true, Color::white, nullptr);
        EXPECT_EQ(basePatternsDrawn(Kvc::East, 0), c.drawn) << c.onlyAddon << " " << c.addons;
    }
}

TEST_F(PaperdollTest, MasksAreMultipliedInTheirChannelColours)
{
    const PaperdollPtr paperdoll = registered(1, 1);
    paperdoll->setHeadColor(10);
    paperdoll->setBodyColor(20);
    paperdoll->setLegsColor(30);
    paperdoll->setFeetColor(40);
    paperdoll->setOnlyAddon(true);
    paperdoll->setAddons(2);
    paperdoll->draw(Point(64, 64), 0, false, true, true, Color::white, nullptr);
    const std::vector<PoolAdd>& adds = m_pool.adds();
    ASSERT_EQ(adds.size(), 5u);
    EXPECT_EQ(adds[0].src, baseCell(Kvc::North, 2, 0));
    EXPECT_EQ(adds[0].compositionMode, 0u);
    // Head, body, legs and feet: mask layers 4, 1, 2 and 3 of the same patterns.
    const std::pair<int, int> masks[] = { { 4, 10 }, { 1, 20 }, { 2, 30 }, { 3, 40 } };
    for (size_t k = 0; k < 4; ++k) {
        const auto [layer, colour] = masks[k];
        EXPECT_EQ(adds[k + 1].compositionMode, 1u) << k;
        EXPECT_EQ(adds[k + 1].color, getOutfitColor(colour)) << k;
        EXPECT_EQ(adds[k + 1].src, cellOf(layer, Kvc::North, 2, 0)) << k;
    }
    EXPECT_EQ(m_pool.pool().currentState().compositionMode, 0u);

    // One layer: no masks.
    m_pool.clear();
    const PaperdollPtr plain = registered(2, 3);
    plain->draw(Point(64, 64), 0, false, true, true, Color::white, nullptr);
    EXPECT_EQ(m_pool.adds().size(), 2u);
}

TEST_F(PaperdollTest, EachDirectionDrawsOnItsOwnLayer)
{
    const PaperdollPtr paperdoll = registered(1, 3);
    paperdoll->setOnTopByDir(Kvc::South, false);
    // Only the four main directions have entries.
    paperdoll->setOnTopByDir(Kvc::SouthWest, false);
    paperdoll->setOnTopByDir(static_cast<Kvc::Direction>(200), false);
    paperdoll->setDirOffset(static_cast<Kvc::Direction>(200), 9, 9, false);
    for (const Kvc::Direction direction : { Kvc::North, Kvc::East, Kvc::South, Kvc::West }) {
        paperdoll->setDirection(direction);
        for (const bool onTop : { false, true }) {
            m_pool.clear();
            paperdoll->draw(Point(64, 64), 0, false, onTop, true, Color::white, nullptr);
            const bool expected = onTop != (direction == Kvc::South);
            EXPECT_EQ(!m_pool.adds().empty(), expected) << int{ direction } << " on top " << onTop;
        }
    }
}

TEST_F(PaperdollTest, OffsetsMoveThePictureByThePoolScale)
{
    const PaperdollPtr paperdoll = registered(1, 3);
    struct Case
    {
        float poolScale;
        bool onMount;
        Point shift;
    };
    const Case cases[] = { { 1.0f, false, { -4, 8 } }, { 2.0f, false, { -8, 16 } }, { 1.0f, true, { 0, 0 } } };
    for (const Case& c : cases) {
        m_pool.pool().setScaleFactor(c.poolScale);
        paperdoll->setOffset(0, 0);
        m_pool.clear();
        paperdoll->draw(Point(64, 64), 0, c.onMount, true, true, Color::white, nullptr);
        ASSERT_FALSE(m_pool.adds().empty());
        const Point unmoved = m_pool.adds()[0].dest.topLeft();
        paperdoll->setOffset(4, -8);
        m_pool.clear();
        paperdoll->draw(Point(64, 64), 0, c.onMount, true, true, Color::white, nullptr);
        ASSERT_FALSE(m_pool.adds().empty());
        EXPECT_EQ(m_pool.adds()[0].dest.topLeft() - unmoved, c.shift) << c.poolScale << " mount " << c.onMount;
    }
}

TEST_F(PaperdollTest, MountSizeOpacityAndUserInterfaceGates)
{
    const PaperdollPtr paperdoll = registered(1, 1);
    // On a mount: the mount pattern row only with use-mount-pattern, and
    // the base draw (step before the pattern loop) keeps the first row.
    paperdoll->setUseMountPattern(true);
    paperdoll->draw(Point(64, 64), 0, true, true, true, Color::white, nullptr);
    EXPECT_EQ(basePatternsDrawn(Kvc::North, 1), std::vector<int>{ 0 });
    EXPECT_EQ(basePatternsDrawn(Kvc::North, 0), std::vector<int>{ 0 });
    m_pool.clear();
    paperdoll->setShowOnMount(false);
    paperdoll->draw(Point(64, 64), 0, true, true, true, Color::white, nullptr);
    EXPECT_TRUE(m_pool.adds().empty());

    // Size factor and opacity: within the pool's scale, the opacity for one draw.
    m_pool.pool().setScaleFactor(2.0f);
    paperdoll->setSizeFactor(1.5f);
    paperdoll->setOpacity(0.5f);
    paperdoll->draw(Point(64, 64), 0, false, true, true, Color::white, nullptr);
    ASSERT_GE(m_pool.adds().size(), 2u);
    EXPECT_FLOAT_EQ(m_pool.adds()[0].scale, 3.0f);
    EXPECT_FLOAT_EQ(m_pool.adds()[0].opacity, 0.5f);
    EXPECT_FLOAT_EQ(m_pool.adds()[1].opacity, 1.0f);
    EXPECT_FLOAT_EQ(m_pool.pool().getScaleFactor(), 2.0f);

    qentest::RecordingMapPool foreground(DrawPoolForeground);
    paperdoll->draw(Point(64, 64), 0, false, true, true, Color::white, nullptr);
    EXPECT_FALSE(foreground.adds().empty());
    foreground.clear();
    paperdoll->setCanDrawOnUI(false);
    paperdoll->draw(Point(64, 64), 0, false, true, true, Color::white, nullptr);
    EXPECT_TRUE(foreground.adds().empty());
}

TEST_F(PaperdollTest, SpeedScalesTheAnimation)
{
    const PaperdollPtr paperdoll = registered(1, 2);
    ASSERT_EQ(m_script->run("p = g_paperdolls.getById(1) p:setSpeed(0.5)"), "");
    EXPECT_EQ(m_script->eval("p:getSpeed()"), "0.5");
    // At half speed each 100 ms phase lasts 200 ms.
    const std::pair<int, int> halfSpeed[] = { { 0, 0 }, { 150, 0 }, { 60, 1 }, { 200, 2 } };
    for (const auto& [advance, phase] : halfSpeed) {
        m_clock.advance(advance);
        EXPECT_EQ(paperdoll->getPhaseToDraw(), phase) << m_clock.millis();
    }
    paperdoll->setSpeed(0.0f);
    m_clock.advance(100);
    EXPECT_EQ(paperdoll->getPhaseToDraw(), 0);
    // Values that are no number of percent stop it too.
    paperdoll->setSpeed(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(paperdoll->getSpeed(), 0.0f);
}

TEST_F(PaperdollTest, ATypeWithoutAnAnimatorRunsOnTheClock)
{
    // Four phases, animated always, read without enhanced animations.
    g_gameHook.setFeature(Kvc::GameEnhancedAnimations, false);
    qentest::DatRecord record;
    record.attributes = std::string(1, static_cast<char>(qentest::datAttributeByte(ThingAttrAnimateAlways)));
    record.groups.front().phases = 4;
    record.groups.front().sprites.assign(4, 0);
    auto type = std::make_shared<ThingType>();
    type->unserialize(1, ThingCategoryCreature, *streamOf(qentest::datRecord(record)));
    g_gameHook.setFeature(Kvc::GameEnhancedAnimations, true);
    ASSERT_EQ(type->getAnimator(), nullptr);
    ASSERT_EQ(type->getAnimationPhases(), 4);

    Paperdoll paperdoll(1, 1);
    paperdoll.setThingType(type);
    struct Case
    {
        float speed;
        int64_t at; // past a whole number of every cycle below
        int phase;
    };
    // A frame lasts 1000 / phases / speed ms, rounded: 250 at full speed,
    // 500 at half, 833 at 0.3, 417 at 0.6, and 362 at 0.7, which as a float
    // lies a hair below and is kept as 69 percent; the cycle is phases frames.
    const Case cases[] = {
        { 1.0f, 0, 0 },   { 1.0f, 249, 0 },  { 1.0f, 250, 1 },  { 1.0f, 999, 3 },  { 1.0f, 1000, 0 }, { 0.5f, 499, 0 },
        { 0.5f, 500, 1 }, { 0.5f, 1999, 3 }, { 0.3f, 832, 0 },  { 0.3f, 833, 1 },  { 0.3f, 3331, 3 }, { 0.3f, 3332, 0 },
        { 0.6f, 416, 0 }, { 0.6f, 417, 1 },  { 0.6f, 1667, 3 }, { 0.6f, 1668, 0 }, { 0.7f, 361, 0 },  { 0.7f, 362, 1 },
        { 0.0f, 250, 0 },
    };
    constexpr int64_t Cycles = 125'744'682'000;
    for (const Case& c : cases) {
        paperdoll.setSpeed(c.speed);
        m_clock.advance((m_clock.millis() / Cycles + 1) * Cycles + c.at - m_clock.millis());
        EXPECT_EQ(paperdoll.getPhaseToDraw(), c.phase) << c.speed << " at " << c.at;
    }
}

TEST_F(PaperdollTest, AddonBitsAndReset)
{
    const PaperdollPtr paperdoll = registered(1, 1);
    const std::pair<uint32_t, bool> hasBoth[] = { { 0, false }, { 1, false }, { 2, false }, { 3, true }, { 7, true }, { 6, false } };
    for (const auto& [addons, expected] : hasBoth) {
        paperdoll->setAddons(addons);
        EXPECT_EQ(paperdoll->hasAddon(3), expected) << addons;
    }
    ASSERT_EQ(m_script->run("p = g_paperdolls.getById(1) p:setAddons(0) p:setAddon(5) p:removeAddon(4)"), "");
    // Scripts get the answer as a number, 1 or 0.
    EXPECT_EQ(m_script->eval("type(p:hasAddon(1)) .. p:hasAddon(1) .. p:hasAddon(4)"), "number10");

    ASSERT_EQ(m_script->run("p:setOnlyAddon(true) p:setCanDrawOnUI(false) p:setSizeFactor(2) p:setOffset(3, 3) p:setMountOnTopByDir(1, false)"
                            " p:setPriority(7) p:setColor(9) p:reset()"),
              "");
    EXPECT_FALSE(paperdoll->isOnlyAddon());
    EXPECT_TRUE(paperdoll->canDrawOnUI());
    EXPECT_EQ(paperdoll->getAddons(), 0u);
    EXPECT_FLOAT_EQ(paperdoll->getSizeFactor(), 1.0f);
    EXPECT_EQ(paperdoll->getPlacement(Kvc::East, false).x, 0);
    EXPECT_TRUE(paperdoll->getPlacement(Kvc::East, true).onTop);
    // What reset does not name stays.
    EXPECT_EQ(paperdoll->getPriority(), 7);
    EXPECT_EQ(paperdoll->getHeadColor(), 9);
}

TEST_F(PaperdollTest, AClonesValuesAreItsOwn)
{
    const PaperdollPtr source = registered(1, 1);
    Outfit outfit;
    outfit.setHead(1);
    outfit.setBody(2);
    outfit.setLegs(3);
    outfit.setFeet(4);
    source->setColorByOutfit(outfit);
    source->setDirOffset(Kvc::West, 5, -6, false);
    const PaperdollPtr copy = source->clone();
    EXPECT_EQ(copy->getId(), 1);
    EXPECT_EQ(copy->getThingType(), source->getThingType());
    EXPECT_EQ(copy->getFeetColor(), 4);
    EXPECT_EQ(copy->getPlacement(Kvc::West, false).y, -6);
    EXPECT_FALSE(copy->getPlacement(Kvc::West, false).onTop);
    copy->setColor(50);
    copy->setMountDirOffset(Kvc::West, 1, 1, false);
    EXPECT_EQ(source->getHeadColor(), 1);
    EXPECT_EQ(source->getLegsColor(), 3);
    EXPECT_TRUE(source->getPlacement(Kvc::West, true).onTop);
    // Its own script fields.
    push_luavalue(copy);
    g_lua.setGlobal("copy");
    ASSERT_EQ(m_script->run("g_paperdolls.getById(1).mark = 'source'"), "");
    EXPECT_EQ(m_script->eval("copy.mark"), "nil");
    // An unknown or empty shader name leaves none, silently.
    qentest::LogCapture log;
    copy->setShader("no such shader");
    copy->setShader("");
    EXPECT_EQ(copy->getShader(), nullptr);
    EXPECT_EQ(log.text(), "");
}

TEST_F(PaperdollTest, ACreatureKeepsItsPaperdollsByPriority)
{
    m_creature->face(Kvc::South);
    ASSERT_EQ(m_script->run("function make(id, priority, name)\n"
                            "  g_paperdolls.register(id, 1)\n"
                            "  local p = g_paperdolls.getById(id):clone() p:setPriority(priority) watch(p, name) return p\n"
                            "end\n"
                            "creature:attachPaperdoll(make(1, 1, 'first')) creature:attachPaperdoll(make(2, 1, 'second'))\n"
                            "creature:attachPaperdoll(make(3, 1, 'new')) creature:attachPaperdoll(make(4, 0, 'zero'))\n"
                            "creature:attachPaperdoll(make(5, 3, 'three'))\n"
                            "creature:attachPaperdoll(nil)\n"
                            "seenBeforePoll = #events"),
              "");
    EXPECT_EQ(m_script->eval("seenBeforePoll"), "0");
    std::string order;
    for (const PaperdollPtr& paperdoll : m_creature->getPaperdolls()) {
        order += std::to_string(paperdoll->getId());
        EXPECT_EQ(paperdoll->getDirection(), Kvc::South);
    }
    EXPECT_EQ(order, "41235");
    m_clock.poll();
    EXPECT_EQ(events(), "first attach true, second attach true, new attach true, zero attach true, three attach true");

    ASSERT_EQ(m_script->run("events = {}"), "");
    EXPECT_EQ(m_script->eval("creature:getPaperdollById(2):getId()"), "2");
    EXPECT_EQ(m_script->eval("creature:getPaperdollById(9)"), "nil");
    EXPECT_EQ(m_script->eval("creature:detachPaperdollById(2)"), "true");
    EXPECT_EQ(m_script->eval("creature:detachPaperdollById(2)"), "false");
    EXPECT_FALSE(m_creature->hasPaperdoll(2));
    EXPECT_TRUE(m_creature->hasPaperdoll(3));
    EXPECT_TRUE(m_creature->detachPaperdollsInSlot(1));
    EXPECT_FALSE(m_creature->detachPaperdollsInSlot(1));
    EXPECT_EQ(m_script->eval("#creature:getPaperdolls()"), "2");
    ASSERT_EQ(m_script->run("creature:clearPaperdolls()"), "");
    EXPECT_TRUE(m_creature->getPaperdolls().empty());
    EXPECT_EQ(events(), "second detach true, first detach true, new detach true, zero detach true, three detach true");
}

TEST_F(PaperdollTest, TurningTurnsOnlyPaperdollsWithAType)
{
    const PaperdollPtr typed = registered(1, 1);
    g_paperdolls.registerPaperdoll(2, 0);
    const PaperdollPtr untyped = g_paperdolls.getById(2);
    m_creature->attachPaperdoll(typed);
    m_creature->attachPaperdoll(untyped);
    m_creature->turnPaperdolls(Kvc::West);
    EXPECT_EQ(typed->getDirection(), Kvc::West);
    EXPECT_EQ(untyped->getDirection(), Kvc::North);
    // Diagonals are no pattern direction.
    typed->setDirection(Kvc::SouthEast);
    EXPECT_EQ(typed->getDirection(), Kvc::West);
}

TEST_F(PaperdollTest, LightComesFromTheLightPassWithoutPictures)
{
    const PaperdollPtr paperdoll = registered(1, 3);
    // Whatever layer its entry is on, one light and no picture.
    paperdoll->setOnTopByDir(Kvc::North, false);
    paperdoll->drawLight(Point(64, 64), false, nullptr);
    qentest::RecordingLightSink lights;
    paperdoll->drawLight(Point(64, 64), false, &lights);
    EXPECT_TRUE(m_pool.adds().empty());
    ASSERT_EQ(lights.lights().size(), 1u);
    EXPECT_EQ(lights.lights()[0].light.intensity, 3);

    // The map pass's picture adds the light as well when given the view.
    paperdoll->draw(Point(64, 64), 0, false, false, true, Color::white, &lights);
    EXPECT_EQ(lights.lights().size(), 2u);
    EXPECT_FALSE(m_pool.adds().empty());
}

} // namespace
