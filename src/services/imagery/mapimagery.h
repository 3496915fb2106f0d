#pragma once

#include "app/util/color.h"
#include "app/util/rect.h"
#include "game/base/position.h"
#include "services/imagery/pack.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class Image;
class Texture;

namespace qen::mapimg {
class BlockCache;
class ScaledSpriteCache;
class ThingSource;
}

// Pre-painted minimap pictures of the floors whose packs are loaded: painted
// on the worker pool, made into textures on the main thread, evicted by age.
class MapImagery
{
public:
    static constexpr int FloorCount = 16;
    static constexpr size_t MaxResident = 160;
    static constexpr int MaxJobs = 3;

    // The sources the painter reads item types and sprite pixels through.
    class Things;
    class Sprites;

    // One loaded floor; shared so a running job keeps the floor it paints.
    struct Floor
    {
        explicit Floor(qen::mapimg::PackPtr pack);
        ~Floor();
        bool intersects(int x, int y, int side) const;

        qen::mapimg::PackPtr pack;
        std::unique_ptr<qen::mapimg::BlockCache> blockCache;
        int minBx{ 0 };
        int maxBx{ -1 };
        int minBy{ 0 };
        int maxBy{ -1 };
    };
    using FloorPtr = std::shared_ptr<const Floor>;

    MapImagery();
    ~MapImagery();
    MapImagery(const MapImagery&) = delete;
    MapImagery& operator=(const MapImagery&) = delete;

    bool isEnabled() const { return m_enabled.load(std::memory_order_relaxed); }
    void setEnabled(bool enabled);
    // False outside 0..15 without locking; otherwise whether the slot holds a floor.
    bool hasFloor(int floor) const;
    FloorPtr getFloor(int floor) const;
    // The pack's bytes as floor z; the floor stays as it was on failure.
    bool loadFloor(int z, const std::string& bytes, std::string& error);
    // Waits for running jobs and source rebuilds, then drops floors,
    // pictures and sources.
    void clear();
    void terminate() { clear(); }

    // One minimap draw that took the given microseconds.
    void recordDraw(int micros);
    std::map<std::string, int> stats();
    void resetStats();
    // Failed cases of the self-test of the minimap geometry the imagery is
    // drawn with: the same seeded cases on every run, 0 for none.
    int geometryCheck(int cases);

    // The pictures of the visible part of the camera's floor over the classic
    // minimap, asking for the missing ones nearest first; the classic minimap
    // alone without a floor, a level or the sources. target: the scale a zoom
    // is heading to, 0 or less when none.
    void drawMinimap(const Rect& rect, const Position& camera, float scale, const Color& color, float target);

    // A job's result, on the main thread; dropped when floors or pictures
    // were dropped since the job started.
    void finishJob(uint64_t key, uint64_t generation, std::shared_ptr<Image> image, int micros);

private:
    struct DrawItem
    {
        Rect dest;
        std::shared_ptr<Texture> texture;
        Rect src;
    };
    struct Resident
    {
        std::shared_ptr<Texture> texture;
        uint64_t lastUsed{ 0 };
        bool uploaded{ false };
    };

    // Lets a test hold the mutex from another thread, or drive the queue.
    friend struct MapImageryLockHolder;
    friend struct MapImageryTestAccess;

    static constexpr size_t MaxDrawSamples = 600;

    // The following run with the mutex held.
    bool ensureThings();
    void pumpLocked();
    void launchLocked(uint64_t key);
    void evictResidentLocked();
    // The items of the pictures of one view, substitutes included; fills the queue.
    void collectLocked(const Floor& floor, int z, int level, const Rect& rect, const Position& camera, float scale,
                       int xLo, int xHi, int yLo, int yHi, std::vector<DrawItem>& items);
    void substituteLocked(int z, int level, int px, int py, const Rect& dest, const Rect& rect, const Position& camera,
                          float scale, std::vector<DrawItem>& items);
    void prefetchLocked(int z, int level, int xLo, int xHi, int yLo, int yHi);

    void rebuildThingsTask();
    void rebuildThings();
    void runJob(uint64_t key, uint64_t generation, const FloorPtr& floor, qen::mapimg::ThingSource* things,
                qen::mapimg::ScaledSpriteCache* sprites);
    // Lowers inflight and wakes the waiters however a job or rebuild ends.
    void endInflight();

    mutable std::mutex m_mutex;
    std::condition_variable m_idle;
    std::array<FloorPtr, FloorCount> m_floors;
    std::unordered_map<uint64_t, Resident> m_resident;
    std::unordered_set<uint64_t> m_inFlight;
    std::deque<uint64_t> m_queue;
    std::unique_ptr<Things> m_things;
    std::unique_ptr<Sprites> m_sprites;
    std::unique_ptr<qen::mapimg::ScaledSpriteCache> m_scaledSprites;
    std::atomic<bool> m_enabled{ true };
    bool m_thingsUnavailable{ false };
    bool m_rebuildPending{ false };
    uint64_t m_generation{ 1 };
    uint64_t m_frame{ 1 };
    int m_uploadsThisFrame{ 0 };
    int m_inflight{ 0 };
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

namespace qen::imgcache {

// The calling thread's CPU time (kernel and user) in microseconds.
int64_t threadCpuMicros();

}
