#pragma once

// Item types 100 to 1,099 over eight solid sprites, loaded through a file
// system over a temporary folder that is also the write directory; made once
// per benchmark process and removed at exit.
#include "game/kit/datwriter.h"
#include "game/kit/spritewriter.h"

#include "game/things/sprites/spritemanager.h"
#include "game/things/types/thingtypemanager.h"
#include "net/gamehook.h"
#include "resources/resourcemanager.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace imagerybench {

constexpr int FirstItem = 100;
constexpr int LastItem = 1099;

inline void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline const std::string& assetsFolder()
{
    static const std::string path = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "qen-imagery-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        g_resources.init(nullptr);
        g_resources.addSearchPath(pattern, true);
        g_resources.setWriteDir(pattern);
        std::atexit([] { std::filesystem::remove_all(path); });

        g_gameHook.setClientVersion(772);
        std::vector<qentest::DatRecord> records;
        for (int id = FirstItem; id <= LastItem; ++id)
            records.push_back(qentest::plainDatRecord(static_cast<uint32_t>(1 + id % 8)));
        for (int i = 0; i < 3; ++i)
            records.push_back(qentest::plainDatRecord(1));
        writeFile(std::filesystem::path(pattern) / "things.dat", qentest::datFile(1, { LastItem, 1, 1, 1 }, records));
        std::vector<std::optional<std::string>> sprites;
        for (uint8_t s = 0; s < 8; ++s)
            sprites.push_back(qentest::SprPixels()
                                  .solid(0, 1024, { static_cast<uint8_t>(30 * s), static_cast<uint8_t>(200 - 20 * s), 90, 255 })
                                  .bytes());
        writeFile(std::filesystem::path(pattern) / "sprites.spr", qentest::sprFile(1, sprites));
        g_things.init();
        if (!g_things.loadDat("/things") || !g_sprites.loadSpr("/sprites"))
            throw std::runtime_error("benchmark assets did not load");
        return pattern;
    }();
    return path;
}

}
