#include "app/stdext/random.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <thread>

TEST(Random, IntegerRangeIncludesBothEnds)
{
    EXPECT_EQ(stdext::random_range(5, 5), 5);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        const int v = stdext::random_range(7, 3);
        ASSERT_GE(v, 3);
        ASSERT_LE(v, 7);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 5u);
}

TEST(Random, FloatRangeStaysInside)
{
    EXPECT_EQ(stdext::random_range(2.5f, 2.5f), 2.5f);
    for (int i = 0; i < 2000; ++i) {
        const float v = stdext::random_range(1.0f, -1.0f);
        ASSERT_GE(v, -1.0f);
        ASSERT_LE(v, 1.0f);
    }
}

TEST(Random, NormalRangeStaysInside)
{
    int middle = 0;
    for (int i = 0; i < 2000; ++i) {
        const int v = stdext::normal_random_range(0, 100);
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 100);
        middle += v >= 25 && v <= 75;
    }
    // Within one deviation of the centre about two thirds of the time.
    EXPECT_GT(middle, 1000);
    EXPECT_EQ(stdext::normal_random_range(9, 9), 9);
}

TEST(Random, Bool)
{
    for (int i = 0; i < 1000; ++i) {
        ASSERT_FALSE(stdext::random_bool(0.0));
        ASSERT_TRUE(stdext::random_bool(1.0));
    }
    for (double bad : { -0.1, 1.5 }) {
        try {
            stdext::random_bool(bad);
            ADD_FAILURE() << "no exception for " << bad;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "Probability must be between 0 and 1");
        }
    }
}

TEST(RandomConcurrency, EachThreadHasItsOwnEngine)
{
    const std::mt19937* mainEngine = &stdext::random_engine();
    const std::mt19937* otherEngine = nullptr;
    std::thread worker([&] {
        otherEngine = &stdext::random_engine();
        for (int i = 0; i < 10000; ++i)
            stdext::random_range(0, 10);
    });
    for (int i = 0; i < 10000; ++i)
        stdext::random_range(0, 10);
    worker.join();
    EXPECT_NE(mainEngine, otherEngine);
    EXPECT_EQ(mainEngine, &stdext::random_engine());
}
