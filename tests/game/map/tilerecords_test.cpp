#include "game/map/tilekit.h"

#include "game/kit/gamescript.h"
#include "game/kit/recordingdrawtarget.h"
#include "game/kit/recordinglightsink.h"

#include "game/base/mapplacement.h"
#include "game/map/minimap/minimap.h"
#include "game/session/game.h"
#include "game/things/types/thingtype.h"
#include "script/luainterface.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace tilekit;

namespace {

// Counted items beside the tile kit's: a stack with count patterns, an
// animated common item and one with pattern counts of no power of two.
constexpr uint16_t Coins = 115;
constexpr uint16_t Torch = 116;
constexpr uint16_t Odd = 117;
// Past the item lists.
constexpr uint16_t Unlisted = 9999;

// The tile kit's types, each drawn from sprites of its own per pattern, so
// that a draw names the pattern and phase it took. Reloaded, the common item
// becomes a wall with odd patterns and the ground changes colour and speed.
FixtureTypes drawnTypes(bool reloaded = false)
{
    FixtureTypes types = fixtureTypes();
    types.items.push_back(FixtureType().flag(ThingAttrStackable).patterns(4, 2));
    types.items.push_back(FixtureType().light(3, 100).phases(2, 100));
    types.items.push_back(FixtureType().patterns(3, 3, 3));
    if (reloaded) {
        types.items[Common - Ground] = FixtureType().flag(ThingAttrOnBottom).flag(ThingAttrNotWalkable).patterns(3, 1);
        types.items[0] = FixtureType().flag(ThingAttrGround, u16(90)).flag(ThingAttrMinimapColor, u16(20));
    }
    uint32_t sprite = 1;
    for (FixtureType& type : types.items) {
        if (type.group.patternX == 1)
            type.patterns(2, 2);
        const size_t count = size_t{ type.group.width } * type.group.height * type.group.patternX * type.group.patternY *
                             type.group.patternZ.value_or(1) * std::max<uint8_t>(1, type.group.phases);
        std::vector<uint32_t> ids;
        for (size_t i = 0; i < count; ++i)
            ids.push_back(sprite++);
        type.sprites(ids);
    }
    return types;
}

struct Entry
{
    uint16_t id;
    uint16_t count{ 0 };
};

std::string drawsOf(const qentest::RecordingDrawTarget& target)
{
    std::string out;
    for (const qentest::RecordedDraw& draw : target.draws())
        out += fmt::format("[{} {},{} {}x{} src {},{} o{} {:p}] ", static_cast<int>(draw.kind), draw.dest.left(), draw.dest.top(),
                           draw.dest.width(), draw.dest.height(), draw.src.left(), draw.src.top(), static_cast<int>(draw.drawOrder),
                           static_cast<const void*>(draw.texture.get()));
    return out;
}

std::string lightsOf(const qentest::RecordingLightSink& sink)
{
    std::string out;
    for (const qentest::RecordedLight& light : sink.lights())
        out += fmt::format("[{},{} {} {}] ", light.center.x, light.center.y, light.light.intensity, light.light.color);
    return out;
}

class TileRecordsTest : public qentest::GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        loadTypes(drawnTypes());
        loadSprites(400);
        m_script.emplace();
        g_lua.registerClass("tilekit::MarkedCreature", "Creature");
    }
    void TearDown() override
    {
        g_game.setTileThingLuaCallback(false);
        m_lookup.tiles.clear();
        // A failed load leaves no sprites for the tests that follow.
        g_sprites.loadSpr("/none");
        m_script.reset();
        GameTest::TearDown();
    }

    static std::vector<ItemRecord> records(const std::vector<Entry>& stack)
    {
        std::vector<ItemRecord> out;
        for (const Entry& entry : stack)
            out.push_back({ entry.id, entry.count });
        return out;
    }
    // As a description reads them: made, counted, then put down together.
    static std::vector<ItemPtr> items(const std::vector<Entry>& stack)
    {
        std::vector<ItemPtr> out;
        for (const Entry& entry : stack)
            out.push_back(Item::fromReadRecord({ entry.id, entry.count }));
        return out;
    }

    // Everything the map view, a draw pass, the minimap and path searches
    // read of a tile each frame or square, none of which hands out a thing.
    std::string readings(Tile& tile)
    {
        std::string out = fmt::format("flags {:x} elevated {} lift {} highlight {} count {} empty {}", tile.getFlags(),
                                      tile.getElevatedCount(), tile.getDrawElevation(), tile.getHighlightIndex(),
                                      tile.getThingCount(), tile.isEmpty());
        out += fmt::format(" minimap {} speed {} walkable {}{} opaque {} loading {} large {}{} single {} clickable {}",
                           tile.getMinimapColorByte(), tile.getGroundSpeed(), tile.isWalkable(false), tile.isWalkable(true),
                           tile.isFullyOpaque(), tile.hasLoadingThing(), tile.hasLargeGround(false), tile.hasLargeGround(true),
                           tile.hasSingleSizeGround(), tile.isClickable());
        const MinimapTileSource minimap = tile.getMinimapSource();
        out += fmt::format(" minimap source {} {}{} {}", minimap.color, minimap.walkable, minimap.pathable, minimap.groundSpeed);
        out += fmt::format(" floor view {}{} floor change {} blocking {}", tile.blocksFloorView(false), tile.blocksFloorView(true),
                           tile.hasFloorChange(), tile.hasBlockingCreature());
        tile.collectRedrawTiles();
        out += fmt::format(" redraw {}", tile.getRedrawTiles().size());
        for (const int flags : { DrawFlag::Things, DrawFlag::Light, DrawFlag::Things | DrawFlag::Light }) {
            qentest::RecordingDrawTarget target;
            qentest::RecordingLightSink sink;
            tile.draw(m_placement, Point(64, 64), flags, &sink);
            out += "\n draw " + std::to_string(flags) + ": " + drawsOf(target) + "lights " + lightsOf(sink);
        }
        qentest::RecordingDrawTarget target;
        qentest::RecordingLightSink sink;
        tile.drawLight(m_placement, Point(64, 64), &sink);
        out += "\n light pass: " + drawsOf(target) + lightsOf(sink);
        return out;
    }

    static std::string things(const Tile& tile)
    {
        std::string out;
        for (const ThingPtr& thing : tile.getThings()) {
            if (thing->isCreature()) {
                out += fmt::format("[creature #{}] ", thing->getStackPos());
                continue;
            }
            const auto& item = static_cast<const Item&>(*thing);
            out += fmt::format("[{} x{} {} @{} #{} patterns {}{}{} marked {}] ", item.getId(), item.getCountOrSubType(),
                               item.getCount(), item.getPosition(), item.getStackPos(), item.getNumPatternXSelected(),
                               item.getNumPatternYSelected(), item.getNumPatternZSelected(), item.isMarked());
        }
        return out;
    }

    FakeLookup m_lookup;
    MapPlacement m_placement;
    std::optional<qentest::GameScript> m_script;
};

}

// A stack kept as records reads, draws and lights as the same items put
// down as objects, and its first request for a thing makes those items.
TEST_F(TileRecordsTest, RecordsReadDrawAndBecomeTheItemsTheyStandFor)
{
    const std::vector<std::vector<Entry>> stacks = {
        { { Ground }, { Common }, { Common } },
        { { Ground }, { Border }, { Wall }, { Common } },
        { { Ground }, { IgnoreLookBottom } },
        { { Ground }, { OnTop } },
        { { Ground }, { Elevated }, { Elevated }, { Lamp }, { Common } },
        { { BareGround }, { Splash, 3 } },
        { { Ground }, { Coins, 7 }, { Coins, 1 } },
        { { Ground }, { Corpse } },
        { { Ground }, { IgnoreLook }, { UsableIgnoreLook } },
        { { Ground }, { Torch } },
        { { Wide } },
        { { Common }, { Fixed } },
        { { Ground }, { Odd }, { Common } },
    };
    // Positions of every pattern parity.
    const std::vector<Position> positions = { Position(100, 100, 7), Position(101, 99, 6) };
    for (const Position& position : positions) {
        for (const auto& stack : stacks) {
            SCOPED_TRACE(fmt::format("{} things from {} at {}", stack.size(), stack.front().id, position));
            const TilePtr kept = m_lookup.place(position);
            // A neighbour a large corpse reaches over.
            m_lookup.place(Position(position.x - 1, position.y, position.z));
            const auto made = std::make_shared<Tile>(position);
            std::vector<ItemRecord> read = records(stack);
            ASSERT_TRUE(kept->appendRecords(read));
            std::vector<ItemPtr> objects = items(stack);
            ASSERT_TRUE(made->appendItems(objects));

            // The first draw loads the textures, which tells the types' opacity.
            readings(*made);
            EXPECT_EQ(readings(*kept), readings(*made));
            EXPECT_TRUE(kept->holdsRecords()) << "nothing above made an item";

            EXPECT_EQ(things(*kept), things(*made));
            EXPECT_FALSE(kept->holdsRecords());
            EXPECT_EQ(readings(*kept), readings(*made));
            m_lookup.tiles.clear();
        }
    }
}

// A stack of records follows its types through a change in place and a
// reload: flags, patterns, highlight and the minimap as the items give them,
// on a tile put down afterwards and on one kept from before.
TEST_F(TileRecordsTest, RecordsFollowTheTypesWhenTheyChange)
{
    const std::vector<Entry> stack = { { Ground }, { Common }, { Coins, 3 } };
    const Position position(101, 99, 7);
    const auto putDown = [&](std::shared_ptr<Tile>& kept, std::shared_ptr<Tile>& made) {
        kept = std::make_shared<Tile>(position);
        made = std::make_shared<Tile>(position);
        std::vector<ItemRecord> read = records(stack);
        ASSERT_TRUE(kept->appendRecords(read));
        std::vector<ItemPtr> objects = items(stack);
        ASSERT_TRUE(made->appendItems(objects));
        // The first draw loads the textures, which tells the types' opacity.
        readings(*made);
    };
    const auto minimapOf = [](const Tile& tile) {
        const MinimapTileSource source = tile.getMinimapSource();
        return fmt::format("{} {}{} {}", source.color, source.walkable, source.pathable, source.groundSpeed);
    };
    std::shared_ptr<Tile> kept;
    std::shared_ptr<Tile> made;
    putDown(kept, made);
    EXPECT_EQ(readings(*kept), readings(*made));

    g_things.getThingType(Common, ThingCategoryItem)->setPathable(false);
    putDown(kept, made);
    EXPECT_TRUE(kept->hasFlag(NotPathable));
    EXPECT_EQ(readings(*kept), readings(*made));

    std::shared_ptr<Tile> keptBefore;
    std::shared_ptr<Tile> madeBefore;
    putDown(keptBefore, madeBefore);
    loadTypes(drawnTypes(true));
    EXPECT_EQ(minimapOf(*keptBefore), minimapOf(*madeBefore));
    EXPECT_EQ(keptBefore->getMinimapSource().groundSpeed, 90);
    putDown(kept, made);
    EXPECT_EQ(readings(*kept), readings(*made));
    EXPECT_TRUE(kept->hasFlag(NotWalkable));
    EXPECT_EQ(things(*kept), things(*made));
}

// Records of any id, the null entry and ids past the lists among them, give
// the flags a walker's crossing reads again from their types, and the
// minimap what the square's queries give.
TEST_F(TileRecordsTest, RecordsOfAnyIdAgreeWithTheQueriesOfTheirTypes)
{
    const std::vector<std::vector<Entry>> stacks = {
        { { Ground }, { Unlisted } }, { { 0 }, { Common } }, { { Unlisted } }, { { Ground }, { Elevated }, { 65535 }, { Corpse } },
        { { Ground }, { Odd } },      { { Wall }, { Ground } },
    };
    for (const auto& stack : stacks) {
        SCOPED_TRACE(fmt::format("{} things from {}", stack.size(), stack.front().id));
        const TilePtr tile = m_lookup.place(Position(100, 100, 7));
        std::vector<ItemRecord> read = records(stack);
        ASSERT_TRUE(tile->appendRecords(read));
        const uint32_t flags = tile->getFlags();
        const uint8_t elevated = tile->getElevatedCount();
        const MinimapTileSource minimap = tile->getMinimapSource();
        EXPECT_EQ(minimap.color, tile->getMinimapColorByte());
        EXPECT_EQ(minimap.groundSpeed, tile->getGroundSpeed());
        EXPECT_EQ(minimap.walkable, tile->isWalkable(true));

        const auto walker = std::make_shared<MarkedCreature>(3);
        tile->addWalkingCreature(walker);
        tile->removeWalkingCreature(walker);
        EXPECT_TRUE(tile->holdsRecords());
        EXPECT_EQ(tile->getFlags(), flags);
        EXPECT_EQ(tile->getElevatedCount(), elevated);
        m_lookup.tiles.clear();
    }
}

// Every way of asking for a thing, or of changing the stack, makes the
// items first; a creature then stands among them as among items.
TEST_F(TileRecordsTest, EveryRequestForAThingMakesTheItemsFirst)
{
    const std::vector<Entry> stack = { { Ground }, { Wall }, { Common } };
    struct Case
    {
        const char* name;
        std::function<void(Tile&)> ask;
    };
    const std::vector<Case> cases = {
        { "getThings", [](Tile& tile) { tile.getThings(); } },
        { "getThing", [](Tile& tile) { EXPECT_EQ(tile.getThing(2)->getId(), Common); } },
        { "getItems", [](Tile& tile) { EXPECT_EQ(tile.getItems().size(), 3u); } },
        { "getGround", [](Tile& tile) { EXPECT_EQ(tile.getGround()->getId(), Ground); } },
        { "getTopThing", [](Tile& tile) { EXPECT_EQ(tile.getTopThing()->getId(), Common); } },
        { "getTopLookThing", [](Tile& tile) { EXPECT_EQ(tile.getTopLookThing()->getId(), Common); } },
        { "getTopUseThing", [](Tile& tile) { EXPECT_EQ(tile.getTopUseThing()->getId(), Common); } },
        { "getTopMoveThing", [](Tile& tile) { EXPECT_EQ(tile.getTopMoveThing()->getId(), Common); } },
        { "getTopMultiUseThing", [](Tile& tile) { EXPECT_EQ(tile.getTopMultiUseThing()->getId(), Common); } },
        { "select", [](Tile& tile) { tile.select(TileSelectUse); } },
        { "pickHighlight", [](Tile& tile) { tile.pickHighlight(TileSelectLook); } },
        { "a creature", [](Tile& tile) { tile.addThing(std::make_shared<MarkedCreature>(5), -1); } },
        { "an item", [](Tile& tile) { tile.addThing(Item::create(Common), -1); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto kept = std::make_shared<Tile>(Position(100, 100, 7));
        const auto made = std::make_shared<Tile>(Position(100, 100, 7));
        std::vector<ItemRecord> read = records(stack);
        ASSERT_TRUE(kept->appendRecords(read));
        std::vector<ItemPtr> objects = items(stack);
        ASSERT_TRUE(made->appendItems(objects));
        c.ask(*kept);
        EXPECT_FALSE(kept->holdsRecords());
        c.ask(*made);
        EXPECT_EQ(things(*kept), things(*made));
        EXPECT_EQ(kept->getFlags(), made->getFlags());
        EXPECT_EQ(kept->getHighlightIndex(), made->getHighlightIndex());
        EXPECT_EQ(kept->getFirstCreatureIndex(), made->getFirstCreatureIndex());
    }
}

// A tile keeps records only where the items would go down together and
// nothing could tell them from items: otherwise it refuses and holds nothing.
TEST_F(TileRecordsTest, RecordsAreRefusedWhereItemsWouldNotGoDownTogether)
{
    struct Case
    {
        const char* name;
        std::function<void(Tile&)> prepare;
        size_t count;
    };
    const std::vector<Case> cases = {
        { "a thing on the stack", [](Tile& tile) { tile.addThing(Item::create(Ground), -1); }, 2 },
        { "a script watching", [](Tile&) { g_game.setTileThingLuaCallback(true); }, 2 },
        { "a selected tile", [](Tile& tile) { tile.select(TileSelectLook); }, 2 },
        { "a creature crossing", [](Tile& tile) { tile.addWalkingCreature(std::make_shared<MarkedCreature>()); }, 2 },
        { "more than the list's room", [](Tile&) {}, ThingList::RecordCapacity + 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto tile = std::make_shared<Tile>(Position(100, 100, 7));
        c.prepare(*tile);
        const int before = tile->getThingCount();
        const uint32_t flags = tile->getFlags();
        std::vector<ItemRecord> read(c.count, ItemRecord{ Common, 0 });
        EXPECT_FALSE(tile->appendRecords(read));
        EXPECT_FALSE(tile->holdsRecords());
        EXPECT_EQ(tile->getThingCount(), before);
        EXPECT_EQ(tile->getFlags(), flags);
        g_game.setTileThingLuaCallback(false);
    }
}

// A clean drops the records as it drops items: the tile ends as a new one,
// takes records again, and a creature and a walker find it as any other.
TEST_F(TileRecordsTest, ARecordTileCleansTakesRecordsAgainAndACreature)
{
    const TilePtr tile = m_lookup.place(Position(100, 100, 7));
    std::vector<ItemRecord> first = records({ { Ground }, { Elevated }, { Corpse } });
    ASSERT_TRUE(tile->appendRecords(first));
    EXPECT_TRUE(tile->cleansQuietly());
    tile->clean();
    EXPECT_TRUE(tile->isEmpty());
    EXPECT_TRUE(tile->isReusable());
    EXPECT_EQ(tile->getFlags(), 0u);
    EXPECT_EQ(tile->getDrawElevation(), 0);
    tile->resetForReuse(Position(101, 100, 7));

    std::vector<ItemRecord> second = records({ { Ground }, { Elevated }, { Common } });
    ASSERT_TRUE(tile->appendRecords(second));
    const auto made = std::make_shared<Tile>(Position(101, 100, 7));
    std::vector<ItemPtr> objects = items({ { Ground }, { Elevated }, { Common } });
    ASSERT_TRUE(made->appendItems(objects));

    // A walker crossing reads the flags again from the records.
    const auto walker = std::make_shared<MarkedCreature>(3);
    tile->addWalkingCreature(walker);
    made->addWalkingCreature(walker);
    tile->removeWalkingCreature(walker);
    made->removeWalkingCreature(walker);
    EXPECT_TRUE(tile->holdsRecords());
    EXPECT_EQ(tile->getFlags(), made->getFlags());
    EXPECT_EQ(tile->getElevatedCount(), made->getElevatedCount());

    const auto creature = std::make_shared<MarkedCreature>(4);
    tile->addThing(creature, -1);
    made->addThing(creature, -1);
    EXPECT_EQ(tile->getThingStackPos(creature), 1);
    EXPECT_EQ(tile->getFlags(), made->getFlags());
    EXPECT_EQ(tile->getElevatedCount(), made->getElevatedCount());
    EXPECT_EQ(tile->getHighlightIndex(), made->getHighlightIndex());
    EXPECT_EQ(things(*tile), things(*made));
}
