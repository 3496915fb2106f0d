#include "stacksourcetest.h"

#include "services/imagery/blockcache.h"
#include "services/imagery/cachedstacksource.h"

#include <array>
#include <latch>
#include <thread>

using namespace qentest;
using namespace qen::mapimg;

namespace {

TEST(ImageryBlockCacheConcurrency, ThreadsAskingForOneMissingBlockShareOneEntry)
{
    const PackPtr pack = packOf({ packBlock(4, 9, blockRecord({ { 5, { 100, 300 } }, { 4000, { 999 } } })) });
    for (int round = 0; round < 40; ++round) {
        BlockCache cache(*pack);
        std::latch start(4);
        std::array<BlockPtr, 4> blocks;
        std::array<std::vector<uint16_t>, 4> stacks;
        std::vector<std::thread> threads;
        for (size_t i = 0; i < 4; ++i) {
            threads.emplace_back([&, i] {
                start.arrive_and_wait();
                bool absent = true;
                blocks[i] = cache.get(4, 9, absent);
                CachedStackSource source(cache);
                const uint16_t* ids = nullptr;
                const int count = source.getStack(4 * 64 + 5, 9 * 64, ids);
                stacks[i].assign(ids, ids + count);
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(cache.size(), 1u);
        for (size_t i = 0; i < 4; ++i) {
            ASSERT_TRUE(blocks[i]);
            EXPECT_EQ(blocks[i]->raw, blocks[0]->raw);
            EXPECT_EQ(stacks[i], (std::vector<uint16_t>{ 100, 300 }));
        }
    }
}

}
