#pragma once

#include "app/util/color.h"
#include "app/util/rect.h"
#include "game/map/minimap/satellitechunk.h"
#include "game/base/position.h"

#include <boost/unordered/unordered_flat_map.hpp>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// An index of pre-rendered chunks by floor and level of detail, built from
// file names; a chunk's file is read when it is first drawn and decoded on
// the worker pool, and a few new textures join each draw. Runs on the
// thread that draws the minimap widget and runs scripts.
class SatelliteMap
{
public:
    // A chunk decoding on the worker pool; image and lines are set before done.
    struct PendingChunk
    {
        std::atomic<bool> done{ false };
        ImagePtr image;
        SatelliteChunk::Lines lines;
    };
    struct ChunkRecord
    {
        std::string path;
        TexturePtr texture;
        bool failed{ false };
        std::shared_ptr<PendingChunk> pending;
    };

    // New textures handed to the draw pool per draw: each is a 1 MiB upload.
    static constexpr int UploadsPerDraw = 2;
    // Decode tasks running at once for the cores this process may use: the
    // drawing thread and the processing loop keep a core each, or a decode
    // woken beside them takes the frame's core for a whole time slice.
    static int decodersFor(int cores);

    int loadDirectory(const std::string& directory);
    int loadFloors(const std::string& directory, int minFloor, int maxFloor);
    void clear();

    bool hasChunksForFloor(int floor) const;
    bool hasChunksForView(int floor) const;
    bool hasMinimapChunksForFloor(int floor) const;

    void drawSatellite(const Rect& screenRect, const Position& camera, float scale, const Color& color, float floorSeparatorOpacity);
    void drawMinimapChunks(const Rect& screenRect, const Position& camera, float scale, const Color& color);

    // The primary level of detail for pixels per tile, and the one drawn under it.
    static std::pair<int, int> lodForScale(float scale);

    // The last draw left chunks decoding or waiting for their upload.
    bool isRedrawRequested() const { return m_redrawRequested; }

    const ChunkRecord* findRecord(SatelliteChunk::Kind kind, const ChunkKey& key) const;
    size_t getChunkCount(SatelliteChunk::Kind kind) const;

private:
    struct Layer
    {
        boost::unordered_flat_map<ChunkKey, ChunkRecord, ChunkKeyHash> records;
        // floor × 100 + lod → keys in indexing order
        boost::unordered_flat_map<int, std::vector<ChunkKey>> index;

        void clear();
        bool hasFloor(int floor) const;
    };
    struct Entry
    {
        SatelliteChunk::Name name;
        std::string path;
    };

    void scanDirectory(const std::string& directory);
    // Fills the rect by the camera's floor; false when no chunk can be placed.
    bool drawBackground(const Rect& screenRect, const Position& camera, float scale, const Color& color);
    Layer& layerOf(SatelliteChunk::Kind kind) { return kind == SatelliteChunk::Kind::Satellite ? m_satellite : m_minimap; }
    void drawFloor(Layer& layer, int floor, const Rect& screenRect, const Position& camera, float scale, const char* failure);
    void drawLod(Layer& layer, int floor, int lod, const Rect& screenRect, const Position& camera, float scale, const char* failure);

    // Starts the decode, or takes its result within the draw's budget.
    void advanceLoad(ChunkRecord& record, const char* failure);

    Layer m_satellite;
    Layer m_minimap;
    std::optional<std::string> m_scannedDirectory;
    std::vector<Entry> m_entries;
    // Chunks waiting for a decode, and the pool tasks that work through it:
    // a task takes the next chunk itself, so only a draw that finds fewer
    // than m_decoders tasks running wakes a worker.
    struct DecodeQueue
    {
        std::mutex mutex;
        std::deque<std::pair<std::shared_ptr<PendingChunk>, std::string>> waiting;
        int running{ 0 };
    };
    static void runDecodes(const std::shared_ptr<DecodeQueue>& queue);
    void dropWaitingDecodes();
    std::shared_ptr<DecodeQueue> m_decodes{ std::make_shared<DecodeQueue>() };
    int m_decoders{ 0 };
    int m_uploadsLeft{ 0 };
    bool m_redrawRequested{ false };
};

extern SatelliteMap g_satelliteMap;
