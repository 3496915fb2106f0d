// Reads arbitrary bytes as a chunk file's name, as a whole ".bmp.lzma" chunk
// and as the BMP inside one. Nothing may crash or allocate past the caps.
#include "app/core/logger.h"
#include "game/map/minimap/satellitechunk.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        g_logger.setLevel(Fw::LogFatal);
        return true;
    }();
    (void)quiet;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    SatelliteChunk::parseName(bytes.substr(0, 64));

    const std::vector<uint8_t> bmp = SatelliteChunk::decompress(bytes);
    if (bmp.size() > SatelliteChunk::OutputLimit)
        std::abort();
    if (const ImagePtr image = SatelliteChunk::decodeBmp(bmp); image && (image->getWidth() > 4096 || image->getHeight() > 4096))
        std::abort();
    SatelliteChunk::decodeBmp(std::vector<uint8_t>(data, data + size));
    return 0;
}
