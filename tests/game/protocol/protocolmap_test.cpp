#include "game/protocol/readerstest.h"

#include "game/kit/bytewriter.h"
#include "game/kit/servermessagebuilder.h"

#include "app/core/eventdispatcher.h"
#include "app/core/graphicalapplication.h"
#include "game/base/gameconfig.h"
#include "game/objects/item.h"
#include "game/map/core/tile.h"
#include "game/map/minimap/minimap.h"
#include "game/map/view/mapview.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace qentest;
using namespace wirefeature;

namespace {

constexpr uint32_t PlayerId = 0x10000001;
constexpr uint32_t MonsterId = 0x40000001;
constexpr uint8_t NoBodyOpcode = 0x9A;
constexpr uint16_t TileEnd = 0xFF00;

// The floor settings of the packaged setup file.
constexpr const char* FloorSettings = R"(game
  map
    max-z: 15
    sea-floor: 7
    underground-floor: 8
    aware-underground-floor-range: 2
  tile
    max-things: 10
)";

ByteWriter& position(ByteWriter& w, const Position& p)
{
    return w.u16(static_cast<uint16_t>(p.x)).u16(static_cast<uint16_t>(p.y)).u8(p.z);
}

// A stackable item whose count tells the tiles of one description apart.
ByteWriter& marked(ByteWriter& w, uint8_t mark)
{
    return w.u16(StackableItem).u8(mark);
}

// A plain item, then marked items numbered from 1.
ByteWriter plainThenMarked(int marks)
{
    ByteWriter w;
    w.u16(PlainItem);
    for (int i = 1; i <= marks; ++i)
        marked(w, static_cast<uint8_t>(i));
    return w;
}

class ProtocolMap : public ReadersTest
{
protected:
    void SetUp() override
    {
        ReadersTest::SetUp();
        writeDiskFile(m_types.path() / "data" / "setup.kvml", FloorSettings);
        g_gameConfig.init();
        // The script sees the player as `me`; onTeleport records who moved and where.
        g_lua.pushObject(player());
        g_lua.setGlobal("me");
        ASSERT_EQ(m_script.run(R"(
            local function place(p) return p and (p.x .. ',' .. p.y .. ',' .. p.z) or 'nowhere' end
            function g_game.onTeleport(who, to, from) record('onTeleport', who == me, place(to), place(from)) end
        )"),
                  "");
        listenAll({ "onMapKnown", "onMapDescription" });
        player()->setCreatureId(PlayerId);
        g_map.applyAwareRange({ 0, 0, 0, 0 });
        hooks();
        takeLines();
    }

    // The thing count of the tile, or -1 when there is none.
    static int thingsAt(const Position& p)
    {
        const TilePtr& tile = g_map.tileAt(p);
        return tile ? tile->getThingCount() : -1;
    }
    // The count of the top item of the tile, or -1.
    static int markAt(const Position& p)
    {
        const TilePtr& tile = g_map.tileAt(p);
        if (!tile || tile->getThingCount() == 0 || !tile->getThings().back()->isItem())
            return -1;
        return std::static_pointer_cast<Item>(tile->getThings().back())->getCountOrSubType();
    }
    // What the stack and the tile say of themselves.
    static std::string stackOf(const Position& at)
    {
        const TilePtr& tile = g_map.tileAt(at);
        if (!tile)
            return "none";
        std::string text = "flags " + std::to_string(tile->getFlags()) + " highlight " + std::to_string(tile->getHighlightIndex()) +
                           " creatures " + std::to_string(tile->getFirstCreatureIndex()) + ".." +
                           std::to_string(tile->getLastCreatureIndex()) + " elevation " +
                           std::to_string(tile->getDrawElevation()) + ":";
        for (const ThingPtr& thing : tile->getThings()) {
            text += " " + std::to_string(thing->getId()) + "@" + std::to_string(thing->getStackPos()) +
                    (thing->getPosition() == at ? "" : " elsewhere");
            if (thing->isItem())
                text += "x" + std::to_string(std::static_pointer_cast<Item>(thing)->getCountOrSubType());
        }
        return text;
    }
    // As the script shows a position.
    static std::string placeOf(const Position& p) { return p.isValid() ? p.toString() : "nowhere"; }
    static size_t tileCount() { return g_map.getTiles(-1).size(); }
    static void fill(const Position& p, int things = 1)
    {
        for (int i = 0; i < things; ++i)
            g_map.addThing(Item::create(PlainItem), p);
    }

    // The bytes of a new creature for the session's shape.
    static std::string creature(uint32_t id, const std::string& name)
    {
        WireCreature wire;
        wire.id = id;
        wire.name = name;
        wire.outfit.lookType = 1;
        return ServerMessageBuilder().creature(wire).bytes();
    }

    // Hands the bytes to the protocol and takes the script hooks they
    // raised, with g_dispatcher's posted events after them.
    std::pair<Run, std::string> receive(const ByteWriter& bytes)
    {
        Run result = run(bytes.bytes());
        std::string raised = hooks();
        g_dispatcher.poll();
        const std::string posted = hooks();
        if (!posted.empty())
            raised += (raised.empty() ? "" : "; ") + posted;
        return { result, raised };
    }
};

TEST_F(ProtocolMap, AFullMapReadsTheFloorsSeenFromItsFloorWithTheirOffsets)
{
    struct Case
    {
        uint8_t z;
        std::vector<std::pair<int, int>> floorsAndOffsets;
    };
    const std::vector<Case> cases = {
        { 7, { { 7, 0 }, { 6, 1 }, { 5, 2 }, { 4, 3 }, { 3, 4 }, { 2, 5 }, { 1, 6 }, { 0, 7 } } },
        { 9, { { 7, 2 }, { 8, 1 }, { 9, 0 }, { 10, -1 }, { 11, -2 } } },
        { 14, { { 12, 2 }, { 13, 1 }, { 14, 0 }, { 15, -1 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.z));
        g_map.cleanSession();
        const Position center(100, 100, c.z);
        ByteWriter bytes;
        position(bytes.u8(0x64), center);
        for (size_t i = 0; i < c.floorsAndOffsets.size(); ++i)
            marked(bytes, static_cast<uint8_t>(i + 1)).u16(TileEnd);
        const auto [ran, raised] = receive(bytes);
        EXPECT_EQ(ran.handlerEnds, std::vector<int>{ static_cast<int>(bytes.size()) });
        EXPECT_EQ(g_map.getCentralPosition(), center);
        EXPECT_EQ(tileCount(), c.floorsAndOffsets.size());
        for (size_t i = 0; i < c.floorsAndOffsets.size(); ++i) {
            const auto [floor, offset] = c.floorsAndOffsets[i];
            EXPECT_EQ(markAt(Position(100 + offset, 100 + offset, static_cast<uint8_t>(floor))), static_cast<int>(i + 1))
                << "floor " << floor;
        }
    }
}

TEST_F(ProtocolMap, TheTextTasksOfEachMapRunInTheNextFrameWithoutAMapWidget)
{
    // A shown window and no "gameMapPanel": the draw step that polled the texts never runs.
    struct Shown
    {
        std::function<bool()>& hook;
        std::function<bool()> before;
        ~Shown() { hook = std::move(before); }
    } shown{ g_app.getGraphicalServices().isWindowVisible, std::exchange(g_app.getGraphicalServices().isWindowVisible, [] { return true; }) };
    int drained = 0;
    for (int frame = 1; frame <= 200; ++frame) {
        ByteWriter bytes;
        position(bytes.u8(0x64), Position(100, 100, 7));
        for (uint8_t floor = 0; floor < 8; ++floor)
            marked(bytes, static_cast<uint8_t>(floor + 1)).u16(TileEnd);
        receive(bytes);
        // Queued behind the map's tasks: it runs only when they all have.
        g_textDispatcher.addEvent([&drained] { ++drained; });
        g_app.poll();
        ASSERT_EQ(drained, frame);
    }
}

TEST_F(ProtocolMap, FloorChangesReadTheFloorsThatComeIntoView)
{
    struct Case
    {
        const char* name;
        uint8_t opcode;
        uint8_t fromZ;
        std::vector<std::pair<int, int>> floorsAndOffsets;
    };
    const std::vector<Case> cases = {
        { "up 8 to 7", 0xBE, 8, { { 5, 3 }, { 4, 4 }, { 3, 5 }, { 2, 6 }, { 1, 7 }, { 0, 8 } } },
        { "up 9 to 8", 0xBE, 9, { { 6, 3 } } },
        { "up 5 to 4", 0xBE, 5, {} },
        { "down 7 to 8", 0xBF, 7, { { 8, -1 }, { 9, -2 }, { 10, -3 } } },
        { "down 8 to 9", 0xBF, 8, { { 11, -3 } } },
        { "down 13 to 14", 0xBF, 13, {} },
        { "down 6 to 7", 0xBF, 6, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_map.cleanSession();
        const Position from(100, 100, c.fromZ);
        g_map.setCentralPosition(from);
        hooks();
        ByteWriter bytes;
        bytes.u8(c.opcode);
        // One tile a floor, each ending with skip 0.
        for (size_t i = 0; i < c.floorsAndOffsets.size(); ++i)
            marked(bytes, static_cast<uint8_t>(i + 1)).u16(TileEnd);
        const auto [ran, raised] = receive(bytes);
        EXPECT_EQ(ran.handlerEnds, std::vector<int>{ static_cast<int>(bytes.size()) });
        ASSERT_EQ(tileCount(), c.floorsAndOffsets.size());
        for (size_t i = 0; i < c.floorsAndOffsets.size(); ++i) {
            const auto [floor, offset] = c.floorsAndOffsets[i];
            EXPECT_EQ(markAt(Position(100 + offset, 100 + offset, static_cast<uint8_t>(floor))), static_cast<int>(i + 1))
                << "floor " << floor;
        }
        const bool up = c.opcode == 0xBE;
        const uint8_t z = up ? c.fromZ - 1 : c.fromZ + 1;
        const Position central(up ? 101 : 99, up ? 101 : 99, z);
        EXPECT_EQ(g_map.getCentralPosition(), central);
        EXPECT_EQ(raised, "onTeleport true " + central.toString() + " 100,100," + std::to_string(z));
    }
}

TEST_F(ProtocolMap, AFloorChangeReadsItsPositionWithTheMovePositionFeature)
{
    useShape(ProtocolShape(772, { MapMovePosition }));
    g_map.setCentralPosition(Position(50, 50, 7));
    ByteWriter bytes;
    position(bytes.u8(0xBF), Position(100, 100, 8));
    marked(bytes, 1).u16(TileEnd);
    const auto [ran, raised] = receive(bytes);
    EXPECT_EQ(ran.handlerEnds, std::vector<int>{ static_cast<int>(bytes.size()) });
    EXPECT_EQ(markAt(Position(97, 97, 11)), 1);
    EXPECT_EQ(g_map.getCentralPosition(), Position(99, 99, 9));
    EXPECT_EQ(raised, "onTeleport true 99,99,9 100,100,9");
}

TEST_F(ProtocolMap, TheFloorsOfAChangeShareOneSkipRun)
{
    // Up from 8: a tile on floor 5, then a skip over floors 4 to 1; floor 0 is read.
    g_map.setCentralPosition(Position(100, 100, 8));
    ByteWriter up;
    marked(up.u8(0xBE), 1).u16(0xFF04);
    marked(up, 2).u16(TileEnd);
    // Down from 7: floor 8 empty with a skip over 9; floor 10 is read.
    ByteWriter down;
    down.u8(0xBF).u16(0xFF01);
    marked(down, 3).u16(TileEnd);
    auto [ran, raised] = receive(up);
    EXPECT_EQ(ran.handlerEnds, std::vector<int>{ static_cast<int>(up.size()) });
    EXPECT_EQ(markAt(Position(103, 103, 5)), 1);
    EXPECT_EQ(markAt(Position(108, 108, 0)), 2);
    g_map.cleanSession();
    g_map.setCentralPosition(Position(100, 100, 7));
    std::tie(ran, raised) = receive(down);
    EXPECT_EQ(ran.handlerEnds, std::vector<int>{ static_cast<int>(down.size()) });
    EXPECT_EQ(markAt(Position(97, 97, 10)), 3);
    EXPECT_EQ(tileCount(), 1u);
}

TEST_F(ProtocolMap, AFloorChangePastTheTopOrBottomFloorReadsAndMovesNothing)
{
    for (const auto& [opcode, z] : { std::pair<uint8_t, uint8_t>{ 0xBE, 0 }, { 0xBF, 15 } }) {
        SCOPED_TRACE(int(z));
        const Position from(100, 100, z);
        g_map.setCentralPosition(from);
        hooks();
        ByteWriter bytes;
        position(bytes.u8(opcode).u8(0x69), from);
        marked(bytes, 1).u16(TileEnd);
        const auto [ran, raised] = receive(bytes);
        EXPECT_EQ(ran.handlerEnds, std::vector<int>{ 1 }) << "nothing read";
        EXPECT_EQ(g_map.getCentralPosition(), from);
        EXPECT_EQ(tileCount(), 0u) << "the rest of the message is dropped";
        EXPECT_EQ(raised, "");
        const std::vector<std::string> lines = takeLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("ProtocolGame: floor change out of range"), std::string::npos) << lines[0];
    }
}

TEST_F(ProtocolMap, TheSkipCounterRunsAcrossColumnsAndFloors)
{
    // 3 x 3 tiles a floor, eight floors; every tile filled before.
    g_map.applyAwareRange({ 1, 1, 1, 1 });
    const Position center(100, 100, 7);
    for (int z = 0; z <= 7; ++z)
        for (int x = 99; x <= 102; ++x)
            for (int y = 99; y <= 102; ++y)
                fill(Position(x, y, static_cast<uint8_t>(z)), 2);

    ByteWriter bytes;
    position(bytes.u8(0x64), center);
    // Floor 7 (columns of x 99 .. 101): one tile, then five empty across the column's end.
    marked(bytes, 1).u16(0xFF05);
    marked(bytes, 2).u16(0xFF00);
    // Past the floor's end: 101,101 and two tiles of floor 6 (from 100,100).
    marked(bytes, 3).u16(0xFF03);
    // The rest of floor 6 and floors 5 .. 0.
    marked(bytes, 4).u16(static_cast<uint16_t>(0xFF00 | (6 + 6 * 9)));
    const auto [ran, raised] = receive(bytes);
    EXPECT_EQ(ran.handlerEnds, std::vector<int>{ static_cast<int>(bytes.size()) });

    EXPECT_EQ(markAt(Position(99, 99, 7)), 1);
    EXPECT_EQ(markAt(Position(101, 99, 7)), 2);
    EXPECT_EQ(markAt(Position(101, 100, 7)), 3);
    EXPECT_EQ(markAt(Position(100, 102, 6)), 4);
    for (const Position& p : { Position(99, 99, 7), Position(101, 99, 7), Position(101, 100, 7), Position(100, 102, 6) })
        EXPECT_EQ(thingsAt(p), 1) << p.toString();
    // Every other described tile was cleaned; what lies outside stays.
    EXPECT_EQ(thingsAt(Position(99, 100, 7)), -1);
    EXPECT_EQ(thingsAt(Position(101, 101, 7)), -1);
    EXPECT_EQ(thingsAt(Position(100, 100, 6)), -1);
    EXPECT_EQ(thingsAt(Position(102, 102, 6)), -1);
    EXPECT_EQ(thingsAt(Position(107, 107, 0)), -1);
}

TEST_F(ProtocolMap, TileDescriptions)
{
    struct Case
    {
        const char* name;
        ProtocolShape shape;
        ByteWriter tile;
        int things;
        std::vector<std::string> lines;
    };
    ByteWriter twelve;
    for (int i = 0; i < 12; ++i)
        twelve.u16(PlainItem);
    twelve.u16(TileEnd);
    const Position at(100, 100, 7);
    const std::vector<Case> cases = {
        { "empty at once", { 772, {} }, ByteWriter().u16(TileEnd), 0, {} },
        { "ends with a skip", { 772, {} }, ByteWriter().u16(PlainItem).u16(0xFF03), 1, {} },
        { "environment effect first", { 772, { EnvironmentEffect } }, ByteWriter().u16(7).u16(PlainItem).u16(TileEnd), 1, {} },
        { "environment effect alone", { 772, { EnvironmentEffect } }, ByteWriter().u16(7).u16(TileEnd), 0, {} },
        // The tile itself keeps no more than max-things + 1.
        { "more than max-things", { 772, {} }, twelve, 11,
          { "ProtocolGame::setTileDescription: too many things, pos=100,100,7, stackpos=11" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useShape(c.shape);
        g_map.cleanSession();
        fill(at, 3);
        fill(Position(100, 101, 7));
        ByteWriter bytes;
        position(bytes.u8(0x69), at).raw(c.tile.bytes()).u8(NoBodyOpcode);
        const auto [ran, raised] = receive(bytes);
        EXPECT_EQ(ran.handlerEnds, (std::vector<int>{ static_cast<int>(bytes.size()) - 1, static_cast<int>(bytes.size()) }));
        EXPECT_EQ(std::max(thingsAt(at), 0), c.things);
        EXPECT_EQ(thingsAt(Position(100, 101, 7)), 1) << "the next tile is left as it was";
        EXPECT_EQ(takeLines(), c.lines);
    }
}

// Items read in a row reach the tile together unless scripts watch its
// things; either way the tile must end the same, also when the message
// stops inside it.
TEST_F(ProtocolMap, ATilesItemsTogetherOrOneByOneLeaveTheSameTile)
{
    const Position at(100, 100, 7);
    const auto describe = [&] { return stackOf(at); };
    struct Case
    {
        const char* name;
        ByteWriter tile;
        size_t things;
    };
    const std::vector<Case> cases = {
        { "items", plainThenMarked(2).u16(TileEnd), 3 },
        { "items about a creature", plainThenMarked(1).raw(creature(MonsterId, "Rat")).u16(PlainItem).u16(TileEnd), 4 },
        // Items read as plain before one that is not come onto the tile with it.
        { "a container among items", plainThenMarked(1).u16(ContainerItem).u16(PlainItem).u16(TileEnd), 4 },
        { "as high as a tile holds", plainThenMarked(10).u16(TileEnd), 11 },
        { "one past it", plainThenMarked(11).u16(TileEnd), 11 },
        { "cut after two items", plainThenMarked(1), 2 },
        { "an unknown item after two", plainThenMarked(1).u16(0x7FFF), 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string tiles[2];
        for (const bool oneByOne : { false, true }) {
            g_map.cleanSession();
            fill(at, 2);
            g_game.setTileThingLuaCallback(oneByOne);
            ByteWriter bytes;
            position(bytes.u8(0x69), at).raw(c.tile.bytes());
            receive(bytes);
            g_game.setTileThingLuaCallback(false);
            tiles[oneByOne] = describe();
            EXPECT_EQ(static_cast<size_t>(std::max(thingsAt(at), 0)), c.things);
        }
        EXPECT_EQ(tiles[0], tiles[1]);
        takeLines();
    }
}

// What the views, the item sounds and the minimap hear of one square.
class SquareWatch : public MapView
{
public:
    explicit SquareWatch(const Position& at) : m_at(at) {}

    void onTileUpdate(const Position& position, const ThingPtr& thing, TileUpdateOperation operation) override
    {
        if (position == m_at)
            heard.push_back(std::to_string(static_cast<int>(operation)) + " " + std::to_string(thing ? thing->getId() : 0));
        MapView::onTileUpdate(position, thing, operation);
    }

    std::vector<std::string> heard;

private:
    Position m_at;
};

// A map description reads a square of plain items before it cleans it,
// where nothing can run between; an update of the tile cleans it first
// and then reads it. Whatever the square holds, was before or is cut
// short, both end the same way: the tile, what the views hear and in
// which order, the minimap and the item sounds of the square.
TEST_F(ProtocolMap, ASquareOfADescriptionEndsAsTheSameSquareUpdated)
{
    const Position at(100, 100, 7);
    g_minimap.init();
    const auto watch = std::make_shared<SquareWatch>(at);
    g_map.registerMapView(watch);
    struct Before
    {
        const char* name;
        std::function<void()> make;
    };
    const std::vector<Before> befores = {
        { "no tile", [] {} },
        { "records", [&] {
             ByteWriter bytes;
             position(bytes.u8(0x69), at).raw(plainThenMarked(1).u16(TileEnd).bytes());
             receive(bytes);
         } },
        { "items", [&] { fill(at, 2); } },
        { "a creature", [&] {
             const CreaturePtr bat = Creature::create();
             bat->setCreatureId(MonsterId + 1);
             g_map.addThing(bat, at);
         } },
    };
    struct Square
    {
        const char* name;
        ByteWriter things;
        bool ends;
    };
    ByteWriter twelve;
    for (int i = 0; i < 12; ++i)
        twelve.u16(PlainItem);
    const std::vector<Square> squares = {
        { "plain items", plainThenMarked(2), true },
        { "nothing", ByteWriter(), true },
        { "as many as the records' room", plainThenMarked(7), true },
        { "one past the records' room", plainThenMarked(8), true },
        { "a container after them", plainThenMarked(1).u16(ContainerItem), true },
        { "a creature after them", plainThenMarked(1).raw(creature(MonsterId, "Rat")).u16(PlainItem), true },
        { "more than max-things", twelve, true },
        { "cut after two", plainThenMarked(1), false },
        { "cut inside a count", plainThenMarked(1).u16(StackableItem), false },
        { "an unknown item after two", plainThenMarked(1).u16(0x7FFF), false },
    };
    for (const Before& before : befores) {
        for (const bool held : { false, true }) {
            for (const Square& square : squares) {
                SCOPED_TRACE(std::string(before.name) + (held ? ", held" : "") + ", " + square.name);
                std::string ends[2];
                for (const bool described : { false, true }) {
                    g_map.cleanSession();
                    g_minimap.clean();
                    before.make();
                    // A tile someone holds is not the map's alone to reuse.
                    const TilePtr holder = held ? g_map.getTile(at) : nullptr;
                    takeLines();
                    m_sound.takeCalls();
                    watch->heard.clear();
                    ByteWriter bytes;
                    if (described)
                        position(bytes.u8(0x64), at).raw(square.things.bytes());
                    else
                        position(bytes.u8(0x69), at).raw(square.things.bytes());
                    // The other floors of the description are skipped.
                    if (square.ends)
                        bytes.u16(described ? 0xFF07 : TileEnd);
                    receive(bytes);
                    // A square's item sounds count it once, however often told.
                    std::vector<std::string> sounds;
                    for (const std::string& call : m_sound.takeCalls())
                        if (call == "addItemAmbientPosition " + at.toString() && (sounds.empty() || sounds.back() != call))
                            sounds.push_back(call);
                    const MinimapTile shown = g_minimap.getTile(at);
                    std::string& end = ends[described];
                    end = stackOf(at) + " | heard";
                    for (const std::string& heard : watch->heard)
                        end += " [" + heard + "]";
                    end += " | sounds " + std::to_string(sounds.size()) + " | minimap " + std::to_string(shown.flags) + " " +
                           std::to_string(shown.color) + " " + std::to_string(shown.speed) + " | " +
                           (holder && g_map.tileAt(at) == holder ? "kept" : "not kept") + " |";
                    // The error itself; the opcode that carried it differs.
                    for (const std::string& line : takeLines())
                        end += " " + line.substr(line.find("): ") == std::string::npos ? 0 : line.find("): ") + 3);
                }
                EXPECT_EQ(ends[1], ends[0]);
            }
        }
    }
    g_map.unregisterMapView(watch);
    g_minimap.clean();
}

// A script a square runs may change how the squares after it are read:
// they are read as it left things, within the same floor too.
TEST_F(ProtocolMap, TheSquaresAfterAScriptAreReadAsItLeftThings)
{
    g_map.applyAwareRange({ 0, 0, 0, 2 });
    // Squares start with an environment effect from the moment the
    // creature is read: here one whose value is also an item's id.
    ASSERT_EQ(m_script.run("function Creature:onHealthPercentChange() g_game.enableFeature(" + std::to_string(EnvironmentEffect) +
                           ") end"),
              "");
    ByteWriter bytes;
    position(bytes.u8(0x64), Position(100, 100, 7));
    bytes.u16(PlainItem).u16(TileEnd);
    bytes.raw(creature(MonsterId, "Rat")).u16(TileEnd);
    // The other seven floors of three squares are skipped.
    bytes.u16(PlainItem).u16(PlainItem).u16(PlainItem).u16(0xFF15);
    const auto [ran, raised] = receive(bytes);
    EXPECT_EQ(ran.handlerEnds, std::vector<int>{ static_cast<int>(bytes.size()) });
    EXPECT_EQ(thingsAt(Position(100, 100, 7)), 1);
    EXPECT_EQ(thingsAt(Position(100, 101, 7)), 1);
    EXPECT_EQ(thingsAt(Position(100, 102, 7)), 2);
    EXPECT_EQ(takeLines(), std::vector<std::string>{});
    ASSERT_EQ(m_script.run("Creature.onHealthPercentChange = nil"), "");
    g_game.disableFeature(EnvironmentEffect);
}

TEST_F(ProtocolMap, ATileEndsAfter256EntriesAndTheNextValueStartsTheNextTile)
{
    ByteWriter bytes;
    position(bytes.u8(0x64), Position(100, 100, 7));
    for (int i = 0; i < 256; ++i)
        bytes.u16(PlainItem);
    marked(bytes, 9).u16(0xFF06);
    const auto [ran, raised] = receive(bytes);
    EXPECT_EQ(ran.handlerEnds, std::vector<int>{ static_cast<int>(bytes.size()) });
    EXPECT_EQ(thingsAt(Position(100, 100, 7)), 11) << "the tile keeps max-things + 1";
    EXPECT_EQ(markAt(Position(101, 101, 6)), 9);
    EXPECT_EQ(tileCount(), 2u);
    EXPECT_EQ(takeLines().size(), 245u) << "stack positions 11 to 255";
}

TEST_F(ProtocolMap, BorderRowsDescribeTheSideThatComesIntoViewAndMoveTheCentre)
{
    g_map.applyAwareRange({ 1, 1, 1, 1 });
    struct Case
    {
        uint8_t opcode;
        Position firstTile;
        Position centre;
    };
    // From the centre 100,100,7: the first tile of the rectangle on floor 7, and the new centre.
    const std::vector<Case> cases = {
        { 0x65, { 99, 98, 7 }, { 100, 99, 7 } },
        { 0x66, { 102, 99, 7 }, { 101, 100, 7 } },
        { 0x67, { 99, 102, 7 }, { 100, 101, 7 } },
        { 0x68, { 98, 99, 7 }, { 99, 100, 7 } },
    };
    for (const bool withPosition : { false, true }) {
        useShape(withPosition ? ProtocolShape(772, { MapMovePosition }) : ProtocolShape(772, {}));
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << std::hex << int(c.opcode) << (withPosition ? " with position" : ""));
            g_map.cleanSession();
            // With the feature the message's position counts, not the map's centre.
            g_map.setCentralPosition(withPosition ? Position(300, 300, 7) : Position(100, 100, 7));
            ByteWriter bytes;
            bytes.u8(c.opcode);
            if (withPosition)
                position(bytes, Position(100, 100, 7));
            // Three tiles on each of eight floors: the first one, then 23 empty.
            marked(bytes, 1).u16(0xFF00 | 23);
            const auto [ran, raised] = receive(bytes);
            EXPECT_EQ(ran.handlerEnds, std::vector<int>{ static_cast<int>(bytes.size()) });
            EXPECT_EQ(markAt(c.firstTile), 1);
            EXPECT_EQ(tileCount(), 1u);
            EXPECT_EQ(g_map.getCentralPosition(), c.centre);
            EXPECT_EQ(raised, "");
        }
    }
}

TEST_F(ProtocolMap, AFloorDescriptionOfTheOwnFloorCentresTheMapAndOfAnotherOnlyFillsIt)
{
    g_map.setCentralPosition(Position(50, 50, 7));
    ByteWriter other;
    position(other.u8(0x4B), Position(100, 100, 7)).u8(5);
    marked(other, 1).u16(TileEnd);
    auto [ran, raised] = receive(other);
    EXPECT_EQ(ran.handlerEnds, std::vector<int>{ static_cast<int>(other.size()) });
    EXPECT_EQ(markAt(Position(102, 102, 5)), 1);
    EXPECT_EQ(g_map.getCentralPosition(), Position(50, 50, 7));
    EXPECT_FALSE(m_game->isMapKnown());
    EXPECT_EQ(raised, "");

    ByteWriter own;
    position(own.u8(0x4B), Position(100, 100, 7)).u8(7);
    marked(own, 2).u16(TileEnd);
    const std::string before = placeOf(player()->getPosition());
    std::tie(ran, raised) = receive(own);
    EXPECT_EQ(ran.handlerEnds, std::vector<int>{ static_cast<int>(own.size()) });
    EXPECT_EQ(markAt(Position(100, 100, 7)), 2);
    EXPECT_EQ(g_map.getCentralPosition(), Position(100, 100, 7));
    EXPECT_TRUE(m_game->isMapKnown());
    EXPECT_EQ(player()->getPosition(), Position(100, 100, 7));
    EXPECT_EQ(raised, "onTeleport true 100,100,7 " + before + "; onMapKnown; onMapDescription");
}

TEST_F(ProtocolMap, TheFirstMapPlacesThePlayerAndIsKnownOnceAndLaterMapsTeleport)
{
    const std::string before = placeOf(player()->getPosition());
    ByteWriter first;
    position(first.u8(0x64), Position(100, 100, 7)).u16(0xFF07);
    auto [ran, raised] = receive(first);
    EXPECT_EQ(player()->getPosition(), Position(100, 100, 7));
    EXPECT_EQ(raised, "onTeleport true 100,100,7 " + before + "; onMapKnown; onMapDescription");

    // A later map leaves the player where it is; its old place is the last pre-walked step.
    player()->queuePreWalk(Position(100, 101, 7));
    ByteWriter second;
    position(second.u8(0x64), Position(200, 200, 7)).u16(0xFF07);
    std::tie(ran, raised) = receive(second);
    EXPECT_EQ(raised, "onTeleport true 200,200,7 100,101,7; onMapDescription");
    EXPECT_EQ(g_map.getCentralPosition(), Position(200, 200, 7));
}

TEST_F(ProtocolMap, ThePlayerDescribedOnATileDropsItsPreWalkSteps)
{
    player()->queuePreWalk(Position(100, 101, 7));
    ByteWriter bytes;
    position(bytes.u8(0x69), Position(100, 100, 7)).raw(creature(PlayerId, "Knight")).u16(TileEnd);
    const auto [ran, raised] = receive(bytes);
    EXPECT_EQ(ran.handlerEnds, std::vector<int>{ static_cast<int>(bytes.size()) });
    EXPECT_FALSE(player()->isPreWalking());
    EXPECT_EQ(g_map.getThing(Position(100, 100, 7), 0), player());
}

TEST_F(ProtocolMap, AddingAThingTakesTheSentStackPositionOrTheTilesOrder)
{
    const Position at(100, 100, 7);
    for (const bool withStackPos : { false, true }) {
        SCOPED_TRACE(withStackPos);
        useShape(withStackPos ? ProtocolShape(772, { TileAddThingWithStackpos }) : ProtocolShape(772, {}));
        g_map.cleanSession();
        fill(at, 2);
        ByteWriter bytes;
        position(bytes.u8(0x6A), at);
        if (withStackPos)
            bytes.u8(2);
        marked(bytes, 5);
        const auto [ran, raised] = receive(bytes);
        EXPECT_EQ(ran.handlerEnds, std::vector<int>{ static_cast<int>(bytes.size()) });
        ASSERT_EQ(thingsAt(at), 3);
        // Without a stack position a common item goes on top of the others.
        const ThingPtr added = g_map.getThing(at, withStackPos ? 2 : 0);
        ASSERT_TRUE(added && added->isItem());
        EXPECT_EQ(std::static_pointer_cast<Item>(added)->getCountOrSubType(), 5);
    }
}

TEST_F(ProtocolMap, TransformingAndRemovingThings)
{
    const Position at(100, 100, 7);
    fill(at, 2);
    ByteWriter place;
    position(place.u8(0x6A), at).raw(creature(MonsterId, "Rat"));
    receive(place);
    const CreaturePtr rat = g_map.getCreatureById(MonsterId);
    ASSERT_TRUE(rat);
    const int ratStackPos = rat->getStackPos();
    takeLines();

    // A creature named by id becomes the new thing at its stack position.
    ByteWriter byId;
    byId.u8(0x6B).u16(0xFFFF).u32(MonsterId);
    marked(byId, 6).u8(NoBodyOpcode);
    auto [ran, raised] = receive(byId);
    EXPECT_EQ(ran.handlerEnds, (std::vector<int>{ static_cast<int>(byId.size()) - 1, static_cast<int>(byId.size()) }));
    EXPECT_EQ(thingsAt(at), 3);
    const ThingPtr replaced = g_map.getThing(at, static_cast<int16_t>(ratStackPos));
    ASSERT_TRUE(replaced && replaced->isItem());
    EXPECT_EQ(std::static_pointer_cast<Item>(replaced)->getCountOrSubType(), 6);
    EXPECT_EQ(takeLines(), std::vector<std::string>{});

    // Nothing at the place: the new thing is still read.
    ByteWriter missing;
    position(missing.u8(0x6B), Position(100, 100, 6)).u8(0);
    marked(missing, 7).u8(NoBodyOpcode);
    std::tie(ran, raised) = receive(missing);
    EXPECT_EQ(ran.handlerEnds, (std::vector<int>{ static_cast<int>(missing.size()) - 1, static_cast<int>(missing.size()) }));
    EXPECT_EQ(takeLines(),
              (std::vector<std::string>{ "no thing at pos:100,100,6, stackpos:0", "ProtocolGame::parseTileTransformThing: no thing" }));

    ByteWriter remove;
    position(remove.u8(0x6C), at).u8(0);
    position(remove.u8(0x6C), Position(100, 100, 6)).u8(0);
    std::tie(ran, raised) = receive(remove);
    EXPECT_EQ(ran.handlerEnds, (std::vector<int>{ 7, 14 }));
    EXPECT_EQ(thingsAt(at), 2);
    EXPECT_EQ(takeLines(), (std::vector<std::string>{ "no thing at pos:100,100,6, stackpos:0",
                                                       "ProtocolGame::parseTileRemoveThing: no thing" }));

    // Known by id but on no tile: neither can take it off one.
    ByteWriter offTile;
    marked(offTile.u8(0x6B).u16(0xFFFF).u32(MonsterId), 8);
    offTile.u8(0x6C).u16(0xFFFF).u32(MonsterId);
    std::tie(ran, raised) = receive(offTile);
    EXPECT_EQ(ran.handlerEnds, (std::vector<int>{ 10, 17 }));
    // The stack position is asked before the removal, of a thing on no tile.
    EXPECT_EQ(takeLines(), (std::vector<std::string>{ "got a thing with invalid stackpos",
                                                       "ProtocolGame::parseTileTransformThing: unable to remove thing",
                                                       "ProtocolGame::parseTileRemoveThing: unable to remove thing" }));
    EXPECT_EQ(thingsAt(at), 2);
}

TEST_F(ProtocolMap, MovingCreatures)
{
    const Position from(100, 100, 7);
    const Position itemAt(101, 100, 7);
    fill(itemAt);
    ByteWriter place;
    position(place.u8(0x6A), from).raw(creature(PlayerId, "Knight"));
    receive(place);
    ASSERT_EQ(g_map.getThing(from, 0), player());
    ASSERT_EQ(m_script.run("function me.onWalk(self, from, to) record('onWalk', from.y, to.y) end"), "");

    // An item's place names no creature; the new position is still read.
    ByteWriter item;
    position(position(item.u8(0x6D), itemAt).u8(0), Position(101, 99, 7)).u8(NoBodyOpcode);
    auto [ran, raised] = receive(item);
    EXPECT_EQ(ran.handlerEnds, (std::vector<int>{ 12, 13 }));
    EXPECT_EQ(takeLines(), std::vector<std::string>{ "ProtocolGame::parseCreatureMove: no creature found to move" });
    EXPECT_EQ(thingsAt(itemAt), 1);

    // One square away on the same floor: a step.
    ByteWriter step;
    position(position(step.u8(0x6D), from).u8(0), Position(100, 99, 7));
    std::tie(ran, raised) = receive(step);
    EXPECT_EQ(ran.handlerEnds, std::vector<int>{ 12 });
    EXPECT_EQ(player()->getPosition(), Position(100, 99, 7));
    EXPECT_EQ(g_map.getThing(Position(100, 99, 7), 0), player());
    EXPECT_EQ(std::max(thingsAt(from), 0), 0);
    EXPECT_TRUE(player()->isWalking());
    EXPECT_EQ(raised, "onWalk 100 99");
    EXPECT_EQ(takeLines(), std::vector<std::string>{});

    // Known by id but on no tile: it cannot be taken off one.
    g_map.removeThing(player());
    g_map.storeCreature(player());
    ByteWriter lost;
    position(lost.u8(0x6D).u16(0xFFFF).u32(PlayerId), Position(100, 98, 7));
    std::tie(ran, raised) = receive(lost);
    EXPECT_EQ(ran.handlerEnds, std::vector<int>{ 12 });
    EXPECT_EQ(takeLines(), std::vector<std::string>{ "ProtocolGame::parseCreatureMove: unable to remove creature" });
    EXPECT_EQ(thingsAt(Position(100, 98, 7)), -1);
}

// A moved creature leaves its square and is put on the next one at once: it
// disappears only when it is not put down again, and its scripts see the
// move as before whether or not it has a position handler.
TEST_F(ProtocolMap, AMovedMonsterDisappearsOnlyWhenItIsNotPutDownAgain)
{
    const Position from(100, 100, 7);
    fill(from);
    ByteWriter place;
    position(place.u8(0x6A), from).raw(creature(MonsterId, "Rat"));
    receive(place);
    const CreaturePtr rat = g_map.getCreatureById(MonsterId);
    ASSERT_TRUE(rat);
    g_lua.pushObject(rat);
    g_lua.setGlobal("rat");
    ASSERT_EQ(m_script.run(R"(
        function rat.onWalk(self, from, to) record('onWalk', to.x, to.y) end
        function rat.onDisappear(self) record('onDisappear') end
    )"),
              "");
    takeLines();
    const auto move = [this, &rat](const Position& to) {
        ByteWriter bytes;
        position(position(bytes.u8(0x6D), rat->getPosition()).u8(static_cast<uint8_t>(rat->getStackPos())), to);
        return receive(bytes).second;
    };

    EXPECT_EQ(move(Position(101, 100, 7)), "onWalk 101 100");
    EXPECT_EQ(move(Position(101, 101, 7)), "onWalk 101 101");
    ASSERT_EQ(m_script.run("function rat.onPositionChange(self, to) record('onPositionChange', to and to.x, to and to.y) end"), "");
    EXPECT_EQ(move(Position(100, 101, 7)), "onPositionChange 100 101; onWalk 100 101");
    EXPECT_FALSE(rat->isRemoved());

    // No floor there: it is taken off and never put down.
    EXPECT_EQ(move(Position(100, 101, 16)), "onDisappear; onPositionChange nil nil");
    EXPECT_TRUE(rat->isRemoved());
    EXPECT_EQ(thingsAt(Position(100, 101, 7)), 0);
    EXPECT_EQ(takeLines(), std::vector<std::string>{});
}

TEST_F(ProtocolMap, AMapCutShortKeepsItsTilesAndTheNextMessageIsRead)
{
    ByteWriter cut;
    position(cut.u8(0x64), Position(100, 100, 7));
    marked(cut, 1).u16(TileEnd);
    marked(cut, 2);
    receive(cut);
    EXPECT_EQ(markAt(Position(100, 100, 7)), 1);
    EXPECT_EQ(markAt(Position(101, 101, 6)), 2);
    const std::vector<std::string> lines = takeLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("InputMessage eof reached"), std::string::npos) << lines[0];

    ByteWriter next;
    position(next.u8(0x69), Position(100, 100, 5));
    marked(next, 3).u16(TileEnd);
    receive(next);
    EXPECT_EQ(markAt(Position(100, 100, 5)), 3);
}

TEST_F(ProtocolMap, PositionsOffTheMapCreateNothing)
{
    // Floors 14 and 15 seen from 16, and a tile at x 65535: all read, none kept.
    ByteWriter bytes;
    position(bytes.u8(0x64), Position(65535, 65535, 16));
    marked(bytes, 1).u16(TileEnd);
    marked(bytes, 2).u16(TileEnd);
    position(bytes.u8(0x69), Position(65535, 100, 7));
    marked(bytes, 3).u16(TileEnd);
    position(bytes.u8(0x6A), Position(100, 100, 16));
    marked(bytes, 4);
    const auto [ran, raised] = receive(bytes);
    EXPECT_EQ(ran.consumed, static_cast<int>(bytes.size()));
    EXPECT_EQ(ran.handlerEnds.size(), 3u);
    EXPECT_EQ(tileCount(), 0u);
    EXPECT_EQ(takeLines(), std::vector<std::string>{});
}

} // namespace
