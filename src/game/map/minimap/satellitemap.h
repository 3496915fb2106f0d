#pragma once

#include "app/util/color.h"
#include "app/util/rect.h"
#include "game/map/minimap/satellitechunk.h"
#include "game/base/position.h"

#include <boost/unordered/unordered_flat_map.hpp>

#include <optional>
#include <string>
#include <utility>
#include <vector>

// An index of pre-rendered chunks by floor and level of detail, built from
// file names; a chunk's image is read when it is first drawn. Runs on the
// thread that draws the minimap widget and runs scripts.
class SatelliteMap
{
public:
    struct ChunkRecord
    {
        std::string path;
        TexturePtr texture;
        bool failed{ false };
    };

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

    Layer m_satellite;
    Layer m_minimap;
    std::optional<std::string> m_scannedDirectory;
    std::vector<Entry> m_entries;
};

extern SatelliteMap g_satelliteMap;
