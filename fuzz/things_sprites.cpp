// Arbitrary bytes as an SPR file (every sprite of it read) and as a sprite
// sheet file (decoded and cut). Errors must end as log lines.
#include "app/core/logger.h"
#include "game/things/sprites/spriteappearances.h"
#include "game/things/sprites/spritemanager.h"
#include "graphics/textures/image.h"
#include "net/gamefeature.h"
#include "net/gamehook.h"
#include "resources/resourcemanager.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

const std::string& mountScratch()
{
    static const std::string folder = [] {
        g_logger.setLevel(Fw::LogFatal);
        g_resources.init(nullptr);
        std::string pattern = "/tmp/qen-fuzz-sprites-XXXXXX";
        if (!mkdtemp(pattern.data()))
            std::abort();
        g_resources.addSearchPath(pattern, true);
        g_spriteAppearances.init();
        return pattern;
    }();
    return folder;
}

void write(const std::string& path, const uint8_t* data, size_t size)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const std::string& folder = mountScratch();
    const uint8_t flags = data[0];
    ++data;
    --size;

    if (flags & 0x80) {
        write(folder + "/sheet.lzma", data, size);
        g_spriteAppearances.unload();
        g_spriteAppearances.addSpriteSheet(std::make_shared<SpriteSheet>(1, 144, flags & 0x3F, "sheet.lzma"));
        g_spriteAppearances.setPath("/");
        bool loading = false;
        for (int id : { 1, 2, 144 })
            g_spriteAppearances.getSpriteImage(id, loading);
        return 0;
    }

    g_gameHook.setFeature(Kvc::GameSpritesU32, flags & 0x01);
    g_gameHook.setFeature(Kvc::GameSpritesAlphaChannel, flags & 0x02);
    g_gameHook.setSpriteSize(flags & 0x04 ? 64 : 32);
    write(folder + "/sprites.spr", data, size);
    if (!g_sprites.loadSpr("/sprites"))
        return 0;
    const int count = std::min(g_sprites.getSpritesCount(), 64);
    bool loading = false;
    for (int id = 0; id <= count + 1; ++id) {
        if (const ImagePtr image = g_sprites.getSpriteImage(static_cast<uint32_t>(id), loading)) {
            const int side = g_gameHook.getSpriteSize();
            if (image->getSize() != Size(side, side))
                std::abort();
        }
    }
    g_sprites.unload();
    return 0;
}
