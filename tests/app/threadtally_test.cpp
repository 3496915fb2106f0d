#include "app/core/threadtally.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>
#include <vector>

namespace {

// Each thread counts apart; a read sums the live threads and the ended
// ones, tally by tally, past the tallies that get slots of their own too.
TEST(ThreadTally, SumsEveryThreadLiveOrEndedForEachTally)
{
    std::array<ThreadTally, ThreadTally::MaxTallies + 2> tallies;
    for (size_t i = 0; i < tallies.size(); ++i)
        for (size_t n = 0; n <= i; ++n)
            tallies[i].add();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&tallies] {
            for (int n = 0; n < 1000; ++n)
                for (ThreadTally& tally : tallies)
                    tally.add();
        });
    for (std::thread& thread : threads)
        thread.join();
    for (size_t i = 0; i < tallies.size(); ++i)
        EXPECT_EQ(tallies[i].load(), 4000 + i + 1) << "tally " << i;
}

}
