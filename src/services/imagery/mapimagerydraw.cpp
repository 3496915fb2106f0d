#include "services/imagery/mapimagery.h"

#include "game/map/minimap/minimap.h"
#include "graphics/drawpool/drawpool.h"
#include "graphics/drawpool/drawpoolmanager.h"
#include "graphics/textures/texture.h"
#include "services/imagery/levels.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr int PrefetchBudget = 12;
constexpr int MaxTile = 65535;
const Rect WholePicture(0, 0, qen::mapimg::PictureSide, qen::mapimg::PictureSide);

// From the top-left point of the picture's first tile to the one of the next
// picture's, less a pixel, so neighbours meet without gap or overlap.
Rect blockScreenRect(int px, int py, int side, const Rect& rect, const Position& camera, float scale)
{
    const Point from = Minimap::getTileTopLeft(px * side, py * side, rect, camera, scale);
    const Point to = Minimap::getTileTopLeft((px + 1) * side, (py + 1) * side, rect, camera, scale);
    return Rect(from, Point(to.x - 1, to.y - 1));
}

}

void MapImagery::drawMinimap(const Rect& rect, const Position& camera, float scale, const Color& color, float target)
{
    if (rect.left() > rect.right() || rect.top() > rect.bottom())
        return;
    const int64_t start = qen::imgcache::threadCpuMicros();
    const auto classic = [&] {
        g_minimap.draw(rect, camera, scale, color);
        recordDraw(static_cast<int>(qen::imgcache::threadCpuMicros() - start));
    };

    const int z = camera.z;
    const FloorPtr floor = z <= 15 ? getFloor(z) : nullptr;
    if (!floor || !camera.isValid() || !(scale > 0))
        return classic();
    const int level = qen::mapimg::levelForScale(target > 0 ? target : scale);
    if (level < 0)
        return classic();
    bool sourcesReady = false;
    {
        const std::lock_guard lock(m_mutex);
        sourcesReady = m_things && m_scaledSprites;
        if (!sourcesReady)
            ensureThings();
    }
    // The classic draw records itself, which takes the lock again.
    if (!sourcesReady)
        return classic();

    const Point origin = Minimap::getTileTopLeft(0, 0, rect, camera, scale);
    const int xLo = std::max(0, static_cast<int>(std::floor(static_cast<float>(rect.left() - origin.x) / scale)));
    const int xHi = std::min(MaxTile, static_cast<int>(std::ceil(static_cast<float>(rect.right() + 1 - origin.x) / scale)));
    const int yLo = std::max(0, static_cast<int>(std::floor(static_cast<float>(rect.top() - origin.y) / scale)));
    const int yHi = std::min(MaxTile, static_cast<int>(std::ceil(static_cast<float>(rect.bottom() + 1 - origin.y) / scale)));

    // The items keep their textures alive past a concurrent eviction; the
    // list is kept per thread so a steady draw allocates nothing.
    static thread_local std::vector<DrawItem> items;
    items.clear();
    {
        const std::lock_guard lock(m_mutex);
        ++m_frame;
        m_uploadsThisFrame = 0;
        m_queue.clear();
        collectLocked(*floor, z, level, rect, camera, scale, xLo, xHi, yLo, yHi, items);
        if (m_queue.empty() && m_inflight == 0)
            prefetchLocked(z, level, xLo, xHi, yLo, yHi);
        pumpLocked();
    }

    DrawPool* pool = g_drawPool.getCurrentPool();
    const Rect previousClip = pool ? pool->currentState().clipRect : Rect();
    if (pool)
        pool->setClipRect(rect, false);
    g_minimap.draw(rect, camera, scale, color);
    for (const DrawItem& item : items)
        g_drawPool.addTexturedRect(item.dest, item.texture, item.src, color);
    if (pool)
        pool->setClipRect(previousClip, false);
    recordDraw(static_cast<int>(qen::imgcache::threadCpuMicros() - start));
    items.clear();
}

void MapImagery::collectLocked(const Floor& floor, int z, int level, const Rect& rect, const Position& camera, float scale,
                               int xLo, int xHi, int yLo, int yHi, std::vector<DrawItem>& items)
{
    const int side = qen::mapimg::levelParams(level).tilesPerSide;
    const int cameraPx = static_cast<int>(camera.x) / side;
    const int cameraPy = static_cast<int>(camera.y) / side;
    static thread_local std::vector<std::pair<int64_t, uint64_t>> candidates;
    candidates.clear();
    for (int py = yLo / side; py <= yHi / side; ++py) {
        for (int px = xLo / side; px <= xHi / side; ++px) {
            if (!floor.intersects(px * side, py * side, side))
                continue;
            const Rect dest = blockScreenRect(px, py, side, rect, camera, scale);
            const uint64_t key = qen::mapimg::pictureKey(z, level, px, py);
            bool drawn = false;
            if (const auto found = m_resident.find(key); found != m_resident.end()) {
                Resident& resident = found->second;
                resident.lastUsed = m_frame;
                if (resident.texture && (resident.uploaded || m_uploadsThisFrame == 0)) {
                    if (!resident.uploaded) {
                        resident.uploaded = true;
                        m_uploadsThisFrame = 1;
                    }
                    items.push_back({ dest, resident.texture, WholePicture });
                    drawn = true;
                }
            } else if (!m_inFlight.contains(key)) {
                const int64_t dx = px - cameraPx;
                const int64_t dy = py - cameraPy;
                candidates.emplace_back(dx * dx + dy * dy, key);
            }
            if (!drawn)
                substituteLocked(z, level, px, py, dest, rect, camera, scale, items);
        }
    }
    std::sort(candidates.begin(), candidates.end());
    for (const auto& candidate : candidates)
        m_queue.push_back(candidate.second);
}

void MapImagery::substituteLocked(int z, int level, int px, int py, const Rect& dest, const Rect& rect,
                                  const Position& camera, float scale, std::vector<DrawItem>& items)
{
    const auto ready = [this](uint64_t key) -> Resident* {
        const auto found = m_resident.find(key);
        if (found == m_resident.end() || !found->second.texture || !found->second.uploaded)
            return nullptr;
        return &found->second;
    };
    const int side = qen::mapimg::levelParams(level).tilesPerSide;
    for (int k = level + 1; k < qen::mapimg::LevelCount; ++k) {
        const int coarse = qen::mapimg::levelParams(k).tilesPerSide;
        Resident* resident = ready(qen::mapimg::pictureKey(z, k, px * side / coarse, py * side / coarse));
        if (!resident)
            continue;
        resident->lastUsed = m_frame;
        const int size = side * qen::mapimg::PictureSide / coarse;
        const Rect src((px * side % coarse) * qen::mapimg::PictureSide / coarse,
                       (py * side % coarse) * qen::mapimg::PictureSide / coarse, size, size);
        items.push_back({ dest, resident->texture, src });
        return;
    }
    if (level == 0)
        return;
    const int n = side / qen::mapimg::levelParams(level - 1).tilesPerSide;
    const int fine = side / n;
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            const int fx = px * n + i;
            const int fy = py * n + j;
            Resident* resident = ready(qen::mapimg::pictureKey(z, level - 1, fx, fy));
            if (!resident)
                continue;
            resident->lastUsed = m_frame;
            items.push_back({ blockScreenRect(fx, fy, fine, rect, camera, scale), resident->texture, WholePicture });
        }
    }
}

void MapImagery::prefetchLocked(int z, int level, int xLo, int xHi, int yLo, int yHi)
{
    const int side = qen::mapimg::levelParams(level).tilesPerSide;
    int budget = PrefetchBudget;
    for (const int other : { z - 1, z + 1 }) {
        if (other < 0 || other >= FloorCount || !m_floors[static_cast<size_t>(other)])
            continue;
        const Floor& floor = *m_floors[static_cast<size_t>(other)];
        for (int py = yLo / side; py <= yHi / side && budget > 0; ++py) {
            for (int px = xLo / side; px <= xHi / side && budget > 0; ++px) {
                if (!floor.intersects(px * side, py * side, side))
                    continue;
                const uint64_t key = qen::mapimg::pictureKey(other, level, px, py);
                if (const auto found = m_resident.find(key); found != m_resident.end()) {
                    found->second.lastUsed = m_frame;
                } else if (!m_inFlight.contains(key)) {
                    m_queue.push_back(key);
                    --budget;
                }
            }
        }
    }
}
