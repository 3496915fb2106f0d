// Outside bytes as a picture painted into the minimap by Minimap::loadImage:
// the first byte picks the floor, the colour factor and how far the corner
// lies outside the map; the rest is the file, read as any image is.
#include "fuzzfolder.h"

#include "game/map/minimap/minimap.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const auto& folder = fuzzing::Folder::get();
    static const bool initialised = [] {
        g_minimap.init();
        return true;
    }();
    (void)initialised;
    const uint8_t pick = data[0];
    folder.write("/minimap.png", data + 1, size - 1);
    static constexpr float Factors[] = { 1.0f, 0.0f, 2.5f, -1.0f };
    const int corner = (pick & 0x10) ? 65530 : 100;
    const Position topLeft(static_cast<uint16_t>(corner), static_cast<uint16_t>(corner), static_cast<uint8_t>(pick & 0x0F) + ((pick & 0x20) ? 240 : 0));
    g_minimap.clean();
    (void)g_minimap.loadImage("/minimap.png", topLeft, Factors[(pick >> 6) & 3]);
    return 0;
}
