#include "services/imagery/mapimagery.h"

#include "app/core/clock.h"
#include "app/core/eventdispatcher.h"
#include "app/core/threadpool.h"
#include "game/things/sprites/spritemanager.h"
#include "game/things/types/thingcategory.h"
#include "game/things/types/thingtypemanager.h"
#include "graphics/textures/image.h"
#include "graphics/textures/texture.h"
#include "resources/filestream.h"
#include "services/imagery/blockcache.h"
#include "services/imagery/cachedstacksource.h"
#include "services/imagery/levels.h"
#include "services/imagery/mapimagerysprites.h"
#include "services/imagery/mapimagerythings.h"
#include "services/imagery/renderregion.h"
#include "services/imagery/scaledspritecache.h"

#include <algorithm>
#include <ctime>

MapImagery g_mapImagery;

int64_t qen::imgcache::threadCpuMicros()
{
    timespec now{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0)
        return stdext::micros();
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

MapImagery::Floor::Floor(qen::mapimg::PackPtr floorPack) :
    pack(std::move(floorPack)), blockCache(std::make_unique<qen::mapimg::BlockCache>(*pack))
{
    if (pack->index.empty())
        return;
    minBx = minBy = 0xFFFF;
    maxBx = maxBy = 0;
    for (const qen::mapimg::IndexEntry& entry : pack->index) {
        const int bx = static_cast<int>(entry.key & 0xFFFF);
        const int by = static_cast<int>(entry.key >> 16);
        minBx = std::min(minBx, bx);
        maxBx = std::max(maxBx, bx);
        minBy = std::min(minBy, by);
        maxBy = std::max(maxBy, by);
    }
}

MapImagery::Floor::~Floor() = default;

bool MapImagery::Floor::intersects(int x, int y, int side) const
{
    const int64_t right = int64_t{ x } + side;
    const int64_t bottom = int64_t{ y } + side;
    return right > 0 && bottom > 0 && (right - 1) >> 6 >= minBx && std::max(x, 0) >> 6 <= maxBx &&
           (bottom - 1) >> 6 >= minBy && std::max(y, 0) >> 6 <= maxBy;
}

MapImagery::MapImagery() = default;

MapImagery::~MapImagery()
{
    clear();
}

void MapImagery::setEnabled(bool enabled)
{
    if (m_enabled.load(std::memory_order_relaxed) == enabled)
        return;
    m_enabled.store(enabled, std::memory_order_relaxed);
}

bool MapImagery::hasFloor(int floor) const
{
    if (floor < 0 || floor >= FloorCount)
        return false;
    const std::lock_guard lock(m_mutex);
    return m_floors[static_cast<size_t>(floor)] != nullptr;
}

MapImagery::FloorPtr MapImagery::getFloor(int floor) const
{
    if (floor < 0 || floor >= FloorCount)
        return nullptr;
    const std::lock_guard lock(m_mutex);
    return m_floors[static_cast<size_t>(floor)];
}

bool MapImagery::loadFloor(int z, const std::string& bytes, std::string& error)
{
    if (z < 0 || z >= FloorCount) {
        error = "floor out of range";
        return false;
    }
    if (!g_things.isDatLoaded()) {
        error = "dat not loaded";
        return false;
    }
    const size_t types = g_things.getThingTypes(ThingCategoryItem).size();
    if (types <= 1) {
        error = "no item types";
        return false;
    }
    qen::mapimg::PackPtr pack = qen::mapimg::parsePack(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                                       static_cast<int>(std::min<size_t>(types - 1, 0xFFFF)), error);
    if (!pack)
        return false;
    if (pack->floor != z) {
        error = "pack floor differs from the requested floor";
        return false;
    }
    auto floor = std::make_shared<const Floor>(std::move(pack));

    const std::lock_guard lock(m_mutex);
    m_floors[static_cast<size_t>(z)] = std::move(floor);
    std::erase_if(m_resident, [z](const auto& entry) { return qen::mapimg::keyFloor(entry.first) == z; });
    m_inFlight.clear();
    ++m_generation;
    return true;
}

void MapImagery::clear()
{
    std::unique_lock lock(m_mutex);
    ++m_generation;
    m_idle.wait(lock, [this] { return m_inflight == 0; });
    m_resident.clear();
    m_inFlight.clear();
    m_queue.clear();
    m_floors = {};
    m_scaledSprites.reset();
    m_sprites.reset();
    m_things.reset();
    m_thingsUnavailable = false;
}

bool MapImagery::ensureThings()
{
    if (m_things)
        return true;
    if (m_thingsUnavailable || m_rebuildPending || !g_things.isDatLoaded() || !g_sprites.isLoaded() || !g_threadPool)
        return false;
    ++m_inflight;
    m_rebuildPending = true;
    g_threadPool->detach([this] { rebuildThingsTask(); });
    return false;
}

void MapImagery::endInflight()
{
    {
        const std::lock_guard lock(m_mutex);
        --m_inflight;
    }
    m_idle.notify_all();
}

void MapImagery::rebuildThingsTask()
{
    // Whatever the sprite store throws, the waiters in clear are woken.
    struct Done
    {
        MapImagery& imagery;
        ~Done()
        {
            {
                const std::lock_guard lock(imagery.m_mutex);
                imagery.m_rebuildPending = false;
            }
            imagery.endInflight();
        }
    } done{ *this };
    try {
        rebuildThings();
    } catch (...) {
        const std::lock_guard lock(m_mutex);
        m_thingsUnavailable = true;
    }
}

void MapImagery::rebuildThings()
{
    // A second stream on the sprite file, opened without the lock.
    FileStreamPtr stream = g_sprites.openSpriteStream();
    const std::lock_guard lock(m_mutex);
    if (!stream) {
        m_thingsUnavailable = true;
        return;
    }
    m_scaledSprites.reset();
    m_things = std::make_unique<Things>();
    m_sprites = std::make_unique<Sprites>(std::move(stream));
    m_scaledSprites = std::make_unique<qen::mapimg::ScaledSpriteCache>(*m_sprites, qen::mapimg::ScaledSpriteCache::DefaultCapacity);
}

void MapImagery::pumpLocked()
{
    while (m_inflight < MaxJobs && !m_queue.empty()) {
        const uint64_t key = m_queue.front();
        m_queue.pop_front();
        if (m_resident.contains(key) || m_inFlight.contains(key))
            continue;
        launchLocked(key);
    }
}

void MapImagery::launchLocked(uint64_t key)
{
    const int z = qen::mapimg::keyFloor(key);
    if (z >= FloorCount || !m_floors[static_cast<size_t>(z)] || !m_things || !m_scaledSprites || !g_threadPool)
        return;
    m_inFlight.insert(key);
    ++m_inflight;
    g_threadPool->detach([this, key, generation = m_generation, floor = m_floors[static_cast<size_t>(z)],
                          things = m_things.get(), sprites = m_scaledSprites.get()] {
        runJob(key, generation, floor, things, sprites);
    });
}

void MapImagery::runJob(uint64_t key, uint64_t generation, const FloorPtr& floor, qen::mapimg::ThingSource* things,
                        qen::mapimg::ScaledSpriteCache* sprites)
{
    struct Done
    {
        MapImagery& imagery;
        ~Done() { imagery.endInflight(); }
    } done{ *this };
    // A sprite reader that throws leaves the key without a picture.
    std::shared_ptr<Image> image;
    int micros = 0;
    try {
        const int64_t start = qen::imgcache::threadCpuMicros();
        qen::mapimg::CachedStackSource stacks(*floor->blockCache);
        image = qen::mapimg::makePicture(key, stacks, *things, *sprites);
        micros = static_cast<int>(qen::imgcache::threadCpuMicros() - start);
    } catch (...) {
        image.reset();
    }
    try {
        g_mainDispatcher.addEvent([this, key, generation, image, micros] { finishJob(key, generation, image, micros); });
    } catch (...) {
    }
}

void MapImagery::finishJob(uint64_t key, uint64_t generation, std::shared_ptr<Image> image, int micros)
{
    const std::lock_guard lock(m_mutex);
    if (generation != m_generation)
        return;
    m_inFlight.erase(key);
    ++m_jobs;
    m_jobUsLast = micros;
    m_jobUsMax = std::max(m_jobUsMax, micros);
    m_jobUsAvg += (micros - m_jobUsAvg) / std::min(m_jobs, 64);
    std::shared_ptr<Texture> texture;
    if (image) {
        texture = std::make_shared<Texture>(image, false, false);
        texture->setSmooth(true);
    }
    m_resident[key] = Resident{ std::move(texture), m_frame, false };
    evictResidentLocked();
}

void MapImagery::evictResidentLocked()
{
    while (m_resident.size() > MaxResident) {
        auto oldest = m_resident.end();
        for (auto it = m_resident.begin(); it != m_resident.end(); ++it) {
            if (it->second.lastUsed != m_frame && (oldest == m_resident.end() || it->second.lastUsed < oldest->second.lastUsed))
                oldest = it;
        }
        if (oldest == m_resident.end())
            return;
        m_resident.erase(oldest);
    }
}

void MapImagery::recordDraw(int micros)
{
    const std::lock_guard lock(m_mutex);
    ++m_drawCalls;
    if (m_drawSamples.size() < MaxDrawSamples)
        m_drawSamples.push_back(micros);
    m_drawUsLast = micros;
    m_drawUsMax = std::max(m_drawUsMax, micros);
    m_drawUsAvg += (micros - m_drawUsAvg) / std::min(m_drawCalls, 120);
}

std::map<std::string, int> MapImagery::stats()
{
    const std::lock_guard lock(m_mutex);
    std::vector<int> sorted = m_drawSamples;
    std::sort(sorted.begin(), sorted.end());
    const size_t n = sorted.size();
    const int p95 = n == 0 ? 0 : sorted[std::min(n - 1, n * 95 / 100)];
    const int floors = static_cast<int>(std::count_if(m_floors.begin(), m_floors.end(), [](const auto& f) { return f != nullptr; }));
    const int resident = static_cast<int>(
        std::count_if(m_resident.begin(), m_resident.end(), [](const auto& entry) { return entry.second.texture != nullptr; }));
    return {
        { "resident", resident },
        { "bytes", resident * qen::mapimg::PictureSide * qen::mapimg::PictureSide * 4 },
        { "queued", static_cast<int>(m_queue.size()) },
        { "inflight", m_inflight },
        { "uploadsThisFrame", m_uploadsThisFrame },
        { "floors", floors },
        { "drawCalls", m_drawCalls },
        { "drawUsLast", m_drawUsLast },
        { "drawUsMax", m_drawUsMax },
        { "drawUsAvg", static_cast<int>(m_drawUsAvg) },
        { "drawUsP95", p95 },
        { "jobs", m_jobs },
        { "jobUsLast", m_jobUsLast },
        { "jobUsMax", m_jobUsMax },
        { "jobUsAvg", static_cast<int>(m_jobUsAvg) },
    };
}

void MapImagery::resetStats()
{
    const std::lock_guard lock(m_mutex);
    m_drawCalls = 0;
    m_jobs = 0;
    m_drawSamples.clear();
    m_drawUsLast = 0;
    m_drawUsMax = 0;
    m_jobUsLast = 0;
    m_jobUsMax = 0;
    m_drawUsAvg = 0;
    m_jobUsAvg = 0;
}
