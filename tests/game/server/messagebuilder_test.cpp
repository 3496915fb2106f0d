#include "game/kit/servermessagebuilder.h"
#include "game/server/peer/bytereader.h"
#include "game/server/reader772.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace qentest;
using namespace qentest::wirefeature;
using Builder = ServerMessageBuilder;

std::string hex(std::string_view text)
{
    std::string bytes;
    int digits = 0;
    int value = 0;
    for (const char c : text) {
        const int nibble = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::isxdigit(static_cast<unsigned char>(c)) ? (std::toupper(c) - 'A' + 10) : -1;
        if (nibble < 0)
            continue;
        value = value * 16 + nibble;
        if (++digits == 2) {
            bytes.push_back(static_cast<char>(value));
            digits = 0;
            value = 0;
        }
    }
    return bytes;
}

std::string spaced(const std::string& bytes)
{
    static const char* digits = "0123456789ABCDEF";
    std::string text;
    for (const char c : bytes) {
        const auto b = static_cast<uint8_t>(c);
        text += digits[b >> 4];
        text += digits[b & 15];
        text += ' ';
    }
    return text;
}

WireOutfit citizen()
{
    WireOutfit outfit;
    outfit.lookType = 128;
    outfit.head = 78;
    outfit.body = 69;
    outfit.legs = 58;
    outfit.feet = 76;
    return outfit;
}

WireCreature tester(WireCreature::Form form)
{
    WireCreature c;
    c.form = form;
    c.id = 0x10000001;
    c.name = "Tester";
    c.direction = WireDirection::South;
    c.outfit = citizen();
    return c;
}

// A creature whose outfit is invisible, for layouts that differ by version.
WireCreature plain(WireCreature::Form form)
{
    WireCreature c;
    c.form = form;
    c.id = 5;
    c.name = "A";
    c.type = WireCreature::Type::Npc;
    c.healthPercent = 50;
    c.direction = WireDirection::North;
    c.speed = 100;
    c.emblem = 7;
    return c;
}

struct LayoutCase
{
    const char* name;
    ProtocolShape shape;
    std::function<void(Builder&)> write;
    const char* expected;
};

class LayoutTest : public ::testing::TestWithParam<LayoutCase>
{
};

TEST_P(LayoutTest, WritesTheBytesTheClientReads)
{
    const LayoutCase& c = GetParam();
    Builder builder(c.shape);
    c.write(builder);
    EXPECT_EQ(spaced(builder.bytes()), spaced(hex(c.expected)));
}

const ProtocolShape v772 = ProtocolShape::client772();

WireItem counted(uint16_t id, uint16_t count)
{
    WireItem item;
    item.id = id;
    item.count = count;
    return item;
}

WireItem animated(uint16_t id, uint8_t phase)
{
    WireItem item;
    item.id = id;
    item.animationPhase = phase;
    return item;
}

INSTANTIATE_TEST_SUITE_P(Things, LayoutTest, ::testing::Values(
    LayoutCase{ "Position", v772, [](Builder& b) { b.position({ 100, 99, 7 }); }, "64 00 63 00 07" },
    LayoutCase{ "Item", v772, [](Builder& b) { b.item({ 102, {}, {}, {} }); }, "66 00" },
    LayoutCase{ "ItemCount", v772, [](Builder& b) { b.item(counted(105, 37)); }, "69 00 25" },
    LayoutCase{ "ItemCountCutTo8Bits", v772, [](Builder& b) { b.item(counted(105, 300)); }, "69 00 2C" },
    LayoutCase{ "ItemCountU16", ProtocolShape(1100, { CountU16 }), [](Builder& b) { b.item(counted(105, 300)); }, "69 00 2C 01" },
    LayoutCase{ "ItemMarkBelow1281", ProtocolShape(1000, { ThingMarks }), [](Builder& b) { b.item({ 102, {}, {}, {} }); }, "66 00 FF" },
    LayoutCase{ "ItemNoMarkFrom1281", ProtocolShape(1281, { ThingMarks }), [](Builder& b) { b.item({ 102, {}, {}, {} }); }, "66 00" },
    LayoutCase{ "ItemPhase", ProtocolShape(1000, { ItemAnimationPhase }), [](Builder& b) { b.item(animated(102, 2)); }, "66 00 02" },
    LayoutCase{ "ItemPhaseWithoutFeature", v772, [](Builder& b) { b.item(animated(102, 2)); }, "66 00" },
    LayoutCase{ "Outfit", v772, [](Builder& b) { b.outfit(citizen()); }, "80 4E 45 3A 4C" },
    LayoutCase{ "OutfitItemForm", v772, [](Builder& b) { WireOutfit o; o.lookTypeEx = 3031; b.outfit(o); }, "00 D7 0B" },
    LayoutCase{ "OutfitU16Addons", ProtocolShape(1000, { LooktypeU16, PlayerAddons }),
                [](Builder& b) { WireOutfit o; o.lookType = 300; o.head = 1; o.body = 2; o.legs = 3; o.feet = 4; o.addons = 3; b.outfit(o); },
                "2C 01 01 02 03 04 03" },
    LayoutCase{ "OutfitMount", ProtocolShape(1000, { LooktypeU16, PlayerMounts }),
                [](Builder& b) { WireOutfit o; o.lookType = 300; o.mount = 400; b.outfit(o); }, "2C 01 00 00 00 00 90 01" },
    LayoutCase{ "OutfitMountNotAsked", ProtocolShape(1000, { LooktypeU16, PlayerMounts, WingsAurasEffectsShader }),
                [](Builder& b) { WireOutfit o; o.lookType = 300; o.mount = 400; b.outfit(o, false); }, "2C 01 00 00 00 00" },
    LayoutCase{ "OutfitMountColorsFrom1281", ProtocolShape(1281, { LooktypeU16, PlayerMounts }),
                [](Builder& b) { WireOutfit o; o.lookType = 300; o.mount = 400; b.outfit(o); }, "2C 01 00 00 00 00 90 01 00 00 00 00" },
    LayoutCase{ "OutfitWingsWithoutMounts", ProtocolShape(1000, { WingsAurasEffectsShader }),
                [](Builder& b) { WireOutfit o = citizen(); o.wings = 1; o.aura = 2; o.effect = 3; o.shader = "s"; b.outfit(o); },
                "80 4E 45 3A 4C 01 00 02 00 03 00 01 00 73" },
    LayoutCase{ "CreatureUnknown", v772, [](Builder& b) { b.creature(tester(WireCreature::Form::Unknown)); },
                "61 00 00 00 00 00 01 00 00 10 06 00 54 65 73 74 65 72 64 02 80 4E 45 3A 4C 00 00 DC 00 00 00" },
    LayoutCase{ "CreatureKnown", v772, [](Builder& b) { b.creature(tester(WireCreature::Form::Known)); },
                "62 00 01 00 00 10 64 02 80 4E 45 3A 4C 00 00 DC 00 00 00" },
    LayoutCase{ "CreatureTurn", v772, [](Builder& b) { WireCreature c = tester(WireCreature::Form::Turn); c.direction = WireDirection::East; b.creature(c); },
                "63 00 01 00 00 10 01" },
    LayoutCase{ "CreatureTurnUnpassableFrom953", ProtocolShape(953, {}),
                [](Builder& b) { WireCreature c = tester(WireCreature::Form::Turn); c.direction = WireDirection::East; b.creature(c); },
                "63 00 01 00 00 10 01 01" },
    LayoutCase{ "CreatureUnpassableFrom854", ProtocolShape(854, {}), [](Builder& b) { b.creature(plain(WireCreature::Form::Known)); },
                "62 00 05 00 00 00 32 00 00 00 00 00 00 64 00 00 00 01" },
    LayoutCase{ "CreatureTypeFrom910", ProtocolShape(910, {}), [](Builder& b) { b.creature(plain(WireCreature::Form::Unknown)); },
                "61 00 00 00 00 00 05 00 00 00 02 01 00 41 32 00 00 00 00 00 00 64 00 00 00 01" },
    LayoutCase{ "CreatureEmblemOnlyWhenUnknown", ProtocolShape(860, { CreatureEmblems }),
                [](Builder& b) { b.creature(plain(WireCreature::Form::Unknown)).creature(plain(WireCreature::Form::Known)); },
                "61 00 00 00 00 00 05 00 00 00 01 00 41 32 00 00 00 00 00 00 64 00 00 00 07 01"
                "62 00 05 00 00 00 32 00 00 00 00 00 00 64 00 00 00 01" }),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(Messages, LayoutTest, ::testing::Values(
    LayoutCase{ "Login", v772, [](Builder& b) { b.login({ 0x10000001, 50 }); }, "0A 01 00 00 10 32 00 00" },
    LayoutCase{ "LoginWhenPending", ProtocolShape(772, { LoginPending }), [](Builder& b) { b.login({ 0x10000001, 50 }); }, "17 01 00 00 10 32 00 00" },
    LayoutCase{ "LoginSpeedLawFrom1058", ProtocolShape(1100, { NewSpeedLaw }),
                [](Builder& b) {
                    Builder::LoginSuccess login{ 7, 50 };
                    login.speedA = 1.5;
                    login.speedB = -2.0;
                    login.speedC = 0;
                    login.canReportBugs = true;
                    login.flag = true;
                    b.login(login);
                },
                "0A 07 00 00 00 32 00 03 DB 05 00 80 03 2F F8 FF 7F 03 FF FF FF 7F 01 00 01" },
    LayoutCase{ "LoginError", v772, [](Builder& b) { b.loginError("no"); }, "14 02 00 6E 6F" },
    LayoutCase{ "TalkSay", v772,
                [](Builder& b) { b.talk({ 1, "Tester", 0, servermode772::Say, WirePosition{ 100, 100, 7 }, "hi" }); },
                "AA 01 00 00 00 06 00 54 65 73 74 65 72 01 64 00 64 00 07 02 00 68 69" },
    LayoutCase{ "TalkChannel", v772, [](Builder& b) { b.talk({ 1, "A", 0, servermode772::Channel, uint16_t{ 8 }, "hi" }); },
                "AA 01 00 00 00 01 00 41 05 08 00 02 00 68 69" },
    LayoutCase{ "TalkPrivate", v772, [](Builder& b) { b.talk({ 1, "A", 0, servermode772::Private, {}, "hi" }); },
                "AA 01 00 00 00 01 00 41 04 02 00 68 69" },
    LayoutCase{ "TalkReportChannel", v772, [](Builder& b) { b.talk({ 1, "A", 0, servermode772::ReportChannel, Builder::ReportPlace{ 9 }, "hi" }); },
                "AA 01 00 00 00 01 00 41 06 09 00 00 00 02 00 68 69" },
    LayoutCase{ "TalkLevelAndStatementByteFrom1281", ProtocolShape(1281, { MessageStatements, MessageLevel }),
                [](Builder& b) { b.talk({ 1, "A", 20, 1, {}, "" }).talk({ 0, "A", 20, 1, {}, "" }); },
                "AA 01 00 00 00 01 00 41 00 14 00 01 00 00"
                "AA 00 00 00 00 01 00 41 14 00 01 00 00" },
    LayoutCase{ "TextMessage", v772, [](Builder& b) { b.textMessage(servermode772::Game, "hi"); }, "B4 13 02 00 68 69" },
    LayoutCase{ "CancelWalk", v772, [](Builder& b) { b.cancelWalk(WireDirection::West); }, "B5 03" },
    LayoutCase{ "PingsWithClientPing", v772, [](Builder& b) { b.serverPing().pingAnswer(); }, "1D 1E" },
    LayoutCase{ "PingsWithoutClientPing", ProtocolShape(772, {}), [](Builder& b) { b.serverPing().pingAnswer(); }, "1E 1D" },
    LayoutCase{ "MoveCreature", v772, [](Builder& b) { b.moveCreature({ 100, 100, 7 }, 1, { 100, 99, 7 }); },
                "6D 64 00 64 00 07 01 64 00 63 00 07" },
    LayoutCase{ "TurnCreature", v772, [](Builder& b) { b.turnCreature({ 100, 100, 7 }, 1, 0x10000001, WireDirection::East); },
                "6B 64 00 64 00 07 01 63 00 01 00 00 10 01" },
    LayoutCase{ "RemoveThing", v772, [](Builder& b) { b.removeThing({ 100, 100, 7 }, 2); }, "6C 64 00 64 00 07 02" },
    LayoutCase{ "AddThing", v772, [](Builder& b) { b.addThing({ 100, 100, 7 }, 2, WireItem{ 102, {}, {}, {} }); }, "6A 64 00 64 00 07 66 00" },
    LayoutCase{ "AddThingWithStackPos", ProtocolShape(1300, { TileAddThingWithStackpos }),
                [](Builder& b) { b.addThing({ 100, 100, 7 }, 2, WireItem{ 102, {}, {}, {} }); }, "6A 64 00 64 00 07 02 66 00" },
    LayoutCase{ "UpdateTile", v772, [](Builder& b) { b.updateTile({ 100, 100, 7 }, { WireItem{ 102, {}, {}, {} } }).updateTile({ 1, 1, 7 }, {}); },
                "69 64 00 64 00 07 66 00 00 FF 69 01 00 01 00 07 00 FF" },
    LayoutCase{ "UpdateTileEnvironmentEffect", ProtocolShape(1000, { EnvironmentEffect }),
                [](Builder& b) { b.updateTile({ 100, 100, 7 }, { WireItem{ 102, {}, {}, {} } }); }, "69 64 00 64 00 07 00 00 66 00 00 FF" }),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

WireItem grass()
{
    return { 102, {}, {}, {} };
}

TEST(ServerMessageBuilder, OneSkipRunSpansTheFloorsOfADescription)
{
    // A 1x1 description at floor 7 holds floors 7 to 0, one tile each.
    const auto only = [](int floor) {
        return [floor](const WirePosition& pos, std::vector<WireThing>& things) {
            if (pos.z == floor)
                things.push_back(grass());
        };
    };
    struct Case
    {
        int floor;
        const char* expected;
    };
    for (const Case& c : { Case{ 7, "66 00 07 FF" }, Case{ 0, "06 FF 66 00 00 FF" }, Case{ 3, "03 FF 66 00 03 FF" }, Case{ -1, "07 FF" } }) {
        Builder builder;
        builder.mapDescription(100, 100, 7, 1, 1, only(c.floor));
        EXPECT_EQ(spaced(builder.bytes()), spaced(hex(c.expected))) << "things on floor " << c.floor;
    }
}

TEST(ServerMessageBuilder, DescriptionsVisitTheFloorsWithTheirOffsets)
{
    struct Case
    {
        int z;
        std::vector<WirePosition> visited;
    };
    const std::vector<Case> cases = {
        { 7, { { 10, 10, 7 }, { 11, 11, 6 }, { 12, 12, 5 }, { 13, 13, 4 }, { 14, 14, 3 }, { 15, 15, 2 }, { 16, 16, 1 }, { 17, 17, 0 } } },
        { 9, { { 12, 12, 7 }, { 11, 11, 8 }, { 10, 10, 9 }, { 9, 9, 10 }, { 8, 8, 11 } } },
        { 14, { { 12, 12, 12 }, { 11, 11, 13 }, { 10, 10, 14 }, { 9, 9, 15 } } },
    };
    for (const Case& c : cases) {
        std::vector<WirePosition> visited;
        Builder builder;
        builder.mapDescription(10, 10, c.z, 1, 1, [&](const WirePosition& pos, std::vector<WireThing>&) { visited.push_back(pos); });
        EXPECT_EQ(visited, c.visited) << "at floor " << c.z;
    }
    // Within a floor: columns of increasing x, each top to bottom.
    std::vector<WirePosition> visited;
    Builder().floorTiles(10, 20, 7, 2, 2, 0, [&](const WirePosition& pos, std::vector<WireThing>&) { visited.push_back(pos); });
    EXPECT_EQ(visited, (std::vector<WirePosition>{ { 10, 20, 7 }, { 10, 21, 7 }, { 11, 20, 7 }, { 11, 21, 7 } }));
}

TEST(ServerMessageBuilder, LongRunsOfEmptyTilesReadBackWhole)
{
    // Gaps around the 255 tiles one marker can skip.
    for (const int gap : { 0, 1, 254, 255, 256, 257, 510, 511, 600 }) {
        const int length = gap + 2;
        std::set<int> filled{ 0, length - 1 };
        const auto source = [&](const WirePosition& pos, std::vector<WireThing>& things) {
            if (filled.count(pos.y))
                things.push_back(grass());
        };
        Builder builder;
        builder.floorTiles(0, 0, 7, 1, length + 300, 0, source);
        loopback::ByteReader in(builder.bytes());
        servertest::Reader772 reader(in);
        std::vector<servertest::ReadTile> tiles;
        int skip = 0;
        reader.floor(0, 0, 7, 1, length + 300, 0, skip, tiles);
        EXPECT_TRUE(in.atEnd()) << "gap " << gap;
        ASSERT_EQ(tiles.size(), 2u) << "gap " << gap;
        EXPECT_EQ(tiles[0].position.y, 0);
        EXPECT_EQ(tiles[1].position.y, length - 1) << "gap " << gap;
    }
}

TEST(ServerMessageBuilder, MapMessagesDescribeTheirRectangles)
{
    const AwareRange range;
    const WirePosition center{ 100, 100, 7 };
    struct Case
    {
        const char* name;
        std::function<void(Builder&, const Builder::TileSource&)> write;
        uint8_t opcode;
        WirePosition first;
        WirePosition last;
        size_t perFloor;
    };
    const std::vector<Case> cases = {
        { "full", [&](Builder& b, const Builder::TileSource& s) { b.fullMap(center, range, s); }, 0x64, { 92, 94, 7 }, { 109, 107, 7 }, 18 * 14 },
        { "north", [&](Builder& b, const Builder::TileSource& s) { b.mapRow(WireDirection::North, center, range, s); }, 0x65, { 92, 93, 7 }, { 109, 93, 7 }, 18 },
        { "east", [&](Builder& b, const Builder::TileSource& s) { b.mapRow(WireDirection::East, center, range, s); }, 0x66, { 110, 94, 7 }, { 110, 107, 7 }, 14 },
        { "south", [&](Builder& b, const Builder::TileSource& s) { b.mapRow(WireDirection::South, center, range, s); }, 0x67, { 92, 108, 7 }, { 109, 108, 7 }, 18 },
        { "west", [&](Builder& b, const Builder::TileSource& s) { b.mapRow(WireDirection::West, center, range, s); }, 0x68, { 91, 94, 7 }, { 91, 107, 7 }, 14 },
    };
    for (const Case& c : cases) {
        std::vector<WirePosition> floor7;
        Builder builder;
        c.write(builder, [&](const WirePosition& pos, std::vector<WireThing>&) {
            if (pos.z == 7)
                floor7.push_back(pos);
        });
        ASSERT_EQ(floor7.size(), c.perFloor) << c.name;
        EXPECT_EQ(floor7.front(), c.first) << c.name;
        EXPECT_EQ(floor7.back(), c.last) << c.name;
        EXPECT_EQ(static_cast<uint8_t>(builder.bytes()[0]), c.opcode) << c.name;
    }
    // Only the full map names its centre, unless rows carry positions.
    Builder full;
    full.fullMap(center, range, [](const WirePosition&, std::vector<WireThing>&) {});
    EXPECT_EQ(full.bytes().substr(1, 5), hex("64 00 64 00 07"));
    Builder row;
    row.mapRow(WireDirection::North, center, range, [](const WirePosition&, std::vector<WireThing>&) {});
    // 18 tiles on each of 8 floors, all empty: one marker skips the 143 after the first.
    EXPECT_EQ(spaced(row.bytes()), spaced(hex("65 8F FF")));
    Builder moved(ProtocolShape(772, { MapMovePosition }));
    moved.mapRow(WireDirection::North, center, range, [](const WirePosition&, std::vector<WireThing>&) {});
    EXPECT_EQ(moved.bytes().substr(0, 6), hex("65 64 00 64 00 07"));
}

TEST(ServerMessageBuilder, FloorChangesDescribeTheFloorsThatComeIntoView)
{
    struct Case
    {
        bool up;
        uint8_t fromZ;
        // Floor and offset of each floor described, in order.
        std::vector<std::pair<int, int>> floors;
    };
    const std::vector<Case> cases = {
        { true, 8, { { 5, 3 }, { 4, 4 }, { 3, 5 }, { 2, 6 }, { 1, 7 }, { 0, 8 } } },
        { true, 9, { { 6, 3 } } },
        { true, 5, {} },
        { false, 7, { { 8, -1 }, { 9, -2 }, { 10, -3 } } },
        { false, 8, { { 11, -3 } } },
        { false, 13, {} },
        { false, 6, {} },
    };
    for (const Case& c : cases) {
        std::vector<std::pair<int, int>> floors;
        // A 1x1 range: each floor is one tile, at the rectangle's corner plus the offset.
        Builder builder;
        const auto record = [&](const WirePosition& pos, std::vector<WireThing>&) { floors.emplace_back(pos.z, pos.x - 100); };
        const WirePosition from{ 100, 100, c.fromZ };
        if (c.up)
            builder.floorChangeUp(from, AwareRange{ 0, 0, 0, 0 }, record);
        else
            builder.floorChangeDown(from, AwareRange{ 0, 0, 0, 0 }, record);
        EXPECT_EQ(floors, c.floors) << (c.up ? "up from " : "down from ") << int(c.fromZ);
        EXPECT_EQ(static_cast<uint8_t>(builder.bytes()[0]), c.up ? 0xBE : 0xBF);
        // All empty: one marker for the run, none when nothing is read.
        EXPECT_EQ(builder.size(), c.floors.empty() ? 1u : 3u);
    }
}

TEST(ServerMessageBuilder, FloorDescriptionReadsOneFloorShifted)
{
    std::vector<WirePosition> visited;
    Builder builder;
    builder.floorDescription({ 100, 100, 7 }, 5, AwareRange{ 1, 1, 1, 1 }, [&](const WirePosition& pos, std::vector<WireThing>& things) {
        visited.push_back(pos);
        things.push_back(grass());
    });
    EXPECT_EQ(builder.bytes().substr(0, 7), hex("4B 64 00 64 00 07 05"));
    ASSERT_EQ(visited.size(), 9u);
    EXPECT_EQ(visited.front(), (WirePosition{ 101, 101, 5 }));
    EXPECT_EQ(visited.back(), (WirePosition{ 103, 103, 5 }));
}

}
