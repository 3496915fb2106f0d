#include "game/kit/kitthing.h"

#include "game/map/core/thinglist.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

std::vector<ThingPtr> makeThings(size_t count)
{
    std::vector<ThingPtr> things;
    for (size_t i = 0; i < count; ++i)
        things.push_back(std::make_shared<KitThing>(static_cast<uint16_t>(100 + i)));
    return things;
}

ThingList listOf(const std::vector<ThingPtr>& things)
{
    ThingList list;
    for (const ThingPtr& thing : things)
        list.push_back(thing);
    return list;
}

std::vector<ThingPtr> contents(const ThingList& list)
{
    return { list.begin(), list.end() };
}

// Every size from empty to past the first heap room, every stack position:
// the order matches a vector's, and the room grows only when full.
TEST(ThingListTest, InsertsAtEveryPositionAcrossTheInlineRoom)
{
    const ThingPtr added = std::make_shared<KitThing>(1);
    for (size_t size = 0; size <= ThingList::InlineCapacity * 2 + 1; ++size) {
        for (size_t index = 0; index <= size; ++index) {
            SCOPED_TRACE(testing::Message() << "size " << size << ", index " << index);
            std::vector<ThingPtr> expected = makeThings(size);
            ThingList list = listOf(expected);
            const size_t capacityBefore = list.capacity();

            const auto at = list.insert(list.begin() + index, added);
            expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(index), added);

            EXPECT_EQ(at, list.begin() + index);
            EXPECT_EQ(contents(list), expected);
            EXPECT_EQ(list.size(), size + 1);
            if (size < capacityBefore) {
                EXPECT_EQ(list.capacity(), capacityBefore);
            } else {
                EXPECT_GT(list.capacity(), capacityBefore);
            }
        }
    }
}

TEST(ThingListTest, StaysInlineUpToItsRoomAndDoublesOnTheHeapBeyond)
{
    ThingList list;
    std::vector<size_t> capacities;
    for (const ThingPtr& thing : makeThings(ThingList::InlineCapacity * 4 + 1)) {
        list.push_back(thing);
        capacities.push_back(list.capacity());
    }
    const size_t inlineRoom = ThingList::InlineCapacity;
    EXPECT_EQ(capacities[inlineRoom - 1], inlineRoom);
    EXPECT_EQ(capacities[inlineRoom], inlineRoom * 2);
    EXPECT_EQ(capacities[inlineRoom * 2], inlineRoom * 4);
    EXPECT_EQ(capacities.back(), inlineRoom * 8);
}

// The thing is taken before the list moves: inserting one of its own
// elements works whether or not the insert grows the list.
TEST(ThingListTest, InsertsItsOwnElement)
{
    for (const size_t size : { size_t{ 2 }, ThingList::InlineCapacity, ThingList::InlineCapacity * 2 }) {
        SCOPED_TRACE(size);
        std::vector<ThingPtr> expected = makeThings(size);
        ThingList list = listOf(expected);
        list.insert(list.begin(), list.back());
        expected.insert(expected.begin(), expected.back());
        EXPECT_EQ(contents(list), expected);
    }
}

TEST(ThingListTest, ErasesAtEveryPosition)
{
    for (const size_t size : { size_t{ 1 }, ThingList::InlineCapacity, ThingList::InlineCapacity * 2 + 1 }) {
        for (size_t index = 0; index < size; ++index) {
            SCOPED_TRACE(testing::Message() << "size " << size << ", index " << index);
            std::vector<ThingPtr> expected = makeThings(size);
            ThingList list = listOf(expected);
            const size_t capacity = list.capacity();
            const std::weak_ptr<Thing> erased = expected[index];

            const auto next = list.erase(list.begin() + index);
            expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(index));

            EXPECT_EQ(next, list.begin() + index);
            EXPECT_EQ(contents(list), expected);
            EXPECT_EQ(list.capacity(), capacity);
            // The list let go of it: only the model's copy was left, and it is gone.
            EXPECT_TRUE(erased.expired());
        }
    }
}

TEST(ThingListTest, ClearReleasesTheThingsAndKeepsTheRoom)
{
    const std::vector<ThingPtr> things = makeThings(ThingList::InlineCapacity + 1);
    ThingList list = listOf(things);
    const size_t capacity = list.capacity();
    list.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.capacity(), capacity);
    for (const ThingPtr& thing : things)
        EXPECT_EQ(thing.use_count(), 1);
    list.push_back(things[0]);
    EXPECT_EQ(contents(list), std::vector<ThingPtr>{ things[0] });
}

TEST(ThingListTest, DestructionReleasesTheThings)
{
    for (const size_t size : { ThingList::InlineCapacity, ThingList::InlineCapacity + 1 }) {
        const std::vector<ThingPtr> things = makeThings(size);
        {
            const ThingList list = listOf(things);
            EXPECT_EQ(things.front().use_count(), 2);
        }
        for (const ThingPtr& thing : things)
            EXPECT_EQ(thing.use_count(), 1);
    }
}

TEST(ThingListTest, CopiesShareTheThingsAndChangeApart)
{
    for (const size_t size : { size_t{ 0 }, ThingList::InlineCapacity, ThingList::InlineCapacity * 3 }) {
        SCOPED_TRACE(size);
        const std::vector<ThingPtr> things = makeThings(size);
        ThingList original = listOf(things);
        ThingList copy(original);
        EXPECT_EQ(contents(copy), things);
        if (size > 0) {
            EXPECT_EQ(things.front().use_count(), 3);
        }

        copy.push_back(std::make_shared<KitThing>(1));
        EXPECT_EQ(contents(original), things);

        ThingList assigned = listOf(makeThings(ThingList::InlineCapacity * 2));
        assigned = original;
        EXPECT_EQ(contents(assigned), things);
        const ThingList& self = assigned;
        assigned = self;
        EXPECT_EQ(contents(assigned), things);
    }
}

// A list on the heap hands its room over; one that fits inline moves its
// elements. Either way the source is left empty, inline and usable.
TEST(ThingListTest, MovesLeaveTheSourceEmptyAndUsable)
{
    for (const size_t size : { size_t{ 0 }, ThingList::InlineCapacity, ThingList::InlineCapacity + 1 }) {
        SCOPED_TRACE(size);
        const std::vector<ThingPtr> things = makeThings(size);
        ThingList source = listOf(things);
        const ThingPtr* storage = source.begin();
        const bool onHeap = source.capacity() > ThingList::InlineCapacity;

        ThingList moved(std::move(source));
        EXPECT_EQ(contents(moved), things);
        EXPECT_EQ(moved.begin() == storage, onHeap);
        if (size > 0) {
            EXPECT_EQ(things.front().use_count(), 2);
        }
        EXPECT_TRUE(source.empty());
        EXPECT_EQ(source.capacity(), ThingList::InlineCapacity);
        source.push_back(things.empty() ? std::make_shared<KitThing>(1) : things[0]);
        EXPECT_EQ(source.size(), 1u);

        const std::vector<ThingPtr> old = makeThings(ThingList::InlineCapacity * 2);
        ThingList target = listOf(old);
        target = std::move(moved);
        EXPECT_EQ(contents(target), things);
        EXPECT_EQ(old.front().use_count(), 1);
        EXPECT_TRUE(moved.empty());
    }
}

TEST(ThingListTest, ReadsBackwards)
{
    const std::vector<ThingPtr> things = makeThings(ThingList::InlineCapacity + 2);
    const ThingList list = listOf(things);
    const std::vector<ThingPtr> reversed(list.rbegin(), list.rend());
    EXPECT_EQ(reversed, std::vector<ThingPtr>(things.rbegin(), things.rend()));
    EXPECT_EQ(list.front(), things.front());
    EXPECT_EQ(list.back(), things.back());
}

}
