// Reads arbitrary bytes as one thing-file record in a layout picked by the
// first two bytes. Only engine exceptions may leave the reader.
#include "app/core/logger.h"
#include "game/things/types/thingtype.h"
#include "net/gamefeature.h"
#include "net/gamehook.h"
#include "resources/filestream.h"
#include "resources/resourcemanager.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>

namespace {

const std::string& mountScratch()
{
    static const std::string folder = [] {
        g_logger.setLevel(Fw::LogFatal);
        g_resources.init(nullptr);
        std::string pattern = "/tmp/qen-fuzz-dat-XXXXXX";
        if (!mkdtemp(pattern.data()))
            std::abort();
        g_resources.addSearchPath(pattern, true);
        return pattern;
    }();
    return folder;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const std::string& folder = mountScratch();
    static constexpr std::array<uint16_t, 8> Versions{ 710, 750, 760, 772, 800, 860, 1010, 1100 };
    g_gameHook.setClientVersion(Versions[data[0] & 7]);
    g_gameHook.setFeature(Kvc::GameSpritesU32, data[0] & 0x08);
    g_gameHook.setFeature(Kvc::GameEnhancedAnimations, data[0] & 0x10);
    g_gameHook.setFeature(Kvc::GameIdleAnimations, data[0] & 0x20);
    g_gameHook.setFeature(Kvc::GameNegativeOffset, data[0] & 0x40);
    const auto category = static_cast<ThingCategory>(data[1] % ThingLastCategory);

    std::ofstream(folder + "/record.bin", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data + 2), static_cast<std::streamsize>(size - 2));
    try {
        FileStreamPtr stream = g_resources.openFile("/record.bin");
        stream->cache();
        ThingType type;
        type.unserialize(100, category, *stream);
        if (type.getSprites().size() > 4096)
            std::abort();
    } catch (const std::exception&) {
    }
    return 0;
}
