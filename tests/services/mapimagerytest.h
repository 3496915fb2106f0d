#pragma once

#include "fakesources.h"
#include "packwriter.h"

#include "game/kit/datwriter.h"
#include "game/kit/spritewriter.h"
#include "game/kit/thingstest.h"

#include "app/core/eventdispatcher.h"
#include "app/core/threadpool.h"
#include "services/imagery/levels.h"
#include "services/imagery/mapimagery.h"
#include "services/imagery/scaledspritecache.h"
#include "graphics/textures/image.h"
#include "graphics/textures/texture.h"

#include <algorithm>

#include <memory>
#include <mutex>
#include <vector>

// The imagery's queue and state as the minimap drawing sees them.
struct MapImageryTestAccess
{
    // What a draw does: the sources asked for, then the keys queued and launched.
    static bool request(MapImagery& imagery, const std::vector<uint64_t>& keys)
    {
        const std::lock_guard lock(imagery.m_mutex);
        const bool ready = imagery.ensureThings();
        imagery.m_queue.insert(imagery.m_queue.end(), keys.begin(), keys.end());
        if (ready)
            imagery.pumpLocked();
        return ready;
    }
    static size_t entries(MapImagery& imagery)
    {
        const std::lock_guard lock(imagery.m_mutex);
        return imagery.m_resident.size();
    }
    static bool holds(MapImagery& imagery, uint64_t key, bool withTexture)
    {
        const std::lock_guard lock(imagery.m_mutex);
        const auto found = imagery.m_resident.find(key);
        return found != imagery.m_resident.end() && (found->second.texture != nullptr) == withTexture;
    }
    static size_t inFlight(MapImagery& imagery)
    {
        const std::lock_guard lock(imagery.m_mutex);
        return imagery.m_inFlight.size();
    }
    static bool thingsUnavailable(MapImagery& imagery)
    {
        const std::lock_guard lock(imagery.m_mutex);
        return imagery.m_thingsUnavailable;
    }
    static uint64_t generation(MapImagery& imagery)
    {
        const std::lock_guard lock(imagery.m_mutex);
        return imagery.m_generation;
    }
    static void nextFrame(MapImagery& imagery)
    {
        const std::lock_guard lock(imagery.m_mutex);
        ++imagery.m_frame;
    }
    // A painted picture, drawn before or not.
    static std::shared_ptr<Texture> putPicture(MapImagery& imagery, uint64_t key, bool uploaded)
    {
        auto texture = std::make_shared<Texture>(std::make_shared<Image>(Size(256, 256), 4));
        const std::lock_guard lock(imagery.m_mutex);
        imagery.m_resident[key] = MapImagery::Resident{ texture, imagery.m_frame, uploaded };
        return texture;
    }
    using Item = MapImagery::DrawItem;
    // What a draw of that view at the level would hand the pool.
    static std::vector<Item> collect(MapImagery& imagery, int z, int level, const Rect& rect, const Position& camera,
                                     float scale, int xLo, int xHi, int yLo, int yHi)
    {
        const MapImagery::FloorPtr floor = imagery.getFloor(z);
        std::vector<Item> items;
        const std::lock_guard lock(imagery.m_mutex);
        imagery.collectLocked(*floor, z, level, rect, camera, scale, xLo, xHi, yLo, yHi, items);
        imagery.m_queue.clear();
        return items;
    }
    static std::vector<uint64_t> queue(MapImagery& imagery)
    {
        const std::lock_guard lock(imagery.m_mutex);
        return { imagery.m_queue.begin(), imagery.m_queue.end() };
    }
    static std::vector<uint64_t> inFlightKeys(MapImagery& imagery)
    {
        const std::lock_guard lock(imagery.m_mutex);
        std::vector<uint64_t> keys(imagery.m_inFlight.begin(), imagery.m_inFlight.end());
        std::sort(keys.begin(), keys.end());
        return keys;
    }
    // Jobs from now on read their sprites from the given source.
    static void useSprites(MapImagery& imagery, qen::mapimg::SpriteSource& sprites)
    {
        const std::lock_guard lock(imagery.m_mutex);
        imagery.m_scaledSprites = std::make_unique<qen::mapimg::ScaledSpriteCache>(sprites);
    }
};

namespace qentest {

// Item types 100 to 109, a sprite file with one solid sprite, packs of
// floors 6 and 7, the main dispatcher polled by hand.
class MapImageryTest : public ThingsTest
{
protected:
    void SetUp() override
    {
        ThingsTest::SetUp();
        setVersion(772);
        g_mainDispatcher.init();
        std::vector<DatRecord> records(13, plainDatRecord(1));
        writeFile("things.dat", datFile(1, { 109, 1, 1, 1 }, records));
        writeFile("sprites.spr", sprFile(1, { SprPixels().solid(0, 1024, { 200, 30, 30, 255 }).bytes() }));
    }
    void TearDown() override
    {
        m_imagery.clear();
        g_threadPool->wait();
        g_mainDispatcher.poll();
        ThingsTest::TearDown();
    }

    void loadAssets()
    {
        ASSERT_TRUE(g_things.loadDat("/things"));
        ASSERT_TRUE(g_sprites.loadSpr("/sprites"));
    }

    // A floor with items on block (0, 0).
    static std::string floorPack(uint8_t floor)
    {
        PackHeader header;
        header.floor = floor;
        return packFile({ packBlock(0, 0, blockRecord({ { 0, { 100 } }, { 65, { 101, 102 } } })) }, header);
    }

    void loadFloor(int z)
    {
        std::string error;
        ASSERT_TRUE(m_imagery.loadFloor(z, floorPack(static_cast<uint8_t>(z)), error)) << error;
    }

    // Builds the sources and waits for the rebuild.
    void buildSources()
    {
        EXPECT_FALSE(MapImageryTestAccess::request(m_imagery, {}));
        g_threadPool->wait();
        ASSERT_TRUE(MapImageryTestAccess::request(m_imagery, {}));
    }

    // Runs what the jobs posted to the main thread.
    void finishJobs()
    {
        g_threadPool->wait();
        g_mainDispatcher.poll();
    }

    int stat(const char* name) { return m_imagery.stats().at(name); }

    static uint64_t key(int z, int px, int level = 5) { return qen::mapimg::pictureKey(z, level, px, 0); }

    MapImagery m_imagery;
};

}
