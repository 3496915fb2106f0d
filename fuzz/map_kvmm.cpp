// Reads arbitrary bytes as a player's and as a base ".kvmm" file, then saves
// what was read. Loading may fail; it must not crash or leave a torn block.
#include "fuzzfolder.h"

#include "game/map/minimap/minimap.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzzing::Folder& folder = fuzzing::Folder::get();
    static const bool initialised = [] {
        g_minimap.init();
        return true;
    }();
    (void)initialised;
    folder.write("/input.kvmm", data, size);
    g_minimap.clean();
    g_minimap.loadKvmm("/input.kvmm");
    g_minimap.loadBaseKvmm("/input.kvmm");
    g_minimap.saveKvmm("/output.kvmm");
    return 0;
}
