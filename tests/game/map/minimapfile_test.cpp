#include "game/map/minimaptest.h"

#include "resources/resources_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using qentest::ByteWriter;

class MinimapFileTest : public qentest::MinimapTest
{
protected:
    std::string saved(const std::string& name = "minimap.kvmm")
    {
        g_minimap.saveKvmm("/" + name);
        return qentest::readDiskFile(m_data.path() / name);
    }

    // One block at (64, 192) of floor 7 whose tiles are all `tile`.
    std::string oneBlockFile(const MinimapTile& tile)
    {
        ByteWriter w = kvmmHeader();
        record(w, 64, 192, 7, deflated(tilesOf(tile)));
        endRecord(w);
        return w.bytes();
    }
};

TEST_F(MinimapFileTest, AnEmptyMinimapSavesTheHeaderAndTheEndRecord)
{
    const std::string bytes = saved();
    ByteWriter expected = kvmmHeader();
    endRecord(expected);
    EXPECT_EQ(bytes.size(), 27u);
    EXPECT_EQ(bytes, expected.bytes());
}

TEST_F(MinimapFileTest, ChangedBlocksAreSavedByTheirTopLeftTile)
{
    const MinimapTileSource seen{ 24, false, true, 150 };
    g_minimap.updateTile(Position(100, 200, 7), &seen);
    EXPECT_EQ(MinimapBlock::keyOf(100, 200), 3073u);
    const std::string bytes = saved();

    ASSERT_GT(bytes.size(), 27u + 7);
    const auto u16 = [&](size_t at) { return static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8; };
    EXPECT_EQ(u16(22), 64);
    EXPECT_EQ(u16(24), 192);
    EXPECT_EQ(static_cast<uint8_t>(bytes[26]), 7);
    EXPECT_EQ(bytes.size(), 22u + 7 + u16(27) + 5);

    // Read back into a clean minimap: the tile, and a block to save again.
    g_minimap.clean();
    ASSERT_TRUE(g_minimap.loadKvmm("/minimap.kvmm"));
    EXPECT_EQ(g_minimap.getTile(Position(100, 200, 7)), (MinimapTile{ MinimapSeen | MinimapNotWalkable, 24, 15 }));
    EXPECT_EQ(g_minimap.getTile(Position(101, 200, 7)), MinimapTile{});
    EXPECT_TRUE(g_minimap.findBlock(Position(100, 200, 7))->wasChanged());
    EXPECT_EQ(saved("again.kvmm"), bytes);
}

TEST_F(MinimapFileTest, ThePlayersFileOverridesTheBaseOnlyWhereSeen)
{
    writeFile("base.kvmm", oneBlockFile({ 0, 86, 12 }));
    ASSERT_TRUE(g_minimap.loadBaseKvmm("/base.kvmm"));
    EXPECT_EQ(g_minimap.getTile(Position(70, 200, 7)), (MinimapTile{ MinimapStatic, 86, 12 }));
    EXPECT_FALSE(g_minimap.findBlock(Position(70, 200, 7))->wasChanged()) << "a base block is not saved";
    EXPECT_EQ(saved().size(), 27u);

    // The player saw one tile; the rest of the saved block is base content.
    const MinimapTileSource seen{ 180, true, true, 100 };
    g_minimap.updateTile(Position(100, 200, 7), &seen);
    const std::string player = saved("player.kvmm");
    g_minimap.clean();

    ASSERT_TRUE(g_minimap.loadBaseKvmm("/base.kvmm"));
    ASSERT_TRUE(g_minimap.loadKvmm("/player.kvmm"));
    EXPECT_EQ(g_minimap.getTile(Position(100, 200, 7)), (MinimapTile{ MinimapSeen, 180, 10 }));
    EXPECT_EQ(g_minimap.getTile(Position(101, 200, 7)), (MinimapTile{ MinimapStatic, 86, 12 }));
    EXPECT_EQ(g_minimap.getTile(Position(64, 192, 7)), (MinimapTile{ MinimapStatic, 86, 12 }));
}

TEST_F(MinimapFileTest, BadFilesFailAndKeepEarlierBlocks)
{
    const std::string good = deflated(tilesOf({ MinimapSeen, 5, 10 }));
    struct Case
    {
        const char* name;
        std::string bytes;
        bool result;
        const char* message; // nullptr: nothing logged
        bool firstBlockKept;
    };
    const auto withFirst = [&](auto&& rest) {
        ByteWriter w = kvmmHeader();
        record(w, 0, 0, 7, good);
        rest(w);
        return w.bytes();
    };
    const std::string header = kvmmHeader().bytes();
    ByteWriter startPastEnd;
    startPastEnd.u32(0x4D4D564B).u16(400).u16(1).u32(0).string("KVMM 1.0");
    endRecord(startPastEnd);
    const Case cases[] = {
        { "another signature", kvmmHeader(0x4D4D5650).bytes(), false, "Failed to load KVMM minimap: invalid KVMM file", false },
        { "version 2", kvmmHeader(0x4D4D564B, 2).bytes(), false, "Failed to load KVMM minimap: KVMM version not supported", false },
        { "cut in the header", header.substr(0, 17), false, "Failed to load KVMM minimap: unexpected end of file", false },
        { "start past the end", startPastEnd.bytes(), false, "Failed to load KVMM minimap: KVMM start past the end of the file", false },
        { "cut in a record", withFirst([](ByteWriter& w) { w.u16(64).u16(0); }), false,
          "Failed to load KVMM minimap: unexpected end of file", true },
        { "a size past the end", withFirst([&](ByteWriter& w) { w.u16(64).u16(0).u8(7).u16(500).raw(good.substr(0, 20)); }), false,
          "Failed to load KVMM minimap: unexpected end of file", true },
        { "no end record", withFirst([](ByteWriter&) {}), false, "Failed to load KVMM minimap: unexpected end of file", true },
        { "floor 200 stops quietly", withFirst([&](ByteWriter& w) { record(w, 64, 0, 200, good); }), true, nullptr, true },
        { "a corrupt record stops quietly", withFirst([&](ByteWriter& w) {
              record(w, 64, 0, 7, std::string(good.size(), 'x'));
              record(w, 128, 0, 7, good);
          }),
          true, nullptr, true },
        { "data of another length stops quietly", withFirst([&](ByteWriter& w) {
              record(w, 64, 0, 7, good.substr(0, good.size() / 2));
              record(w, 128, 0, 7, good);
          }),
          true, nullptr, true },
    };
    for (const Case& c : cases) {
        g_minimap.clean();
        takeLog();
        writeFile("bad.kvmm", c.bytes);
        EXPECT_EQ(g_minimap.loadKvmm("/bad.kvmm"), c.result) << c.name;
        expectLogged(c.message, c.name);
        EXPECT_EQ(g_minimap.getTile(Position(1, 1, 7)).color, c.firstBlockKept ? 5 : 255) << c.name;
        EXPECT_EQ(g_minimap.getTile(Position(129, 1, 7)).color, 255) << c.name << ": nothing after the stop";
        EXPECT_EQ(g_minimap.getBlockCount(7), c.firstBlockKept ? 1u : 0u) << c.name;
    }

    EXPECT_FALSE(g_minimap.loadBaseKvmm("/missing.kvmm"));
    const std::vector<std::string> log = takeLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0].starts_with("Failed to load KVMM minimap: unable to open file")) << log[0];
}

TEST_F(MinimapFileTest, AFailedSaveKeepsTheOldFile)
{
    const MinimapTileSource seen{ 24, true, true, 100 };
    g_minimap.updateTile(Position(100, 200, 7), &seen);
    const std::string old = saved();

    // A folder where the file should go cannot be replaced by it.
    std::filesystem::create_directories(m_data.path() / "folder.kvmm" / "inside");
    takeLog();
    g_minimap.saveKvmm("/folder.kvmm");
    const std::vector<std::string> log = takeLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "Failed to save KVMM minimap: unable to write file '/folder.kvmm'");
    EXPECT_TRUE(std::filesystem::is_directory(m_data.path() / "folder.kvmm" / "inside"));
    EXPECT_EQ(qentest::readDiskFile(m_data.path() / "minimap.kvmm"), old);
}

} // namespace
