#include "stacksourcetest.h"

#include "services/imagery/blockcache.h"
#include "services/imagery/cachedstacksource.h"
#include "services/imagery/packstacksource.h"

#include <functional>
#include <memory>

using namespace qentest;
using namespace qen::mapimg;

namespace {

std::vector<uint16_t> stackAt(StackSource& source, int x, int y)
{
    const uint16_t* ids = nullptr;
    const int count = source.getStack(x, y, ids);
    if (count == 0)
        return {};
    return std::vector<uint16_t>(ids, ids + count);
}

// Blocks (2, 3) and (3, 3) with a few stacks, (5, 3) with one item id past the limit.
struct StackFloor
{
    std::map<int, std::vector<uint16_t>> left{ { 0, { 100 } }, { 65, { 101, 102, 103 } }, { 4095, std::vector<uint16_t>(24, 999) } };
    std::map<int, std::vector<uint16_t>> right{ { 7, { 200, 201 } } };
    PackPtr pack = packOf({ packBlock(2, 3, blockRecord(left)), packBlock(3, 3, blockRecord(right)),
                            packBlock(5, 3, blockRecord({ { 0, { SourceItemLimit + 1 } } })) });
};

struct SourceKind
{
    const char* name;
    std::function<std::unique_ptr<StackSource>(const Pack&, BlockCache&)> make;
};

const SourceKind Kinds[] = {
    { "cached", [](const Pack&, BlockCache& cache) { return std::make_unique<CachedStackSource>(cache); } },
    { "pack", [](const Pack& pack, BlockCache&) { return std::make_unique<PackStackSource>(pack); } },
};

TEST(ImageryStackSources, BothSourcesReadTheSameStacks)
{
    StackFloor floor;
    for (const SourceKind& kind : Kinds) {
        SCOPED_TRACE(kind.name);
        BlockCache cache(*floor.pack);
        const auto source = kind.make(*floor.pack, cache);
        for (int y = 3 * 64; y < 4 * 64; ++y) {
            for (int x = 2 * 64; x < 4 * 64; ++x) {
                const auto& tiles = x < 3 * 64 ? floor.left : floor.right;
                const auto found = tiles.find((y % 64) * 64 + x % 64);
                ASSERT_EQ(stackAt(*source, x, y), found == tiles.end() ? std::vector<uint16_t>{} : found->second)
                    << x << "," << y;
            }
        }
        EXPECT_EQ(stackAt(*source, 0, 0), std::vector<uint16_t>{});
    }
}

TEST(ImageryStackSources, TilesOutsideTheWorldAreEmpty)
{
    StackFloor floor;
    const std::pair<int, int> tiles[] = { { -1, 0 }, { 4194304, 0 }, { 0, -1 }, { 0, 4194304 } };
    for (const SourceKind& kind : Kinds) {
        BlockCache cache(*floor.pack);
        const auto source = kind.make(*floor.pack, cache);
        for (const auto& [x, y] : tiles) {
            SCOPED_TRACE(std::string(kind.name) + " " + std::to_string(x) + "," + std::to_string(y));
            const uint16_t* ids = reinterpret_cast<const uint16_t*>(&floor);
            EXPECT_EQ(source->getStack(x, y, ids), 0);
            EXPECT_EQ(ids, nullptr);
            EXPECT_EQ(source->isEmptyAt(x, y), kind.name == std::string("cached") ? 1 : 0);
        }
    }
}

TEST(ImageryStackSources, EmptyRunsEndAtTheBlockEdge)
{
    const PackPtr none = packOf({});
    BlockCache emptyCache(*none);
    CachedStackSource empty(emptyCache);
    for (const int x : { 0, 1, 63, 64, 130, 4194303 }) {
        SCOPED_TRACE(x);
        EXPECT_EQ(empty.isEmptyAt(x, 77), 64 - x % 64);
        EXPECT_EQ(stackAt(empty, x, 77), std::vector<uint16_t>{});
    }

    StackFloor floor;
    BlockCache cache(*floor.pack);
    CachedStackSource source(cache);
    EXPECT_EQ(source.isEmptyAt(2 * 64 + 5, 3 * 64), 0);
    EXPECT_EQ(source.isEmptyAt(4 * 64 + 5, 3 * 64), 59);
    // In the pack but undecodable: nothing to draw, and nothing known to skip.
    EXPECT_EQ(source.isEmptyAt(5 * 64 + 5, 3 * 64), 0);
    EXPECT_EQ(stackAt(source, 5 * 64, 3 * 64), std::vector<uint16_t>{});
    PackStackSource direct(*floor.pack);
    EXPECT_EQ(direct.isEmptyAt(4 * 64 + 5, 3 * 64), 0);
}

TEST(ImageryStackSources, NextCallOverwritesTheStack)
{
    StackFloor floor;
    for (const SourceKind& kind : Kinds) {
        SCOPED_TRACE(kind.name);
        BlockCache cache(*floor.pack);
        const auto source = kind.make(*floor.pack, cache);
        const uint16_t* first = nullptr;
        ASSERT_EQ(source->getStack(2 * 64 + 1, 3 * 64 + 1, first), 3);
        const uint16_t* second = nullptr;
        ASSERT_EQ(source->getStack(3 * 64 + 7, 3 * 64, second), 2);
        EXPECT_EQ(first, second);
        EXPECT_EQ(first[0], 200);
    }
}

TEST(ImageryStackSources, PackSourceFlagsAFailedBlock)
{
    StackFloor floor;
    PackStackSource source(*floor.pack);
    EXPECT_EQ(stackAt(source, 2 * 64, 3 * 64), std::vector<uint16_t>{ 100 });
    EXPECT_EQ(stackAt(source, 9 * 64, 3 * 64), std::vector<uint16_t>{});
    EXPECT_FALSE(source.failed());
    EXPECT_EQ(stackAt(source, 5 * 64, 3 * 64), std::vector<uint16_t>{});
    EXPECT_TRUE(source.failed());
}

TEST(ImageryBlockCache, FailedBlockStaysNullUntilEvicted)
{
    std::vector<PackBlock> blocks = emptyRow(258);
    blocks[0] = packBlock(0, 0, blockRecord({ { 0, { SourceItemLimit + 1 } } }));
    PackPtr pack = packOf(blocks);
    BlockCache cache(*pack);
    bool absent = true;
    EXPECT_EQ(cache.get(0, 0, absent), nullptr);
    EXPECT_FALSE(absent);

    // Decoding it again would now succeed; the cached failure answers instead.
    pack->itemLimit = SourceItemLimit + 1;
    EXPECT_EQ(cache.get(0, 0, absent), nullptr);
    for (int bx = 1; bx <= 256; ++bx)
        ASSERT_NE(cache.get(bx, 0, absent), nullptr);
    EXPECT_EQ(cache.size(), 256u);
    EXPECT_NE(cache.get(0, 0, absent), nullptr);

    EXPECT_EQ(cache.get(0, 1, absent), nullptr);
    EXPECT_TRUE(absent);
    EXPECT_EQ(cache.size(), 256u);
}

TEST(ImageryBlockCache, LeastRecentlyUsedBlockGoesFirst)
{
    const PackPtr pack = packOf(emptyRow(258));
    BlockCache cache(*pack);
    bool absent = false;
    std::vector<BlockPtr> held;
    for (int bx = 0; bx < 256; ++bx)
        held.push_back(cache.get(bx, 0, absent));
    // A hit is the same decoded block, and makes block 0 the most recent.
    EXPECT_EQ(cache.get(0, 0, absent), held[0]);
    held.push_back(cache.get(256, 0, absent));
    EXPECT_EQ(cache.size(), 256u);
    EXPECT_EQ(cache.get(0, 0, absent), held[0]);
    EXPECT_NE(cache.get(1, 0, absent), held[1]);

    // 257 blocks in turn: the first is decoded again.
    BlockCache turn(*pack);
    const BlockPtr first = turn.get(0, 0, absent);
    for (int bx = 1; bx <= 256; ++bx)
        turn.get(bx, 0, absent);
    const BlockPtr again = turn.get(0, 0, absent);
    ASSERT_TRUE(again);
    EXPECT_NE(again, first);
    EXPECT_EQ(again->raw, first->raw);
}

}
