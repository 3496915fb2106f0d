#include "game/map/minimap/mapimagery.h"

#include <algorithm>

MapImagery g_mapImagery;

// Nothing fills a slot yet; a loaded floor will hold its pack here.
struct MapImagery::Floor
{
};

void MapImagery::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
}

bool MapImagery::hasFloor(int floor) const
{
    if (floor < 0 || floor >= FloorCount)
        return false;
    const std::lock_guard lock(m_mutex);
    return m_floors[static_cast<size_t>(floor)] != nullptr;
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
    return {
        { "resident", 0 },
        { "bytes", 0 },
        { "queued", 0 },
        { "inflight", 0 },
        { "uploadsThisFrame", 0 },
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
