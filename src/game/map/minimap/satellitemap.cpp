#include "game/map/minimap/satellitemap.h"

#include <cstdint>
#include <limits>

#include "app/core/logger.h"
#include "app/core/threadpool.h"
#include "game/base/gameconfig.h"
#include "game/map/minimap/clipscope.h"
#include "graphics/drawpool/drawpoolmanager.h"
#include "resources/resourcemanager.h"

#include <algorithm>
#include <cmath>

SatelliteMap g_satelliteMap;

namespace {

constexpr int Lods[] = { 16, 32, 64 };

} // namespace

int SatelliteMap::decodersFor(int cores)
{
    return std::clamp(cores - 2, 1, 2);
}

void SatelliteMap::Layer::clear()
{
    records.clear();
    index.clear();
}

bool SatelliteMap::Layer::hasFloor(int floor) const
{
    // Chunk names only carry floors 0..15; this also keeps floor * 100 in range.
    if (floor < 0 || floor > 15)
        return false;
    for (int lod : Lods) {
        // A floor far outside int's hundredths names no chunk.
        const int64_t key = int64_t{ floor } * 100 + lod;
        if (key >= std::numeric_limits<int>::min() && key <= std::numeric_limits<int>::max() && index.contains(static_cast<int>(key)))
            return true;
    }
    return false;
}

int SatelliteMap::loadDirectory(const std::string& directory)
{
    clear();
    return loadFloors(directory, 0, 15);
}

int SatelliteMap::loadFloors(const std::string& directory, int minFloor, int maxFloor)
{
    if (m_scannedDirectory != directory) {
        m_satellite.clear();
        m_minimap.clear();
        dropWaitingDecodes();
    }
    scanDirectory(directory);
    int added = 0;
    for (const Entry& entry : m_entries) {
        const ChunkKey& key = entry.name.key;
        if (key.floor < minFloor || key.floor > maxFloor)
            continue;
        Layer& layer = layerOf(entry.name.kind);
        if (!layer.records.try_emplace(key, ChunkRecord{ entry.path, nullptr, false, nullptr }).second)
            continue;
        layer.index[key.floor * 100 + key.lod].push_back(key);
        ++added;
    }
    if (added > 0)
        g_logger.debug("SatelliteMap: indexed {} chunks (floors {}-{}) from '{}'", added, minFloor, maxFloor, directory);
    return added;
}

void SatelliteMap::scanDirectory(const std::string& directory)
{
    if (m_scannedDirectory == directory)
        return;
    m_entries.clear();
    m_scannedDirectory = directory;
    for (const std::string& file : g_resources.listDirectoryFiles(directory)) {
        if (const auto name = SatelliteChunk::parseName(file))
            m_entries.push_back({ *name, directory + "/" + file });
    }
    g_logger.debug("SatelliteMap: scanned {} chunk files from '{}'", m_entries.size(), directory);
}

void SatelliteMap::dropWaitingDecodes()
{
    // Their records are gone; decodes already under way just end unread.
    std::lock_guard lock(m_decodes->mutex);
    m_decodes->waiting.clear();
}

void SatelliteMap::clear()
{
    m_satellite.clear();
    m_minimap.clear();
    dropWaitingDecodes();
    m_entries.clear();
    m_scannedDirectory.reset();
}

bool SatelliteMap::hasChunksForFloor(int floor) const
{
    return m_satellite.hasFloor(floor);
}

bool SatelliteMap::hasChunksForView(int floor) const
{
    const int seaFloor = g_gameConfig.getMapSeaFloor();
    if (floor > seaFloor)
        return false;
    // No chunk lies above floor 0: a walk from further up finds nothing more.
    for (int f = std::max(floor, 0); f <= seaFloor; ++f) {
        if (hasChunksForFloor(f))
            return true;
    }
    return false;
}

bool SatelliteMap::hasMinimapChunksForFloor(int floor) const
{
    return m_minimap.hasFloor(floor);
}

std::pair<int, int> SatelliteMap::lodForScale(float scale)
{
    const float tilesPerPixel = 1.0f / scale;
    const int primary = tilesPerPixel <= 0.5f ? 16 : tilesPerPixel <= 1.0f ? 32 : 64;
    return { primary, primary == 16 ? 32 : 64 };
}

const SatelliteMap::ChunkRecord* SatelliteMap::findRecord(SatelliteChunk::Kind kind, const ChunkKey& key) const
{
    const Layer& layer = kind == SatelliteChunk::Kind::Satellite ? m_satellite : m_minimap;
    const auto it = layer.records.find(key);
    return it == layer.records.end() ? nullptr : &it->second;
}

size_t SatelliteMap::getChunkCount(SatelliteChunk::Kind kind) const
{
    return (kind == SatelliteChunk::Kind::Satellite ? m_satellite : m_minimap).records.size();
}

void SatelliteMap::drawSatellite(const Rect& screenRect, const Position& camera, float scale, const Color& color,
                                 float floorSeparatorOpacity)
{
    m_redrawRequested = false;
    m_uploadsLeft = UploadsPerDraw;
    if (!screenRect.isValid() || m_satellite.records.empty())
        return;
    const ClipScope clip(screenRect);
    if (!clip.pool() || !drawBackground(screenRect, camera, scale, color))
        return;
    const int seaFloor = g_gameConfig.getMapSeaFloor();
    if (camera.z > seaFloor)
        return;
    DrawPool& pool = *clip.pool();
    const bool onlyCamera = camera.z < seaFloor && floorSeparatorOpacity <= 0;
    const float opacity = pool.getOpacity();
    for (int floor = onlyCamera ? camera.z : seaFloor; floor >= camera.z; --floor) {
        const bool below = floor > camera.z;
        if (below && floorSeparatorOpacity < 1)
            pool.setOpacity(floorSeparatorOpacity);
        drawFloor(m_satellite, floor, screenRect, camera, scale, "SatelliteMap: failed to load chunk '{}'");
        pool.setOpacity(opacity);
    }
}

void SatelliteMap::drawMinimapChunks(const Rect& screenRect, const Position& camera, float scale, const Color& color)
{
    m_redrawRequested = false;
    m_uploadsLeft = UploadsPerDraw;
    if (!screenRect.isValid() || m_minimap.records.empty())
        return;
    const ClipScope clip(screenRect);
    if (clip.pool() && drawBackground(screenRect, camera, scale, color))
        drawFloor(m_minimap, camera.z, screenRect, camera, scale, "SatelliteMap: failed to load minimap chunk '{}'");
}

bool SatelliteMap::drawBackground(const Rect& screenRect, const Position& camera, float scale, const Color& color)
{
    Color background = camera.z == g_gameConfig.getMapSeaFloor() ? Color(39, 76, 165) : Color::black;
    background.setAlpha(background.aF() * color.aF());
    g_drawPool.addFilledRect(screenRect, background);
    return camera.isValid() && scale > 0 && std::isfinite(scale);
}

void SatelliteMap::drawFloor(Layer& layer, int floor, const Rect& screenRect, const Position& camera, float scale, const char* failure)
{
    const auto [primary, fallback] = lodForScale(scale);
    drawLod(layer, floor, fallback, screenRect, camera, scale, failure);
    if (primary != fallback)
        drawLod(layer, floor, primary, screenRect, camera, scale, failure);
}

void SatelliteMap::drawLod(Layer& layer, int floor, int lod, const Rect& screenRect, const Position& camera, float scale,
                           const char* failure)
{
    const auto keys = layer.index.find(floor * 100 + lod);
    if (keys == layer.index.end())
        return;
    const Point centre = screenRect.center();
    const double size = std::ceil(16.0 * lod * scale);
    if (size > (1 << 30))
        return;
    for (const ChunkKey& key : keys->second) {
        const double left = std::floor((32.0 * key.x - camera.x) * scale + centre.x);
        const double top = std::floor((32.0 * key.y - camera.y) * scale + centre.y);
        // Far off screen a square's corners leave 32 bits.
        if (left + size <= screenRect.x1 || left > screenRect.x2 || top + size <= screenRect.y1 || top > screenRect.y2)
            continue;
        const Rect square(static_cast<int>(left), static_cast<int>(top), static_cast<int>(size), static_cast<int>(size));
        ChunkRecord& record = layer.records[key];
        if (!record.texture && !record.failed)
            advanceLoad(record, failure);
        if (record.texture)
            g_drawPool.addTexturedRect(square, record.texture, Rect(0, 0, SatelliteChunk::Side, SatelliteChunk::Side), Color::white);
    }
}

void SatelliteMap::runDecodes(const std::shared_ptr<DecodeQueue>& queue)
{
    for (;;) {
        std::shared_ptr<PendingChunk> pending;
        std::string path;
        {
            std::lock_guard lock(queue->mutex);
            if (queue->waiting.empty()) {
                --queue->running;
                return;
            }
            pending = std::move(queue->waiting.front().first);
            path = std::move(queue->waiting.front().second);
            queue->waiting.pop_front();
        }
        try {
            pending->image = SatelliteChunk::loadImage(path, &pending->lines);
        } catch (...) {
            pending->image.reset();
        }
        pending->done.store(true, std::memory_order_release);
    }
}

void SatelliteMap::advanceLoad(ChunkRecord& record, const char* failure)
{
    if (!record.pending) {
        record.pending = std::make_shared<PendingChunk>();
        if (g_threadPool) {
            if (m_decoders == 0)
                m_decoders = decodersFor(ThreadPool::usableCores());
            bool start = false;
            {
                std::lock_guard lock(m_decodes->mutex);
                m_decodes->waiting.emplace_back(record.pending, record.path);
                if (m_decodes->running < m_decoders) {
                    ++m_decodes->running;
                    start = true;
                }
            }
            if (start)
                g_threadPool->detach([queue = m_decodes] { runDecodes(queue); });
        } else {
            record.pending->image = SatelliteChunk::loadImage(record.path, &record.pending->lines);
            record.pending->done.store(true, std::memory_order_release);
        }
    }
    if (!record.pending->done.load(std::memory_order_acquire) || (record.pending->image && m_uploadsLeft <= 0)) {
        m_redrawRequested = true;
        return;
    }
    // Logged here, so that a chunk's lines come in order with the failure.
    for (const auto& [level, line] : record.pending->lines)
        g_logger.log(level, line);
    const ImagePtr image = std::move(record.pending->image);
    record.pending.reset();
    if (!image) {
        record.failed = true;
        g_logger.warning(failure, record.path);
        return;
    }
    record.texture = std::make_shared<Texture>(image);
    --m_uploadsLeft;
}
