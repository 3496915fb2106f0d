// Outside bytes as "config.ini", read at start-up into the public
// configuration; the atlas cap never falls below its floor.
#include "fuzzfolder.h"
#include "resources/config/configmanager.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto& folder = fuzzing::Folder::get();
    folder.write("config.ini", data, size);
    ConfigManager configs;
    configs.loadPublicConfig("config.ini");
    if (configs.getPublicConfig().maxAtlasSize < 2048)
        __builtin_trap();
    return 0;
}
