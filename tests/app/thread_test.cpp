#include "app/stdext/thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

TEST(ThreadIndexConcurrency, EveryThreadGetsItsOwnStableIndex)
{
    constexpr int threads = 16;
    std::vector<uint16_t> ids(threads);
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i)
        pool.emplace_back([&ids, i] {
            ids[i] = stdext::get_thread_id();
            EXPECT_EQ(ids[i], stdext::get_thread_id());
        });
    for (auto& t : pool)
        t.join();
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
    EXPECT_EQ(std::count(ids.begin(), ids.end(), stdext::get_thread_id()), 0);
}
