#include "game/map/tilekit.h"

#include "game/kit/gamescript.h"
#include "game/kit/recordingdrawtarget.h"
#include "game/kit/recordinglightsink.h"
#include "script/luainterface.h"

#include "app/core/graphicalapplication.h"
#include "game/session/game.h"
#include "game/base/gameconfig.h"
#include "game/creatures/localplayer.h"
#include "game/creatures/player.h"
#include "game/base/mapplacement.h"
#include "game/objects/attachedeffect.h"
#include "game/objects/itemspares.h"
#include "game/map/core/tileservices.h"
#include "game/session/mapservices.h"
#include "net/gamehook.h"

#include <gtest/gtest.h>

#include <optional>

using namespace tilekit;

namespace {

class TileTest : public qentest::GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        loadTypes(fixtureTypes());
        m_script.emplace();
        // Creatures raise their events on the marking creatures too.
        g_lua.registerClass("tilekit::MarkedCreature", "Creature");
        m_tile = m_lookup.place(Position(100, 100, 7));
    }
    void TearDown() override
    {
        g_game.setLocalPlayer(nullptr);
        g_game.setTileThingLuaCallback(false);
        m_clock.poll();
        m_tile.reset();
        m_lookup.tiles.clear();
        m_script.reset();
        GameTest::TearDown();
    }

    static ItemPtr item(uint16_t id) { return Item::create(id); }
    std::vector<uint16_t> ids() const
    {
        std::vector<uint16_t> out;
        for (const ThingPtr& thing : m_tile->getThings())
            out.push_back(thing->isCreature() ? 0 : thing->getId());
        return out;
    }

    qentest::GameClock m_clock;
    FakeLookup m_lookup;
    std::optional<qentest::GameScript> m_script;
    TilePtr m_tile;
};

TEST_F(TileTest, StackOrderFollowsKindVersionAndPosition)
{
    for (const uint16_t version : { 853, 854 }) {
        g_gameHook.setClientVersion(version);
        m_tile = std::make_shared<Tile>(Position(100, 100, 7));
        const ItemPtr commonOld = item(Common);
        const ItemPtr commonNew = item(Elevated);
        const auto first = std::make_shared<MarkedCreature>(1);
        const auto second = std::make_shared<MarkedCreature>(2);
        for (const ThingPtr& thing : std::initializer_list<ThingPtr>{ commonOld, first, item(OnTop), item(Wall), item(Border),
                                                                       item(Ground), commonNew, second })
            m_tile->addThing(thing, -1);

        ASSERT_EQ(m_tile->getThingCount(), 8);
        EXPECT_EQ((std::vector<uint16_t>{ Ground, Border, Wall, OnTop, 0, 0, Elevated, Common }), ids()) << version;
        EXPECT_EQ(m_tile->getThing(4), version >= 854 ? ThingPtr(first) : ThingPtr(second)) << version;
        EXPECT_EQ(m_tile->getFirstCreatureIndex(), 4);
        EXPECT_EQ(m_tile->getLastCreatureIndex(), 5);
        for (int i = 0; i < m_tile->getThingCount(); ++i)
            EXPECT_EQ(m_tile->getThing(i)->getStackPos(), i);

        // -2 appends among equals, 255 places by kind, a position past the end appends.
        const ItemPtr last = item(Fixed);
        m_tile->addThing(last, -2);
        EXPECT_EQ(m_tile->getThing(8), last);
        const ItemPtr byKind = item(Splash);
        m_tile->addThing(byKind, 255);
        EXPECT_EQ(m_tile->getThing(6), byKind);
        const ItemPtr beyond = item(Common);
        m_tile->addThing(beyond, 40);
        EXPECT_EQ(m_tile->getThingStackPos(beyond), 10);
        EXPECT_EQ(beyond->getPosition(), Position(100, 100, 7));
        EXPECT_EQ(m_tile->getFirstCreatureIndex(), 4);
    }
}

TEST_F(TileTest, ElevenThingsAreKeptAndTheTwelfthEvictsIndexTen)
{
    g_game.setTileThingLuaCallback(true);
    for (int i = 0; i < 11; ++i)
        m_tile->addThing(item(Common), i);
    ASSERT_EQ(m_tile->getThingCount(), 11);
    // After the insertion at 0 this one sits at index 10.
    const ThingPtr atTen = m_tile->getThing(9);

    const ItemPtr twelfth = item(Common);
    m_tile->addThing(twelfth, 0);
    EXPECT_EQ(m_tile->getThingCount(), 11);
    EXPECT_EQ(m_tile->getThing(0), twelfth);
    EXPECT_EQ(m_tile->getThingStackPos(atTen), -1);
    EXPECT_EQ(atTen->getStackPos(), -1);

    // A creature placed at index 10 is the one evicted: it never counts as present.
    const auto creature = std::make_shared<MarkedCreature>();
    m_tile->addThing(creature, 10);
    EXPECT_EQ(m_tile->getThingCount(), 11);
    EXPECT_EQ(m_tile->getThingStackPos(creature), -1);
    EXPECT_FALSE(m_tile->hasCreatures());
    EXPECT_EQ(m_tile->getFirstCreatureIndex(), -1);
    EXPECT_FALSE(creature->getPosition().isValid());
    EXPECT_EQ(m_tile->getTopCreature(false), nullptr);
}

TEST_F(TileTest, FlagsCreatureIndexesAndElevationFollowEveryChange)
{
    const ItemPtr ground = item(Ground);
    const ItemPtr low = item(Elevated);
    const ItemPtr high = item(Elevated);
    const ItemPtr wall = item(Wall);
    const auto creature = std::make_shared<MarkedCreature>();

    m_tile->addThing(ground, -1);
    EXPECT_EQ(m_tile->getFlags(), 0u);
    m_tile->addThing(low, -1);
    EXPECT_EQ(m_tile->getElevatedCount(), 1);
    EXPECT_EQ(m_tile->getDrawElevation(), 16);
    EXPECT_EQ(m_tile->getFlags(), HasCommonItem | HasLargeOrOffsetThing);
    m_tile->addThing(high, -1);
    EXPECT_EQ(m_tile->getElevatedCount(), 2);
    EXPECT_EQ(m_tile->getDrawElevation(), 24);
    EXPECT_TRUE(m_tile->hasFlag(StackedOnElevation));
    m_tile->addThing(wall, -1);
    m_tile->addThing(creature, -1);
    EXPECT_EQ(m_tile->getFlags(), HasCommonItem | HasLargeOrOffsetThing | StackedOnElevation | HasOnBottom |
                                      HasHookSouthBottom | NotWalkable | BlocksProjectile | HasCreature);
    EXPECT_EQ(m_tile->getFirstCreatureIndex(), 2);
    EXPECT_EQ(m_tile->getLastCreatureIndex(), 2);

    EXPECT_TRUE(m_tile->removeThing(wall));
    EXPECT_EQ(m_tile->getElevatedCount(), 2);
    EXPECT_EQ(m_tile->getFirstCreatureIndex(), 1);
    EXPECT_FALSE(m_tile->hasFlag(HasOnBottom));
    EXPECT_TRUE(m_tile->removeThing(high));
    EXPECT_EQ(m_tile->getElevatedCount(), 1);
    EXPECT_EQ(m_tile->getDrawElevation(), 16);
    EXPECT_TRUE(m_tile->removeThing(creature));
    EXPECT_EQ(m_tile->getFirstCreatureIndex(), -1);
    EXPECT_FALSE(m_tile->hasCreatures());

    // Absent, null and equal-but-other things change nothing.
    const uint32_t flags = m_tile->getFlags();
    EXPECT_FALSE(m_tile->removeThing(item(Elevated)));
    EXPECT_FALSE(m_tile->removeThing(nullptr));
    m_tile->addThing(nullptr, -1);
    EXPECT_EQ(m_tile->getThingCount(), 2);
    EXPECT_EQ(m_tile->getFlags(), flags);
    EXPECT_EQ(m_tile->getThingStackPos(item(Ground)), -1);
    EXPECT_EQ(m_tile->getThing(-1), nullptr);
    EXPECT_EQ(m_tile->getThing(2), nullptr);
}

// A creature's coming and going rebuilds the flags from what the other
// things gave before: the result must be what a tile that works its whole
// stack out afresh gets, whatever the stack, its walkers and the corpse
// feature.
TEST_F(TileTest, ACreatureLeavingRebuildsTheFlagsAsAFreshTileWould)
{
    constexpr int Plain = -1;
    constexpr int Lit = -2;
    struct Case
    {
        const char* name;
        std::vector<int> stack;
    };
    const std::vector<Case> cases = {
        { "creature on elevation", { Ground, Elevated, Plain, Common } },
        { "creature alone above elevation", { Ground, Elevated, Lit } },
        { "creature below elevation", { Ground, Plain, Elevated } },
        { "creatures below and above elevation", { Ground, Plain, Elevated, Lit, Common } },
        { "bottom, light and corpse", { Ground, Border, Wall, Lit, Lamp, Corpse } },
        { "two elevations under two creatures", { Elevated, Elevated, Lit, Plain } },
        { "creatures alone", { Plain, Lit } },
        { "creatures apart around an item", { Ground, Plain, Common, Lit } },
        { "wide and splash", { Ground, Wide, Plain, Splash, IgnoreLookBottom } },
    };
    const auto creatureOf = [](int kind) {
        auto creature = std::make_shared<MarkedCreature>();
        if (kind == Lit)
            creature->setLight(Light{ 3, 215 });
        return creature;
    };
    const auto fill = [&](Tile& tile, const std::vector<int>& stack) {
        std::vector<ThingPtr> things;
        for (size_t i = 0; i < stack.size(); ++i) {
            things.push_back(stack[i] < 0 ? ThingPtr(creatureOf(stack[i])) : ThingPtr(item(static_cast<uint16_t>(stack[i]))));
            tile.addThing(things.back(), static_cast<int>(i));
        }
        return things;
    };
    struct Summary
    {
        uint32_t flags;
        int elevated;
        int first;
        int last;
        bool operator==(const Summary&) const = default;
    };
    const auto summary = [](const Tile& tile) {
        return Summary{ tile.getFlags(), tile.getElevatedCount(), tile.getFirstCreatureIndex(), tile.getLastCreatureIndex() };
    };
    // A fresh tile given the stack bottom first, each thing at its end, sees
    // what a rebuild sees: each thing after those below it. Walkers count
    // only as creatures after a rebuild.
    const auto fresh = [&](const std::vector<int>& stack, bool walkers) {
        const auto tile = std::make_shared<Tile>(Position(200, 200, 7));
        fill(*tile, stack);
        Summary result = summary(*tile);
        if (walkers)
            result.flags |= HasCreature;
        tile->clean();
        return result;
    };

    for (const bool dontCorrect : { false, true }) {
        for (const Case& c : cases) {
            const std::string name = std::string(c.name) + (dontCorrect ? ", corpses left" : "");
            g_gameHook.setFeature(Kvc::GameMapDontCorrectCorpse, false);
            m_tile = std::make_shared<Tile>(Position(100, 100, 7));
            const std::vector<ThingPtr> things = fill(*m_tile, c.stack);
            const auto walkerA = creatureOf(Lit);
            const auto walkerB = creatureOf(Plain);
            m_tile->addWalkingCreature(walkerA);
            m_tile->addWalkingCreature(walkerB);
            // The first rebuild works the items out; the feature changes after it.
            m_tile->removeWalkingCreature(walkerB);
            EXPECT_EQ(summary(*m_tile), fresh(c.stack, true)) << name;
            g_gameHook.setFeature(Kvc::GameMapDontCorrectCorpse, dontCorrect);

            // Each creature in turn leaves and comes back to its square.
            for (size_t i = 0; i < c.stack.size(); ++i) {
                if (c.stack[i] >= 0)
                    continue;
                ASSERT_TRUE(m_tile->removeThing(things[i])) << name;
                std::vector<int> without = c.stack;
                without.erase(without.begin() + static_cast<std::ptrdiff_t>(i));
                EXPECT_EQ(summary(*m_tile), fresh(without, true)) << name << ", creature " << i << " gone";
                m_tile->addThing(things[i], static_cast<int>(i));
            }
            m_tile->removeWalkingCreature(walkerA);
            EXPECT_EQ(summary(*m_tile), fresh(c.stack, false)) << name << ", no walkers";

            // An item's removal, then a creature's: the items are worked out again.
            if (const auto it = std::find_if(c.stack.begin(), c.stack.end(), [](int kind) { return kind >= 0; }); it != c.stack.end()) {
                const auto at = static_cast<size_t>(it - c.stack.begin());
                ASSERT_TRUE(m_tile->removeThing(things[at])) << name;
                std::vector<int> without = c.stack;
                without.erase(without.begin() + static_cast<std::ptrdiff_t>(at));
                m_tile->addWalkingCreature(walkerB);
                m_tile->removeWalkingCreature(walkerB);
                EXPECT_EQ(summary(*m_tile), fresh(without, false)) << name << ", item gone";
            }
            m_tile->clean();
        }
    }
    g_gameHook.setFeature(Kvc::GameMapDontCorrectCorpse, false);
}

TEST_F(TileTest, EffectsQueueByModeAndTopEffectsGoLast)
{
    for (const bool optimised : { false, true }) {
        g_app.forceEffectOptimization(optimised);
        m_tile = std::make_shared<Tile>(Position(100, 100, 7));
        auto effect = [](uint16_t id) {
            const EffectPtr made = Effect::create();
            made->setId(id);
            return made;
        };
        const EffectPtr a = effect(1);
        m_tile->addThing(a, -1);
        // An equal effect that has just started makes the new one wait too long: it is dropped.
        const EffectPtr dropped = effect(1);
        m_tile->addThing(dropped, -1);
        EXPECT_EQ(m_tile->getEffects().size(), 1u) << optimised;
        EXPECT_FALSE(dropped->getPosition().isValid());

        m_clock.advance(150);
        const EffectPtr top = effect(2);
        m_tile->addThing(top, -1);
        EXPECT_EQ(m_tile->getEffects(), (std::vector<EffectPtr>{ a, top })) << optimised;
        EXPECT_TRUE(m_tile->getThings().empty());
        EXPECT_EQ(m_tile->getEffect(2), top);
        EXPECT_EQ(a->getPosition(), Position(100, 100, 7));
        EXPECT_TRUE(m_tile->removeThing(top));
        EXPECT_FALSE(m_tile->removeThing(top));

        // Once the older one has played long enough, an equal one waits behind it.
        m_clock.advance(1000);
        const EffectPtr queued = effect(1);
        m_tile->addThing(queued, -1);
        EXPECT_EQ(m_tile->getEffects(), (std::vector<EffectPtr>{ queued, a })) << optimised;
        EXPECT_EQ(queued->getPosition(), Position(100, 100, 7));
    }
    g_app.forceEffectOptimization(true);
}

TEST_F(TileTest, CleanEmptiesTheStackOnly)
{
    m_tile->addThing(item(Ground), -1);
    m_tile->addThing(item(Common), -1);
    const EffectPtr effect = Effect::create();
    effect->setId(1);
    m_tile->addThing(effect, -1);
    m_tile->setText("hello", Color::red);
    m_tile->setTimer(5000, Color::green);
    m_tile->setFill(Color::blue);
    m_tile->clean();

    EXPECT_TRUE(m_tile->isEmpty());
    EXPECT_EQ(m_tile->getFlags(), 0u);
    EXPECT_EQ(m_tile->getEffects().size(), 1u);
    EXPECT_EQ(m_tile->getText(), "hello");
    EXPECT_EQ(m_tile->getTimer(), 5000);
    EXPECT_EQ(m_tile->getFill(), Color::blue);
}

// Items alone go in one pass; with scripts watching or a creature among
// them, one by one. Either way the tile and its things end alike.
TEST_F(TileTest, CleanLeavesTileAndThingsAsRemovalsOneByOne)
{
    struct Case
    {
        const char* name;
        bool scripts;
        bool creature;
    };
    for (const Case c : { Case{ "items", false, false }, Case{ "items, scripts", true, false },
                          Case{ "creature", false, true } }) {
        g_game.setTileThingLuaCallback(c.scripts);
        std::vector<ThingPtr> things = { item(Ground), item(Elevated), item(Elevated), item(Common), item(Wall) };
        if (c.creature)
            things.push_back(std::make_shared<MarkedCreature>());
        for (const ThingPtr& thing : things)
            m_tile->addThing(thing, -1);
        m_tile->select(TileSelectUse);
        ASSERT_GE(m_tile->getHighlightIndex(), 0) << c.name;
        ASSERT_EQ(m_tile->getDrawElevation(), 24) << c.name;

        m_tile->clean();
        EXPECT_TRUE(m_tile->isEmpty()) << c.name;
        EXPECT_EQ(m_tile->getFlags(), 0u) << c.name;
        EXPECT_EQ(m_tile->getElevatedCount(), 0) << c.name;
        EXPECT_EQ(m_tile->getDrawElevation(), 0) << c.name;
        EXPECT_EQ(m_tile->getHighlightIndex(), -1) << c.name;
        EXPECT_EQ(m_tile->getFirstCreatureIndex(), -1) << c.name;
        for (const ThingPtr& thing : things) {
            EXPECT_EQ(thing->getStackPos(), -1) << c.name;
            EXPECT_FALSE(thing->isMarked()) << c.name;
        }

        // A tile cleaned of more than fits inline fills again.
        for (const ThingPtr& thing : things)
            m_tile->addThing(thing, -1);
        EXPECT_EQ(m_tile->getThingCount(), static_cast<int>(things.size())) << c.name;
        m_tile->clean();
        m_tile->unselect();
    }
}

// An item that only its tile held is kept whole when the tile is cleaned
// and handed out by the next Item::create: it comes back as a new item
// whatever was set on it, not only the fields most items carry.
TEST_F(TileTest, AnItemKeptFromACleanedTileComesBackNew)
{
    struct Case
    {
        const char* name;
        void (*dress)(Item&);
    };
    const Case cases[] = {
        { "plain", [](Item&) {} },
        { "count", [](Item& i) { i.setCountOrSubType(7); } },
        { "hidden", [](Item& i) { i.setDrawable(false); } },
        { "still", [](Item& i) { i.setAnimate(false); } },
        { "marked", [](Item& i) { i.setMarkedColor(Color::red); } },
        { "highlighted", [](Item& i) { i.setHighlight("red"); } },
        { "scaled", [](Item& i) { i.setScaleFactor(2.0f, 100); } },
        { "coloured", [](Item& i) { i.setColor(Color::blue); } },
        { "charged", [](Item& i) { i.setCharges(3); } },
        { "tiered", [](Item& i) { i.setTier(2); } },
        { "tooltip", [](Item& i) { i.setTooltip("a note"); } },
        { "clock", [](Item& i) {
             i.setDurationTime(60);
             i.setDurationRunning(true);
         } },
    };
    for (const Case& c : cases) {
        // Whatever earlier tests left kept is taken first.
        std::vector<ItemPtr> drained;
        for (size_t i = 0; i < ItemSpares::Kept; ++i)
            drained.push_back(Item::create(Common));
        drained.clear();

        ItemPtr dressed = item(Common);
        c.dress(*dressed);
        const Item* const kept = dressed.get();
        m_tile->addThing(dressed, -1);
        dressed.reset();
        m_tile->clean();

        const ItemPtr again = Item::create(Ground);
        ASSERT_EQ(again.get(), kept) << c.name;
        EXPECT_EQ(again->getId(), static_cast<uint32_t>(Ground)) << c.name;
        EXPECT_FALSE(again->getPosition().isValid()) << c.name;
        EXPECT_EQ(again->getCountOrSubType(), 0) << c.name;
        EXPECT_EQ(Point(again->getNumPatternXSelected(), again->getNumPatternYSelected()), Point(0, 0)) << c.name;
        EXPECT_TRUE(again->isDrawable()) << c.name;
        EXPECT_TRUE(again->canAnimate()) << c.name;
        EXPECT_FALSE(again->isMarked()) << c.name;
        EXPECT_FALSE(again->isHighlighted()) << c.name;
        EXPECT_FLOAT_EQ(again->getScaleFactor(), 1.0f) << c.name;
        EXPECT_EQ(again->getColor(), Color::white) << c.name;
        EXPECT_EQ(again->getCharges(), 0u) << c.name;
        EXPECT_EQ(again->getTier(), 0) << c.name;
        EXPECT_EQ(again->getTooltip(), "") << c.name;
        EXPECT_FALSE(again->isDurationRunning()) << c.name;
        EXPECT_EQ(again->getDurationTime(), 0u) << c.name;
    }
}

TEST_F(TileTest, TimerLimitsCountsDownAndRegistersAfterTheBeat)
{
    g_game.setServerBeat(50);
    m_tile->setTimer(300001, Color::white);
    EXPECT_EQ(m_tile->getTimer(), 0);
    m_tile->setTimer(300000, Color::white);
    EXPECT_EQ(m_tile->getTimer(), 300000);
    m_clock.advance(49);
    EXPECT_TRUE(m_lookup.withTexts.empty());
    m_clock.advance(1);
    ASSERT_EQ(m_lookup.withTexts.size(), 1u);
    m_tile->setText("x", Color::white);
    m_clock.advance(300000);
    EXPECT_EQ(m_lookup.withTexts.size(), 1u);
    EXPECT_EQ(m_tile->getTimer(), 0);
    m_clock.advance(1);
    EXPECT_EQ(m_tile->getTimer(), 0);
}

TEST_F(TileTest, HighlightPicksByRuleAndColoursOnlyWhileSelected)
{
    struct Case
    {
        const char* name;
        std::vector<uint16_t> stack; // 0 a creature
        int look;
        int use;
    };
    const Case cases[] = {
        { "creature", { Ground, Common, 0 }, 1, 1 },
        { "common", { Ground, Common }, 1, 1 },
        { "bottom", { Ground, Wall }, 1, 1 },
        { "ignore-look bottom", { Ground, IgnoreLookBottom }, -1, 1 },
        { "lens top", { Ground, OnTop }, 1, 1 },
        { "ground only", { Ground }, -1, 0 },
    };
    for (const Case& c : cases) {
        for (const TileSelectType mode : { TileSelectLook, TileSelectUse }) {
            m_tile = std::make_shared<Tile>(Position(100, 100, 7));
            for (const uint16_t id : c.stack)
                m_tile->addThing(id ? ThingPtr(item(id)) : ThingPtr(std::make_shared<MarkedCreature>()), -1);
            const int expected = mode == TileSelectUse ? c.use : c.look;
            if (mode == TileSelectLook) {
                EXPECT_FALSE(m_tile->getThing(std::max(expected, 0))->isMarked()) << c.name;
            }
            m_tile->select(mode);
            EXPECT_EQ(m_tile->getHighlightIndex(), expected) << c.name << " " << int(mode);
            if (expected >= 0) {
                EXPECT_TRUE(m_tile->getThing(expected)->isMarked()) << c.name;
            }
            m_tile->unselect();
            if (expected >= 0) {
                EXPECT_FALSE(m_tile->getThing(expected)->isMarked()) << c.name;
            }
        }
    }
}

// Items put down together pick the highlight, and mark it on a selected
// tile, as the same items added one by one do.
TEST_F(TileTest, ItemsAppendedTogetherHighlightAsItemsAddedOneByOne)
{
    const std::vector<std::vector<uint16_t>> stacks = {
        { Ground, Common },
        { Ground, IgnoreLook, Common },
        { Ground, IgnoreLook, UsableIgnoreLook },
        { Ground, IgnoreLook },
        { Ground, Lamp },
        { Ground, Wall, Common },
        { Ground, IgnoreLookBottom },
        { Ground, OnTop },
        { Common, Common },
        { Ground },
    };
    const auto state = [](const Tile& tile) {
        std::string text = std::to_string(tile.getHighlightIndex()) + ":";
        for (const ThingPtr& thing : tile.getThings())
            text += thing->isMarked() ? " marked" : " plain";
        return text;
    };
    for (const auto& stack : stacks) {
        for (const TileSelectType mode : { TileSelectNone, TileSelectLook, TileSelectUse }) {
            const auto together = std::make_shared<Tile>(Position(100, 100, 7));
            const auto oneByOne = std::make_shared<Tile>(Position(100, 100, 7));
            together->select(mode);
            oneByOne->select(mode);
            std::vector<ItemPtr> items;
            // At their places, as a description adds them one by one.
            for (const uint16_t id : stack) {
                oneByOne->addThing(item(id), static_cast<int>(items.size()));
                items.push_back(item(id));
            }
            ASSERT_TRUE(together->appendItems(items));
            EXPECT_EQ(state(*together), state(*oneByOne)) << stack.size() << " things, " << stack.back() << ", mode " << int(mode);
        }
    }
}

TEST_F(TileTest, ACreatureChangingItsLookHasItsTileChooseItsHighlightAgain)
{
    TileServices services;
    setMapServices(&services);
    m_tile->addThing(item(Ground), -1);
    m_tile->addThing(item(IgnoreLookBottom), -1);
    m_tile->select(TileSelectUse);
    ASSERT_EQ(m_tile->getHighlightIndex(), 1);
    // Standing there is enough: the look choice skips the ignore-look thing.
    const auto creature = std::make_shared<MarkedCreature>();
    creature->setPosition(m_tile->getPosition());
    Outfit look = creature->getOutfit();
    look.setHead(3);
    creature->setOutfit(look, false);
    EXPECT_EQ(m_tile->getHighlightIndex(), -1);
    m_tile->unselect();
    setMapServices(nullptr);
}

TEST_F(TileTest, TopThingQueries)
{
    struct Case
    {
        const char* name;
        std::vector<uint16_t> stack;
        int top, look, use, move, multiUse;
    };
    const Case cases[] = {
        { "ground and splash", { Ground, Splash }, 1, 1, 0, 1, 0 },
        { "unmoveable common", { Ground, Fixed }, 1, 1, 1, 0, 1 },
        { "creature over ground", { Ground, 0 }, 1, 1, 0, 1, 1 },
        { "wall only", { Ground, Wall }, 1, 0, 1, 0, 1 },
    };
    for (const Case& c : cases) {
        m_tile = std::make_shared<Tile>(Position(100, 100, 7));
        for (const uint16_t id : c.stack)
            m_tile->addThing(id ? ThingPtr(item(id)) : ThingPtr(std::make_shared<MarkedCreature>()), -1);
        auto at = [this](int i) { return m_tile->getThing(i); };
        EXPECT_EQ(m_tile->getTopThing(), at(c.top)) << c.name;
        EXPECT_EQ(m_tile->getTopLookThing(), at(c.look)) << c.name;
        EXPECT_EQ(m_tile->getTopUseThing(), at(c.use)) << c.name;
        EXPECT_EQ(m_tile->getTopMoveThing(), at(c.move)) << c.name;
        EXPECT_EQ(m_tile->getTopMultiUseThing(), at(c.multiUse)) << c.name;
    }
    m_tile = std::make_shared<Tile>(Position(100, 100, 7));
    EXPECT_EQ(m_tile->getTopThing(), nullptr);
    EXPECT_EQ(m_tile->getTopUseThing(), nullptr);
    EXPECT_EQ(m_tile->getGroundSpeed(), 100);
    m_tile->addThing(item(Common), -1);
    EXPECT_EQ(m_tile->getMinimapColorByte(), 255);
    EXPECT_FALSE(m_tile->isWalkable());
    m_tile->addThing(item(Ground), -1);
    EXPECT_EQ(m_tile->getGroundSpeed(), 150);
    EXPECT_EQ(m_tile->getMinimapColorByte(), 10);
    EXPECT_TRUE(m_tile->isClickable());
    EXPECT_TRUE(m_tile->blocksFloorView(false));
}

TEST_F(TileTest, WalkabilityDependsOnWhoCanBeSeen)
{
    struct Case
    {
        const char* name;
        bool player, invisible, passable, walkable;
    };
    const Case cases[] = {
        { "visible monster", false, false, false, false },
        { "invisible monster", false, true, false, true },
        { "invisible player", true, true, false, false },
        { "passable", false, false, true, true },
    };
    for (const Case& c : cases) {
        m_tile = std::make_shared<Tile>(Position(100, 100, 7));
        m_tile->addThing(item(Ground), -1);
        const CreaturePtr creature = c.player ? CreaturePtr(std::make_shared<Player>()) : CreaturePtr(std::make_shared<MarkedCreature>());
        if (c.invisible)
            creature->setOutfit(invisibleOutfit(), false);
        creature->setPassable(c.passable);
        m_tile->addThing(creature, -1);
        EXPECT_EQ(m_tile->isWalkable(false), c.walkable) << c.name;
        EXPECT_TRUE(m_tile->isWalkable(true)) << c.name;
        EXPECT_EQ(m_tile->hasBlockingCreature(), !c.passable) << c.name;
    }
}

TEST_F(TileTest, ShootingChecksReachBeforeAskingTheMap)
{
    EXPECT_FALSE(m_tile->canShoot(0));
    const auto player = std::make_shared<LocalPlayer>();
    player->setPosition(Position(96, 96, 7));
    g_game.setLocalPlayer(player);
    EXPECT_FALSE(m_tile->canShoot(3));
    EXPECT_EQ(m_lookup.sightQueries, 0);
    EXPECT_TRUE(m_tile->canShoot(4));
    EXPECT_TRUE(m_tile->canShoot(0));
    player->queuePreWalk(Position(90, 90, 7));
    EXPECT_FALSE(m_tile->canShoot(4));
    m_lookup.sightClear = false;
    EXPECT_FALSE(m_tile->canShoot(0));
}

TEST_F(TileTest, CoverCachesSkipLoadingAndFloorsOutsideTheCache)
{
    m_lookup.covered = true;
    m_lookup.loading = true;
    EXPECT_FALSE(m_tile->isCovered(5));
    m_lookup.loading = false;
    EXPECT_TRUE(m_tile->isCovered(5));
    EXPECT_TRUE(m_tile->isCovered(5));
    EXPECT_EQ(m_lookup.coverQueries, (std::vector<int>{ 5, 5 }));

    // Floors past the caches are answered every time without touching them.
    EXPECT_TRUE(m_tile->isCovered(40));
    EXPECT_TRUE(m_tile->isCovered(40));
    EXPECT_EQ(m_lookup.coverQueries.size(), 4u);
    EXPECT_FALSE(m_tile->isCompletelyCovered(40, false));
    EXPECT_FALSE(m_tile->isCovered(7));

    m_lookup.completelyCovered = true;
    m_lookup.loading = true;
    EXPECT_FALSE(m_tile->isCompletelyCovered(3, false));
    m_lookup.loading = false;
    EXPECT_FALSE(m_tile->isCompletelyCovered(3, false));
    EXPECT_TRUE(m_tile->isCompletelyCovered(3, true));
    EXPECT_EQ(m_lookup.completeQueries, (std::vector<int>{ 40, 3, 3 }));
    EXPECT_TRUE(m_tile->isCovered(3));
    EXPECT_EQ(m_lookup.coverQueries.size(), 4u);

    m_tile->addThing(item(Lamp), -1);
    EXPECT_FALSE(m_tile->isCompletelyCovered(4, false));
    EXPECT_EQ(m_lookup.completeQueries.size(), 3u);

    const TilePtr top = m_lookup.place(Position(100, 100, 0));
    EXPECT_FALSE(top->isCovered(5));
}

TEST_F(TileTest, TopCreatureLooksAroundForCreaturesLeavingThisTile)
{
    const auto leaving = std::make_shared<MarkedCreature>();
    const TilePtr east = m_lookup.place(Position(101, 100, 7));
    east->addThing(leaving, -1);
    // A step of 700 ms: speed 220 over the default ground speed.
    leaving->setSpeed(220);
    leaving->walk(Position(100, 100, 7), Position(101, 100, 7));
    m_clock.advance(525);
    EXPECT_FLOAT_EQ(leaving->getStepProgress(), 0.75f);
    EXPECT_EQ(m_tile->getTopCreature(true), nullptr);
    leaving->walk(Position(100, 100, 7), Position(101, 100, 7));
    m_clock.advance(350);
    EXPECT_EQ(m_tile->getTopCreature(false), nullptr);
    // Without a creature on it the tile has no creature flag to look around with.
    EXPECT_EQ(m_tile->getTopCreature(true), nullptr);
}

// More walkers than the tile holds in place: the list still keeps them in
// order, the latest on top, and lets each go.
TEST_F(TileTest, WalkingCreaturesBeyondTheTilesOwnRoom)
{
    std::vector<CreaturePtr> walkers;
    for (int i = 0; i < 3; ++i) {
        walkers.push_back(std::make_shared<MarkedCreature>());
        m_tile->addWalkingCreature(walkers.back());
    }
    EXPECT_EQ(m_tile->getTopCreature(false), walkers[2]);
    m_tile->removeWalkingCreature(walkers[2]);
    EXPECT_EQ(m_tile->getTopCreature(false), walkers[1]);
    m_tile->removeWalkingCreature(walkers[0]);
    EXPECT_EQ(m_tile->getTopCreature(false), walkers[1]);
    m_tile->removeWalkingCreature(walkers[1]);
    EXPECT_TRUE(m_tile->getWalkingCreatures().empty());
    EXPECT_EQ(m_tile->getTopCreature(false), nullptr);
}

// A floor reads as walked exactly while one of its tiles lists a walker,
// whichever way walkers come and go; a tile dropped with walkers, or a
// walker taken twice, leaves no count behind.
TEST_F(TileTest, AFloorIsWalkedWhileATileOfItListsWalkers)
{
    constexpr uint8_t Floor = 13;
    const auto walked = [] { return Tile::mayHaveWalkersOn(Floor); };
    ASSERT_FALSE(walked());
    auto first = std::make_shared<Tile>(Position(100, 100, Floor));
    auto second = std::make_shared<Tile>(Position(101, 100, Floor));
    const auto a = std::make_shared<MarkedCreature>();
    const auto b = std::make_shared<MarkedCreature>();
    const auto c = std::make_shared<MarkedCreature>();

    first->addWalkingCreature(a);
    EXPECT_TRUE(walked());
    EXPECT_FALSE(Tile::mayHaveWalkersOn(Floor - 1));
    first->addWalkingCreature(CreaturePtr(b));
    first->removeWalkingCreature(a);
    EXPECT_TRUE(walked());
    second->addWalkingCreature(c);
    EXPECT_EQ(first->takeWalkingCreature(*b), b);
    EXPECT_TRUE(walked()) << "the second tile still lists one";
    EXPECT_EQ(first->takeWalkingCreature(*b), nullptr);
    first->removeWalkingCreature(a);
    second->removeWalkingCreature(c);
    EXPECT_FALSE(walked());

    second->addWalkingCreature(c);
    second.reset();
    EXPECT_FALSE(walked()) << "a tile gone with its walkers";
    first->addWalkingCreature(a);
    EXPECT_TRUE(walked());
    first->removeWalkingCreature(a);
    EXPECT_FALSE(walked());
}

// A lit walker leaving a tile leaves the flags the same stack has without
// ever having had a walker (0 in a stack is a creature, 1 a lit one; each
// thing goes on top).
TEST_F(TileTest, AWalkerLeavingLeavesTheFlagsOfItsStack)
{
    struct Case
    {
        const char* name;
        std::vector<uint16_t> stack;
    };
    const Case cases[] = {
        { "items alone", { Ground, Common } },
        { "a creature among items", { Ground, 0, Common } },
        { "a lit creature and another", { Ground, 1, 0, Lamp } },
        { "a creature on a corpse", { Ground, Corpse, 0 } },
        { "a creature on an elevated item", { Ground, Elevated, 0 } },
    };
    for (const Case& c : cases) {
        const auto build = [&c] {
            const auto tile = std::make_shared<Tile>(Position(100, 100, 7));
            for (const uint16_t id : c.stack) {
                const int top = tile->getThingCount();
                if (id > 1) {
                    tile->addThing(item(id), top);
                    continue;
                }
                const auto creature = std::make_shared<MarkedCreature>();
                if (id == 1)
                    creature->setLight(Light{ 4, 215 });
                tile->addThing(creature, top);
            }
            return tile;
        };
        const TilePtr plain = build();
        const TilePtr crossed = build();
        const auto walker = std::make_shared<MarkedCreature>();
        walker->setLight(Light{ 4, 215 });
        crossed->addWalkingCreature(walker);
        EXPECT_TRUE(crossed->hasCreatures()) << c.name;
        EXPECT_EQ(crossed->takeWalkingCreature(*walker), walker) << c.name;
        EXPECT_EQ(crossed->getFlags(), plain->getFlags()) << c.name;
        EXPECT_EQ(crossed->getFirstCreatureIndex(), plain->getFirstCreatureIndex()) << c.name;
        EXPECT_EQ(crossed->getLastCreatureIndex(), plain->getLastCreatureIndex()) << c.name;
        EXPECT_EQ(crossed->takeWalkingCreature(*walker), nullptr) << c.name;
    }
}

TEST_F(TileTest, DrawFlagCullingRuleByRule)
{
    const Position camera(100, 100, 7);
    const AwareRange range{ 8, 6, 9, 7 };
    struct Case
    {
        const char* name;
        Position at;
        std::vector<uint16_t> stack;
        int expected;
    };
    const int all = DrawFlag::Things | DrawFlag::Light | DrawFlag::Names | DrawFlag::Harmony;
    const Case cases[] = {
        { "inside", { 100, 100, 7 }, { Ground }, all },
        { "left edge", { 92, 100, 7 }, { Ground }, DrawFlag::Harmony },
        { "left edge with light", { 92, 100, 7 }, { Lamp }, DrawFlag::Light | DrawFlag::Harmony },
        { "right edge plain", { 109, 100, 7 }, { Ground }, DrawFlag::Harmony },
        { "right edge wide", { 109, 100, 7 }, { Wide }, all },
        { "bottom edge plain", { 100, 107, 7 }, { Ground }, DrawFlag::Harmony },
        { "bottom edge wide", { 100, 107, 7 }, { Wide }, DrawFlag::Harmony },
        { "floor above projects", { 101, 101, 6 }, { Ground }, all },
    };
    for (const Case& c : cases) {
        Tile tile(c.at);
        for (const uint16_t id : c.stack)
            tile.addThing(item(id), -1);
        int flags = all;
        EXPECT_EQ(tile.adjustDrawFlags(flags, camera, range), flags != 0) << c.name;
        EXPECT_EQ(flags, c.expected) << c.name;
    }
}

TEST_F(TileTest, LargeCorpseClaimsTheTilesItOverlaps)
{
    const TilePtr west = m_lookup.place(Position(99, 100, 7));
    const TilePtr north = m_lookup.place(Position(100, 99, 7));
    const TilePtr northWest = m_lookup.place(Position(99, 99, 7));
    m_tile->addThing(item(Corpse), -1);
    ASSERT_TRUE(m_tile->hasFlag(HasCorpseToCorrect));
    m_tile->collectRedrawTiles();
    EXPECT_EQ(m_tile->getRedrawTiles(), (std::vector<TilePtr>{ northWest, west, north }));
    EXPECT_FALSE(west->drawsTopAndCreatures());
    west->collectRedrawTiles();
    EXPECT_TRUE(west->drawsTopAndCreatures());
}

} // namespace

namespace {

struct Drawn
{
    int red, blue;
    Point at;
    int order;
    bool operator==(const Drawn&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Drawn& d)
{
    return out << "{" << d.red << "," << d.blue << " @" << d.at.x << "," << d.at.y << " o" << d.order << "}";
}

std::vector<Drawn> drawn(const qentest::RecordingDrawTarget& target)
{
    std::vector<Drawn> out;
    for (const auto& draw : target.draws())
        if (draw.kind == qentest::RecordedDraw::Kind::FilledRect)
            out.push_back({ draw.color.r(), draw.color.b(), draw.dest.topLeft(), draw.drawOrder });
    return out;
}

class TileDrawTest : public TileTest
{
protected:
    ThingPtr marked(uint16_t id) { return std::make_shared<MarkedItem>(id); }
    qentest::RecordingDrawTarget m_target;
    MapPlacement m_placement;
};

TEST_F(TileDrawTest, OneTileDrawsInLayersWithElevationLifts)
{
    const auto creature = std::make_shared<MarkedCreature>(50);
    for (const ThingPtr& thing :
         std::initializer_list<ThingPtr>{ marked(Ground), marked(Border), marked(Wall), marked(Elevated), marked(Elevated),
                                          marked(Common), creature, marked(OnTop) })
        m_tile->addThing(thing, -1);
    // A creature walking north-east across the tile from the south-west.
    const auto walker = std::make_shared<MarkedCreature>(60);
    walker->setPosition(Position(101, 99, 7));
    walker->walk(Position(100, 100, 7), Position(101, 99, 7));
    m_tile->addWalkingCreature(walker);

    m_tile->draw(m_placement, Point(320, 320), DrawFlag::Things, nullptr);
    // Commons draw from the top down (the older common is lowest); the elevation cap (24) lifts what follows.
    const std::vector<Drawn> expected = {
        { Ground - 100, 0, { 320, 320 }, 0 },  { Border - 100, 0, { 320, 320 }, 1 },   { 60, 0, { 352, 288 }, 2 },
        { Wall - 100, 0, { 320, 320 }, 2 },    { Elevated - 100, 0, { 320, 320 }, 2 }, { Elevated - 100, 0, { 304, 304 }, 2 },
        { Common - 100, 0, { 296, 296 }, 2 },  { 50, 0, { 296, 296 }, 2 },             { OnTop - 100, 0, { 320, 320 }, 2 },
    };
    EXPECT_EQ(drawn(m_target), expected);
    EXPECT_EQ(m_tile->getLastDrawDest(), Point(320, 320));
    EXPECT_EQ(m_target.drawOrder(), DrawOrderFirst);
}

// A server may name an id the loaded files lack: the tile keeps it as a plain thing.
TEST_F(TileDrawTest, ThingsWithoutATypeAreKeptQueriedAndDrawnHarmlessly)
{
    const ItemPtr unknown = item(9999);
    const EffectPtr effect = Effect::create();
    effect->setId(9999);
    m_tile->addThing(item(Ground), -1);
    m_tile->addThing(unknown, -1);
    m_tile->addThing(effect, -1);
    EXPECT_EQ(m_tile->getThingStackPos(unknown), 1);
    EXPECT_EQ(m_tile->getTopLookThing(), unknown);
    EXPECT_TRUE(m_tile->isWalkable(false));
    m_tile->draw(m_placement, Point(0, 0), DrawFlag::Things | DrawFlag::Light, nullptr);
    EXPECT_TRUE(m_tile->removeThing(unknown));
    EXPECT_TRUE(m_tile->removeThing(effect));
    EXPECT_EQ(m_tile->getThingCount(), 1);
}

TEST_F(TileDrawTest, LightPassFillAndTexts)
{
    m_tile->addThing(marked(Ground), -1);
    m_tile->addThing(marked(Lamp), -1);
    m_tile->draw(m_placement, Point(0, 0), DrawFlag::Light, nullptr);
    EXPECT_EQ(drawn(m_target), (std::vector<Drawn>{ { 0, Ground - 100, { 0, 0 }, 0 }, { 0, Lamp - 100, { 0, 0 }, 0 } }));

    m_target.clear();
    m_tile->setFill(Color::red);
    m_tile->draw(m_placement, Point(64, 32), DrawFlag::Things, nullptr);
    const auto draws = m_target.draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].dest, Rect(Point(64, 32), Point(95, 63)));

    // An expired timer leaves only the free text, drawn where the timer would be.
    m_tile->setTimer(100, Color::white);
    m_tile->setText("sign", Color::white);
    m_clock.advance(200);
    m_target.clear();
    m_tile->drawTexts(Point(10, 10));
    EXPECT_EQ(m_tile->getTimer(), 0);
}

// Items that give no light are passed over; one that does, and a plain
// item's attached light, still shine, above the elevation they stand on.
TEST_F(TileDrawTest, TheLightPassKeepsEveryLightSource)
{
    m_tile->addThing(item(Ground), -1);
    const ItemPtr glowing = item(Common);
    auto glow = AttachedEffect::create(1, ThingCategoryEffect);
    glow->setLight(Light(2, 100));
    glowing->attachEffect(glow);
    m_tile->addThing(glowing, -1);
    m_tile->addThing(item(Lamp), -1);
    m_tile->addThing(item(Elevated), -1);

    qentest::RecordingLightSink alone;
    item(Lamp)->drawLight(Point(320, 320), &alone);
    ASSERT_EQ(alone.lights().size(), 1u);

    qentest::RecordingLightSink sink;
    m_tile->drawLight(m_placement, Point(320, 320), &sink);
    std::vector<int> intensities;
    Point lamp;
    for (const auto& light : sink.lights()) {
        intensities.push_back(light.light.intensity);
        if (light.light.intensity == 4)
            lamp = light.center;
    }
    std::sort(intensities.begin(), intensities.end());
    EXPECT_EQ(intensities, (std::vector<int>{ 2, 4 }));
    // The pass walks up the stack, newest common first: the elevated item lifts the lamp.
    EXPECT_EQ(lamp, alone.lights()[0].center - Point(16, 16));
}

TEST_F(TileDrawTest, RedrawTilesAndThePreWalkingPlayer)
{
    const TilePtr west = m_lookup.place(Position(99, 100, 7));
    const auto neighbour = std::make_shared<MarkedCreature>(70);
    west->addThing(marked(Ground), -1);
    west->addThing(neighbour, -1);
    m_tile->addThing(marked(Ground), -1);
    m_tile->addThing(marked(Corpse), -1);
    m_tile->collectRedrawTiles();

    const auto player = std::make_shared<LocalPlayer>();
    player->setPosition(Position(99, 100, 7));
    player->queuePreWalk(Position(100, 100, 7));
    g_game.setLocalPlayer(player);

    west->draw(m_placement, Point(0, 0), DrawFlag::Things, nullptr);
    EXPECT_EQ(drawn(m_target), (std::vector<Drawn>{ { 0, 0, { 0, 0 }, 0 } }));
    m_target.clear();
    m_tile->draw(m_placement, Point(32, 0), DrawFlag::Things, nullptr);
    // The neighbour's creature comes after this tile's corpse; the player is not a marked thing.
    EXPECT_EQ(drawn(m_target), (std::vector<Drawn>{ { 0, 0, { 32, 0 }, 0 }, { Corpse - 100, 0, { 32, 0 }, 2 }, { 70, 0, { 0, 0 }, 2 } }));
}

TEST_F(TileTest, ScriptsHearAddsAndRemovesWhileEnabled)
{
    ASSERT_EQ(m_script->run("added, removed = {}, {}\n"), "");
    ASSERT_EQ(m_script->run("function onAdd(tile, thing) table.insert(added, thing:getId()) end\n"
                            "function onRemove(tile, thing) table.insert(removed, thing:getId()) end\n"),
              "");
    g_lua.pushObject(m_tile);
    g_lua.setGlobal("tile");
    ASSERT_EQ(m_script->run("tile.onAddThing = onAdd tile.onRemoveThing = onRemove\n"), "");

    const ItemPtr quiet = item(Common);
    m_tile->addThing(quiet, -1);
    g_game.setTileThingLuaCallback(true);
    const ItemPtr ground = item(Ground);
    m_tile->addThing(ground, -1);
    const EffectPtr effect = Effect::create();
    effect->setId(1);
    m_tile->addThing(effect, -1);
    m_tile->removeThing(effect);
    m_tile->removeThing(quiet);
    EXPECT_EQ(m_script->eval("table.concat(added, ',')"), "100");
    EXPECT_EQ(m_script->eval("table.concat(removed, ',')"), "104");
    EXPECT_EQ(m_script->eval("tile:getThingCount()"), "1");
    EXPECT_EQ(m_script->eval("tile:getThing(-1)"), "nil");
    EXPECT_EQ(m_script->eval("tile:getThing(1)"), "nil");
    EXPECT_EQ(m_script->eval("tile:getGround():getId()"), "100");
    m_tile->addThing(std::make_shared<Creature>(), -1);
    EXPECT_EQ(m_script->eval("tile:getTopCreature(false):isCreature()"), "true");
}

} // namespace
