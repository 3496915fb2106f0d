// Outside bytes as the game configuration "/data/setup.kvml": the game's
// sizes, map, tile, creature and render values and the font descriptors. A
// file that cannot be read logs and keeps the defaults.
#include "fuzzfolder.h"

#include "game/base/gameconfig.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto& folder = fuzzing::Folder::get();
    folder.write("/data/setup.kvml", data, size);
    GameConfig config;
    config.init();
    (void)config.getMapViewPort();
    config.terminate();
    return 0;
}
