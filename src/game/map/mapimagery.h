#pragma once

#include "app/util/color.h"
#include "app/util/rect.h"
#include "game/position.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Pre-rendered map imagery. Until packs can be loaded no floor slot is ever
// filled, so hasFloor is false and the minimap widget draws its blocks.
class MapImagery
{
public:
    static constexpr int FloorCount = 16;
    // The sources the painter reads item types and sprite pixels through
    // (services/imagery).
    class Things;
    class Sprites;

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    // False outside 0..15 without locking; otherwise whether the slot holds a floor.
    bool hasFloor(int floor) const;
    void draw(const Rect& /*screenRect*/, const Position& /*camera*/, float /*displayScale*/, const Color& /*color*/,
              float /*zoomScale*/)
    {
    }
    // One minimap draw that took the given microseconds.
    void recordDraw(int micros);
    std::map<std::string, int> stats();
    void resetStats();
    void clear() {}
    // Failed cases of the self-test of the minimap geometry the imagery is
    // drawn with: the same seeded cases on every run, 0 for none.
    int geometryCheck(int cases);

private:
    struct Floor;
    // Lets a test hold the mutex from another thread.
    friend struct MapImageryLockHolder;

    static constexpr size_t MaxDrawSamples = 600;

    mutable std::mutex m_mutex;
    std::array<std::shared_ptr<Floor>, FloorCount> m_floors;
    bool m_enabled = true;
    std::vector<int> m_drawSamples;
    int m_drawCalls = 0;
    int m_jobs = 0;
    int m_drawUsLast = 0;
    int m_drawUsMax = 0;
    int m_jobUsLast = 0;
    int m_jobUsMax = 0;
    double m_drawUsAvg = 0;
    double m_jobUsAvg = 0;
};

extern MapImagery g_mapImagery;
