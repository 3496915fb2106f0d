#include "sound/soundgametest.h"

#include "sound/manager/itemambientcounter.h"
#include "sound/manager/soundchannel.h"
#include "sound/sources/soundsource.h"

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace soundgame;
using soundtest::countOf;

constexpr uint32_t FireStream = 1;  // reach 0, read as 8: one item fire-a, five fire-b
constexpr uint32_t WaterStream = 2; // reach 12: two entries from one item, the later wins
constexpr uint32_t EmberStream = 3; // its sound has no file

class ItemAmbientTest : public SoundGameTest
{
protected:
    void SetUp() override
    {
        SoundGameTest::SetUp();
        writeSounds({ "fire-a.ogg", "fire-b.ogg", "water.ogg", "water-late.ogg" });
        loadBank(bank(12));
        movePlayer(Center);
        pollSounds();
    }

    static proto::Sounds bank(uint32_t waterReach)
    {
        proto::Sounds bank;
        addSound(bank, 11, "fire-a.ogg");
        addSound(bank, 12, "fire-b.ogg");
        addSound(bank, 13, "water.ogg");
        addSound(bank, 14, "water-late.ogg");
        addStream(bank, FireStream, { Fire, Fountain }, 0, { { 11, 1 }, { 12, 5 } });
        addStream(bank, WaterStream, { Water, Fountain }, waterReach, { { 13, 1 }, { 14, 1 } });
        addStream(bank, EmberStream, { Ember }, 4, { { 99, 1 } });
        return bank;
    }

    static Position at(int dx, int dy, int dz = 0) { return { Center.x + dx, Center.y + dy, static_cast<uint8_t>(Center.z + dz) }; }
    static const ItemAmbientCounter& counter() { return g_sounds.getItemAmbients().getCounter(); }
    static int32_t countOfStream(uint32_t stream)
    {
        const auto& totals = counter().getStreamTotals();
        const auto it = totals.find(stream);
        return it == totals.end() ? 0 : it->second.count;
    }
    // The stream's playing source, or none.
    static SoundSourcePtr loopOf(uint32_t stream)
    {
        const auto& sources = g_sounds.getItemAmbients().getSources();
        const auto it = sources.find(stream);
        return it == sources.end() || !it->second.source->isPlaying() ? nullptr : it->second.source;
    }
    static std::string loopName(uint32_t stream)
    {
        const SoundSourcePtr source = loopOf(stream);
        return source ? source->getName() : std::string();
    }
};

TEST_F(ItemAmbientTest, TheCountChoosesTheLoop)
{
    std::vector<ItemPtr> fires;
    const std::vector<std::pair<int, std::string>> expected = { { 1, "/fire-a.ogg" }, { 2, "/fire-a.ogg" }, { 4, "/fire-a.ogg" },
                                                                { 5, "/fire-b.ogg" }, { 7, "/fire-b.ogg" } };
    for (const auto& [count, name] : expected) {
        while (static_cast<int>(fires.size()) < count)
            fires.push_back(place(Fire, at(static_cast<int>(fires.size()) % 3, 1)));
        pollSounds();
        EXPECT_EQ(countOfStream(FireStream), count);
        EXPECT_EQ(loopName(FireStream), name) << count;
    }
    while (fires.size() > 4) {
        g_map.removeThing(fires.back());
        fires.pop_back();
    }
    pollSounds();
    EXPECT_EQ(loopName(FireStream), "/fire-a.ogg") << "from 5 to 4 items";
    for (const ItemPtr& fire : fires)
        g_map.removeThing(fire);
    pollSounds();
    EXPECT_EQ(countOfStream(FireStream), 0);
    EXPECT_TRUE(g_sounds.getItemAmbients().getSources().empty());

    place(Water, at(0, 3));
    pollSounds();
    EXPECT_EQ(loopName(WaterStream), "/water-late.ogg") << "of two entries from one item the later plays";
    const SoundSourcePtr water = loopOf(WaterStream);
    ASSERT_TRUE(water);
    EXPECT_TRUE(water->isLooping());
    EXPECT_TRUE(water->isRelative());
    EXPECT_EQ(water->getChannel(), 2);
}

TEST_F(ItemAmbientTest, EachStreamCountsWithinItsReachAndTheScanCoversTheLargest)
{
    EXPECT_EQ(counter().getRange(), 12u);
    place(Fire, at(8, 0));
    place(Fire, at(8, 1));
    place(Fire, at(0, -8));
    place(Water, at(-12, 0));
    place(Water, at(12, 1));
    place(Water, at(0, 0, -1));
    pollSounds();
    EXPECT_EQ(countOfStream(FireStream), 2) << "8 straight is in, 8 across and 1 down is not";
    EXPECT_EQ(countOfStream(WaterStream), 1);

    // A tile of a type two streams count, and two items of one type on one tile.
    place(Fountain, at(1, 0));
    place(Fire, at(1, 0));
    place(Fire, at(1, 0));
    pollSounds();
    EXPECT_EQ(countOfStream(FireStream), 5);
    EXPECT_EQ(countOfStream(WaterStream), 2);
}

// A described square keeps its plain items as records: they count as the
// items would, and counting them makes none.
TEST_F(ItemAmbientTest, ItemsOfADescribedSquareCountWithoutBeingMade)
{
    const struct
    {
        Position position;
        std::vector<ItemRecord> records;
    } squares[] = {
        { at(8, 0), { { Fire, 0 } } },
        { at(1, 0), { { Fountain, 0 }, { Fire, 0 }, { Fire, 0 } } },
        { at(0, 0, -1), { { Water, 0 } } },
    };
    for (const auto& square : squares) {
        std::vector<ItemRecord> records = square.records;
        g_map.addItemRecords(square.position, records, 0);
    }
    pollSounds();
    EXPECT_EQ(countOfStream(FireStream), 4);
    EXPECT_EQ(countOfStream(WaterStream), 1);
    for (const auto& square : squares) {
        const TilePtr& tile = g_map.tileAt(square.position);
        ASSERT_TRUE(tile);
        EXPECT_TRUE(tile->holdsRecords()) << square.position.x << "," << square.position.y;
    }
}

TEST_F(ItemAmbientTest, TheNearestItemSetsGainAndSide)
{
    g_sounds.getChannel(2)->setGain(0.5f);
    place(Fire, at(0, 6));
    const ItemPtr near = place(Fire, at(0, 3));
    pollSounds();
    ASSERT_TRUE(loopOf(FireStream));
    EXPECT_FLOAT_EQ(loopOf(FireStream)->getGain(), (1 - 3 / 8.0f) * 0.5f);
    EXPECT_EQ(counter().getStreamTotals().at(FireStream).nearestPosition, at(0, 3));
    g_map.removeThing(near);
    pollSounds();
    EXPECT_FLOAT_EQ(loopOf(FireStream)->getGain(), (1 - 6 / 8.0f) * 0.5f);

    const std::vector<std::pair<int, int>> sides = { { -8, -1 }, { -7, 0 }, { 7, 0 }, { 8, 1 } };
    for (const auto& [dx, side] : sides) {
        SCOPED_TRACE(dx);
        g_map.cleanTile(at(0, 6));
        const ItemPtr fire = place(Fire, at(dx, 0));
        pollSounds();
        ASSERT_TRUE(loopOf(FireStream));
        EXPECT_EQ(loopOf(FireStream)->getPosition(), Point(side, 0));
        if (dx == -8 || dx == 8) {
            EXPECT_FLOAT_EQ(loopOf(FireStream)->getGain(), 0.1f * 0.5f) << "at the reach, not silent";
        }
        g_map.removeThing(fire);
    }
}

TEST_F(ItemAmbientTest, SingleStepsUpdateAtOnceAndLongerMovesRebuildAtThePoll)
{
    place(Fire, at(9, 1));
    pollSounds();
    EXPECT_EQ(countOfStream(FireStream), 0);

    movePlayer(at(1, 1)); // diagonal: counted now, no rebuild
    EXPECT_FALSE(g_sounds.isRebuildPending());
    EXPECT_EQ(countOfStream(FireStream), 1);
    EXPECT_EQ(loopName(FireStream), "/fire-a.ogg");

    movePlayer(at(-1, 1)); // two tiles
    EXPECT_TRUE(g_sounds.isRebuildPending());
    EXPECT_EQ(countOfStream(FireStream), 1) << "nothing is cleared at once";
    place(Fire, at(-2, 1)); // ignored now, counted by the rebuild
    pollSounds();
    EXPECT_FALSE(g_sounds.isRebuildPending());
    EXPECT_EQ(countOfStream(FireStream), 1);
    EXPECT_EQ(counter().getStreamTotals().at(FireStream).nearestPosition, at(-2, 1));

    movePlayer(at(-1, 1, -1)); // another floor
    EXPECT_TRUE(g_sounds.isRebuildPending());
    pollSounds();
    EXPECT_EQ(countOfStream(FireStream), 0);
    EXPECT_TRUE(g_sounds.getItemAmbients().getSources().empty());
}

TEST_F(ItemAmbientTest, TheAmbientChannelSwitchAppliesAtEachPass)
{
    place(Fire, at(2, 0));
    pollSounds();
    ASSERT_TRUE(loopOf(FireStream));
    const SoundSourcePtr first = loopOf(FireStream);
    g_sounds.getChannel(2)->disable();
    movePlayer(at(1, 0));
    EXPECT_FALSE(first->isPlaying());
    EXPECT_TRUE(g_sounds.getItemAmbients().getSources().empty());
    g_sounds.getChannel(2)->enable();
    movePlayer(at(0, 0));
    EXPECT_EQ(loopName(FireStream), "/fire-a.ogg");
}

TEST_F(ItemAmbientTest, CleaningTheMapStopsEverythingUntilTheNextRebuild)
{
    place(Fire, at(2, 0));
    place(Water, at(0, 2));
    pollSounds();
    ASSERT_EQ(g_sounds.getItemAmbients().getSources().size(), 2u);
    const SoundSourcePtr fire = loopOf(FireStream);
    g_map.clean();
    EXPECT_FALSE(fire->isPlaying());
    EXPECT_TRUE(g_sounds.getItemAmbients().getSources().empty());
    EXPECT_FALSE(counter().isValid());
    EXPECT_TRUE(counter().getStreamTotals().empty());
    place(Fire, at(1, 0));
    pollSounds();
    EXPECT_EQ(countOfStream(FireStream), 0) << "nothing is counted while the state is invalid";
    movePlayer(at(1, 1));
    EXPECT_TRUE(g_sounds.isRebuildPending());
    pollSounds();
    EXPECT_EQ(countOfStream(FireStream), 1);
}

TEST_F(ItemAmbientTest, BrokenSoundsAndAMissingPlayerPlayNothing)
{
    place(Ember, at(1, 0));
    pollSounds();
    EXPECT_EQ(countOfStream(EmberStream), 1);
    EXPECT_TRUE(g_sounds.getItemAmbients().getSources().empty()) << "a sound without a file";

    place(Fire, at(2, 0));
    pollSounds();
    ASSERT_TRUE(loopOf(FireStream));
    g_game.setLocalPlayer(nullptr);
    place(Fire, at(3, 0));
    pollSounds();
    EXPECT_TRUE(g_sounds.getItemAmbients().getSources().empty());
    g_sounds.requestItemAmbientRebuild();
    pollSounds();
    EXPECT_FALSE(counter().isValid());

    g_game.setLocalPlayer(m_player);
    movePlayer(Position());
    EXPECT_FALSE(counter().isValid());
    g_sounds.addItemAmbientPosition(Position(-1, 3, 7));
    movePlayer(Center);
    pollSounds();
    EXPECT_EQ(countOfStream(FireStream), 2);

    g_sounds.disableAudio();
    EXPECT_TRUE(g_sounds.getItemAmbients().getSources().empty());
    EXPECT_FALSE(counter().isValid());
    g_sounds.enableAudio();
    EXPECT_TRUE(g_sounds.isRebuildPending());
    pollSounds();
    EXPECT_EQ(loopName(FireStream), "/fire-a.ogg");
}

// The incremental counts against a full count, after every poll of a long
// random walk among changing items.
class ItemAmbientWalkTest : public ItemAmbientTest
{
protected:
    static void expectSameAsRebuild(const Position& listener)
    {
        ItemAmbientCounter fresh;
        fresh.rebuild(listener);
        const ItemAmbientCounter& kept = counter();
        ASSERT_TRUE(kept.isValid());
        ASSERT_EQ(kept.getListener(), listener);
        ASSERT_EQ(kept.getPositionStates().size(), fresh.getPositionStates().size());
        for (const auto& [position, state] : fresh.getPositionStates()) {
            const auto it = kept.getPositionStates().find(position);
            ASSERT_NE(it, kept.getPositionStates().end()) << position.toString();
            auto counts = it->second.counts;
            auto expected = state.counts;
            std::sort(counts.begin(), counts.end());
            std::sort(expected.begin(), expected.end());
            ASSERT_EQ(counts, expected) << position.toString();
            ASSERT_EQ(it->second.smallestDistance, state.smallestDistance);
            ASSERT_EQ(it->second.largestDistance, state.largestDistance);
        }
        ASSERT_EQ(kept.getStreamPositions(), fresh.getStreamPositions());
        ASSERT_EQ(kept.getStreamTotals().size(), fresh.getStreamTotals().size());
        for (const auto& [stream, total] : fresh.getStreamTotals()) {
            const auto it = kept.getStreamTotals().find(stream);
            ASSERT_NE(it, kept.getStreamTotals().end()) << stream;
            ASSERT_EQ(it->second.count, total.count) << stream;
            // Which of two equally near positions is named is open.
            ASSERT_EQ(it->second.nearestDistance, total.nearestDistance) << stream;
        }
    }

    void walk(int steps, uint32_t seed)
    {
        std::mt19937 random(seed);
        const auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
        std::vector<ItemPtr> items;
        const uint16_t kinds[] = { Fire, Water, Fountain, Stone, Ember };
        const auto near = [&](const Position& from) {
            return Position(from.x + pick(-20, 20), from.y + pick(-20, 20), static_cast<uint8_t>(pick(6, 7)));
        };
        for (int k = 0; k < 400; ++k)
            items.push_back(place(kinds[pick(0, 4)], near(Center)));
        pollSounds();

        int incremental = 0;
        for (int step = 0; step < steps; ++step) {
            const Position here = m_player->getPosition();
            const int action = pick(0, 99);
            if (action < 55) {
                movePlayer(Position(here.x + pick(-1, 1), here.y + pick(-1, 1), here.z));
                incremental += g_sounds.isRebuildPending() ? 0 : 1;
            } else if (action < 60) {
                movePlayer(Position(here.x + pick(-2, 2), here.y + 2, here.z));
            } else if (action < 63) {
                movePlayer(Position(here.x, here.y, static_cast<uint8_t>(here.z == 7 ? 6 : 7)));
            } else if (action < 65) {
                movePlayer(Position(Center.x + pick(-15, 15), Center.y + pick(-15, 15), 7));
            } else if (action < 80) {
                items.push_back(place(kinds[pick(0, 4)], near(here)));
            } else if (action < 95 && !items.empty()) {
                const size_t index = static_cast<size_t>(pick(0, static_cast<int>(items.size()) - 1));
                g_map.removeThing(items[index]);
                items.erase(items.begin() + static_cast<std::ptrdiff_t>(index));
            } else {
                const Position cleaned = near(here);
                g_map.cleanTile(cleaned);
                std::erase_if(items, [&](const ItemPtr& item) { return item->getPosition() == cleaned; });
            }
            if (pick(0, 2) == 0) {
                pollSounds();
                ASSERT_NO_FATAL_FAILURE(expectSameAsRebuild(m_player->getPosition())) << "step " << step;
            }
        }
        EXPECT_GT(incremental, steps / 3) << "most single steps are applied incrementally";
    }
};

TEST_F(ItemAmbientWalkTest, TenThousandStepsAgreeWithAFullCount) { walk(10000, 118); }

TEST_F(ItemAmbientWalkTest, AHugeReachIsCutTo32TilesOncePerLoad)
{
    LogCapture log;
    loadBank(bank(100000));
    g_logger.flush();
    EXPECT_EQ(countOf(log.text(), "item ambient distance 100000 of '/snd/' is cut to 32 tiles"), 1u) << log.text();
    pollSounds();
    EXPECT_EQ(counter().getRange(), 32u);
    walk(1500, 7);
}

} // namespace
