#pragma once

#include "app/const.h"
#include "graphics/textures/image.h"
#include "graphics/textures/texture.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A level of detail, chunk coordinates in units of 32 tiles, and a floor.
struct ChunkKey
{
    int32_t lod{ 0 };
    int32_t x{ 0 };
    int32_t y{ 0 };
    int32_t floor{ 0 };

    bool operator==(const ChunkKey&) const = default;
};

struct ChunkKeyHash
{
    size_t operator()(const ChunkKey& key) const;
};

// The reading of one ".bmp.lzma" chunk file: its name, its LZMA stream
// behind a 32-byte header, and the BMP inside. Failures give nothing, with
// the warnings the satellite map logs.
class SatelliteChunk
{
public:
    enum class Kind
    {
        Satellite,
        Minimap
    };
    struct Name
    {
        Kind kind;
        ChunkKey key;
    };

    static constexpr int Side = 512;
    static constexpr uint64_t DecoderMemoryLimit = 64ull << 20;
    static constexpr size_t OutputLimit = (64u << 20) + 2048;

    static std::optional<Name> parseName(std::string_view fileName);
    static std::vector<uint8_t> decompress(std::string_view content);
    static ImagePtr decodeBmp(const std::vector<uint8_t>& bytes);
    static TexturePtr loadTexture(const std::string& path);
    // The lines a load would log, with their levels, kept for later.
    using Lines = std::vector<std::pair<Fw::LogLevel, std::string>>;
    // Reads, decompresses and decodes a chunk file; any thread. With held,
    // the lines it would log are kept there instead.
    static ImagePtr loadImage(const std::string& path, Lines* held = nullptr);
};
