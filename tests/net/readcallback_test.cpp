#include "net/readcallback.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

namespace {

// Each form holds a shared count, so what it keeps alive shows in use_count.
template<typename MakeCallable>
void checkOwnership(MakeCallable make)
{
    auto held = std::make_shared<std::string>();
    {
        ReadCallback first = make(held);
        EXPECT_TRUE(first);
        EXPECT_EQ(held.use_count(), 2);

        ReadCallback second = std::move(first);
        EXPECT_FALSE(first);
        EXPECT_EQ(held.use_count(), 2);
        uint8_t bytes[] = { 'a', 'b' };
        second(bytes, 2);
        EXPECT_EQ(*held, "ab");

        ReadCallback third;
        third = std::move(second);
        third(bytes, 1);
        EXPECT_EQ(*held, "aba");
        EXPECT_EQ(held.use_count(), 2);

        third = nullptr;
        EXPECT_FALSE(third);
        EXPECT_EQ(held.use_count(), 1);

        third = make(held);
        ReadCallback replaced = make(held);
        EXPECT_EQ(held.use_count(), 3);
        replaced = std::move(third);
        EXPECT_EQ(held.use_count(), 2);
    }
    EXPECT_EQ(held.use_count(), 1);
}

TEST(ReadCallbackTest, OwnsItsCallableThroughMovesAndResets)
{
    // A handle alone is kept in place.
    checkOwnership([](const std::shared_ptr<std::string>& held) {
        return ReadCallback([held](uint8_t* bytes, uint16_t size) { held->append(reinterpret_cast<char*>(bytes), size); });
    });
    // A callable larger than the place goes to the heap.
    checkOwnership([](const std::shared_ptr<std::string>& held) {
        std::array<char, 64> padding{};
        return ReadCallback([held, padding](uint8_t* bytes, uint16_t size) {
            held->append(reinterpret_cast<char*>(bytes), size + static_cast<uint16_t>(padding[0]));
        });
    });
}

}
