#include "mapimagerytest.h"

#include "game/kit/blockedpool.h"
#include "graphics/textures/image.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <numeric>
#include <random>
#include <thread>

using namespace qentest;

namespace {

TEST_F(MapImageryTest, LoadFloorRefusals)
{
    std::string error;
    EXPECT_FALSE(m_imagery.loadFloor(16, floorPack(7), error));
    EXPECT_EQ(error, "floor out of range");
    // A .dat that fails to read leaves none loaded.
    writeFile("broken.dat", "x");
    EXPECT_FALSE(g_things.loadDat("/broken"));
    EXPECT_FALSE(m_imagery.loadFloor(7, floorPack(7), error));
    EXPECT_EQ(error, "dat not loaded");

    writeFile("empty.dat", datFile(1, { 0, 0, 0, 0 }, {}));
    ASSERT_TRUE(g_things.loadDat("/empty"));
    EXPECT_FALSE(m_imagery.loadFloor(7, floorPack(7), error));
    EXPECT_EQ(error, "no item types");

    loadAssets();
    loadFloor(7);
    EXPECT_FALSE(m_imagery.loadFloor(7, floorPack(6), error));
    EXPECT_EQ(error, "pack floor differs from the requested floor");
    EXPECT_FALSE(m_imagery.loadFloor(7, "QMP1", error));
    EXPECT_EQ(error, "QMP1: file is shorter than the header");
    // Item 110 is past the last item type.
    PackHeader header;
    header.floor = 7;
    const std::string tooHigh = packFile({ packBlock(0, 0, blockRecord({ { 0, { 110 } } })) }, header);
    EXPECT_TRUE(m_imagery.loadFloor(7, tooHigh, error));
    EXPECT_FALSE(m_imagery.getFloor(7)->pack->checkAllBlocks(error));
    EXPECT_EQ(error, "QMP1: item id out of range");

    EXPECT_TRUE(m_imagery.hasFloor(7));
    EXPECT_FALSE(m_imagery.hasFloor(6));
    EXPECT_EQ(m_imagery.getFloor(16), nullptr);
    EXPECT_EQ(stat("floors"), 1);
}

TEST_F(MapImageryTest, FloorBoundsMeetOnlyTheirBlocks)
{
    loadAssets();
    PackHeader header;
    header.floor = 3;
    std::string error;
    ASSERT_TRUE(m_imagery.loadFloor(3, packFile({ packBlock(2, 1, blockRecord({})), packBlock(5, 4, blockRecord({})) }, header), error));
    const MapImagery::FloorPtr floor = m_imagery.getFloor(3);
    EXPECT_EQ(floor->minBx, 2);
    EXPECT_EQ(floor->maxBy, 4);
    EXPECT_TRUE(floor->intersects(2 * 64, 64, 1));
    EXPECT_TRUE(floor->intersects(0, 0, 2 * 64 + 1));
    EXPECT_FALSE(floor->intersects(0, 0, 2 * 64));
    EXPECT_FALSE(floor->intersects(6 * 64, 64, 64));
    EXPECT_FALSE(floor->intersects(-64, -64, 64));

    header.floor = 4;
    ASSERT_TRUE(m_imagery.loadFloor(4, packFile({}, header), error));
    EXPECT_FALSE(m_imagery.getFloor(4)->intersects(0, 0, 4096));
}

TEST_F(MapImageryTest, JobsPaintPicturesIntoTextures)
{
    loadAssets();
    loadFloor(7);
    buildSources();
    ASSERT_TRUE(MapImageryTestAccess::request(m_imagery, { key(7, 0), key(7, 0), key(6, 0), key(7, 1, 0) }));
    finishJobs();
    EXPECT_TRUE(MapImageryTestAccess::holds(m_imagery, key(7, 0), true));
    // Floor 6 is not loaded; block (0, 0) lies outside picture 1 of level 0,
    // which is painted empty all the same.
    EXPECT_EQ(MapImageryTestAccess::entries(m_imagery), 2u);
    EXPECT_EQ(stat("resident"), 2);
    EXPECT_EQ(stat("bytes"), 2 * 262144);
    EXPECT_EQ(stat("jobs"), 2);
    EXPECT_EQ(stat("inflight"), 0);
    EXPECT_EQ(stat("queued"), 0);
    EXPECT_GE(stat("jobUsMax"), stat("jobUsLast"));
}

TEST_F(MapImageryTest, AtMostThreeJobsRunAtOnce)
{
    loadAssets();
    loadFloor(7);
    buildSources();
    BlockedPool blocked;
    ASSERT_TRUE(MapImageryTestAccess::request(m_imagery, { key(7, 0), key(7, 1), key(7, 2), key(7, 3), key(7, 4) }));
    EXPECT_EQ(stat("inflight"), 3);
    EXPECT_EQ(stat("queued"), 2);
    blocked.release();
    finishJobs();
    EXPECT_EQ(stat("resident"), 3);
    ASSERT_TRUE(MapImageryTestAccess::request(m_imagery, {}));
    finishJobs();
    EXPECT_EQ(stat("resident"), 5);
}

TEST_F(MapImageryTest, FailedPaintLeavesAnEntryWithoutTexture)
{
    loadAssets();
    loadFloor(7);
    buildSources();
    // Tile 5,000 x 256 lies beyond what the painter accepts.
    ASSERT_TRUE(MapImageryTestAccess::request(m_imagery, { key(7, 5000) }));
    finishJobs();
    EXPECT_TRUE(MapImageryTestAccess::holds(m_imagery, key(7, 5000), false));
    EXPECT_EQ(stat("resident"), 0);
    EXPECT_EQ(stat("jobs"), 1);
    // Not asked for again while it stays.
    ASSERT_TRUE(MapImageryTestAccess::request(m_imagery, { key(7, 5000) }));
    EXPECT_EQ(stat("inflight"), 0);
}

TEST_F(MapImageryTest, ThrowingSpriteSourceGivesNoPicture)
{
    loadAssets();
    loadFloor(7);
    buildSources();
    FakeSprites sprites;
    sprites.throws = true;
    MapImageryTestAccess::useSprites(m_imagery, sprites);
    ASSERT_TRUE(MapImageryTestAccess::request(m_imagery, { key(7, 0) }));
    finishJobs();
    EXPECT_GT(sprites.reads, 0);
    EXPECT_TRUE(MapImageryTestAccess::holds(m_imagery, key(7, 0), false));
    EXPECT_EQ(stat("inflight"), 0);
    m_imagery.clear();
}

TEST_F(MapImageryTest, ReloadingAFloorDropsOnlyItsPictures)
{
    loadAssets();
    loadFloor(6);
    loadFloor(7);
    buildSources();
    ASSERT_TRUE(MapImageryTestAccess::request(m_imagery, { key(6, 0), key(7, 0), key(7, 1) }));
    finishJobs();
    ASSERT_EQ(stat("resident"), 3);

    BlockedPool blocked;
    ASSERT_TRUE(MapImageryTestAccess::request(m_imagery, { key(6, 1) }));
    loadFloor(7);
    EXPECT_EQ(stat("resident"), 1);
    EXPECT_TRUE(MapImageryTestAccess::holds(m_imagery, key(6, 0), true));
    EXPECT_EQ(MapImageryTestAccess::inFlight(m_imagery), 0u);
    // The job that was running reports to an older generation.
    blocked.release();
    finishJobs();
    EXPECT_EQ(stat("resident"), 1);
    EXPECT_EQ(stat("jobs"), 3);
}

TEST_F(MapImageryTest, PicturesDrawnThisFrameAreNeverEvicted)
{
    const uint64_t generation = MapImageryTestAccess::generation(m_imagery);
    const auto picture = std::make_shared<Image>(Size(256, 256), 4);
    for (int px = 0; px < 161; ++px)
        m_imagery.finishJob(key(7, px), generation, picture, 10);
    EXPECT_EQ(stat("resident"), 161);
    MapImageryTestAccess::nextFrame(m_imagery);
    m_imagery.finishJob(key(7, 500), generation, picture, 10);
    EXPECT_EQ(stat("resident"), 160);
    EXPECT_TRUE(MapImageryTestAccess::holds(m_imagery, key(7, 500), true));
    // A result from before a clear is dropped.
    m_imagery.clear();
    m_imagery.finishJob(key(7, 501), generation, picture, 10);
    EXPECT_EQ(MapImageryTestAccess::entries(m_imagery), 0u);
}

TEST_F(MapImageryTest, DrawTimePercentile)
{
    struct Case
    {
        int samples;
        int p95;
    };
    for (const Case c : { Case{ 20, 20 }, Case{ 100, 96 } }) {
        m_imagery.resetStats();
        std::vector<int> times(static_cast<size_t>(c.samples));
        std::iota(times.begin(), times.end(), 1);
        std::shuffle(times.begin(), times.end(), std::mt19937(3));
        for (const int t : times)
            m_imagery.recordDraw(t);
        EXPECT_EQ(stat("drawUsP95"), c.p95) << c.samples;
        EXPECT_EQ(stat("drawCalls"), c.samples);
    }
    m_imagery.resetStats();
    for (int i = 0; i < 600; ++i)
        m_imagery.recordDraw(5);
    for (int i = 0; i < 100; ++i)
        m_imagery.recordDraw(900);
    EXPECT_EQ(stat("drawUsP95"), 5);
    EXPECT_EQ(stat("drawUsLast"), 900);
    EXPECT_EQ(stat("drawUsMax"), 900);
    EXPECT_GT(stat("drawUsAvg"), 5);
    m_imagery.resetStats();
    EXPECT_EQ(stat("drawUsP95"), 0);
}

TEST_F(MapImageryTest, NoSecondSpriteStreamKeepsTheImageryOffUntilClear)
{
    loadAssets();
    loadFloor(7);
    g_gameHook.setProtocolVersion(1281);
    EXPECT_FALSE(MapImageryTestAccess::request(m_imagery, { key(7, 0) }));
    g_threadPool->wait();
    EXPECT_TRUE(MapImageryTestAccess::thingsUnavailable(m_imagery));
    g_gameHook.setProtocolVersion(772);
    EXPECT_FALSE(MapImageryTestAccess::request(m_imagery, {}));
    EXPECT_EQ(stat("inflight"), 0);

    m_imagery.clear();
    EXPECT_FALSE(MapImageryTestAccess::thingsUnavailable(m_imagery));
    EXPECT_FALSE(m_imagery.hasFloor(7));
    buildSources();
}

// The sprite file gone after loading: opening the second stream throws.
TEST_F(MapImageryTest, SpriteFileGoneAfterLoading)
{
    loadAssets();
    std::filesystem::remove(m_data.path() / "sprites.spr");
    EXPECT_FALSE(MapImageryTestAccess::request(m_imagery, {}));
    m_imagery.clear();
    g_threadPool->wait();
    EXPECT_EQ(stat("inflight"), 0);
    EXPECT_FALSE(MapImageryTestAccess::thingsUnavailable(m_imagery));
    EXPECT_FALSE(MapImageryTestAccess::request(m_imagery, {}));
    g_threadPool->wait();
    EXPECT_TRUE(MapImageryTestAccess::thingsUnavailable(m_imagery));
}

TEST_F(MapImageryTest, ConcurrencyClearWaitsForRunningJobs)
{
    loadAssets();
    loadFloor(7);
    buildSources();
    BlockedPool blocked;
    ASSERT_TRUE(MapImageryTestAccess::request(m_imagery, { key(7, 0), key(7, 1), key(7, 2) }));
    ASSERT_EQ(stat("inflight"), 3);
    std::future<void> cleared = std::async(std::launch::async, [this] { m_imagery.clear(); });
    EXPECT_EQ(cleared.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    blocked.release();
    cleared.get();
    EXPECT_EQ(stat("inflight"), 0);
    g_mainDispatcher.poll();
    EXPECT_EQ(MapImageryTestAccess::entries(m_imagery), 0u);
    EXPECT_EQ(stat("jobs"), 0);
    // The next draw rebuilds the sources.
    EXPECT_FALSE(MapImageryTestAccess::request(m_imagery, {}));
}

TEST_F(MapImageryTest, ConcurrencyEveryWaiterWakesAfterARebuild)
{
    loadAssets();
    BlockedPool blocked;
    EXPECT_FALSE(MapImageryTestAccess::request(m_imagery, {}));
    ASSERT_EQ(stat("inflight"), 1);
    std::vector<std::future<void>> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.push_back(std::async(std::launch::async, [this] { m_imagery.clear(); }));
    for (auto& waiter : waiters)
        EXPECT_EQ(waiter.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
    blocked.release();
    for (auto& waiter : waiters)
        waiter.get();
    EXPECT_EQ(stat("inflight"), 0);
}

}
