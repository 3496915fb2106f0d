// Writes the map-imagery packs of the sample's island beside the sample's
// generated thing types, so the sample's minimap shows imagery offline:
//   quennith-islandpacks ASSETS
// reads ASSETS/things/772/sample.dat and writes ASSETS/mapimg/<z>.<digits>.bin,
// one pack per floor that has tiles, and ASSETS/mapimg/index.txt:
//   map <sha256>
//   dat <sha256>
//   floor <z> <file> <sha256> <size>
// Each file is written aside and renamed into place.

#include "game/server/peer/gameworld.h"
#include "services/packwriter.h"

#include "app/core/crypt.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The island lies well inside this square.
constexpr int Low = 64;
constexpr int High = 191;

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error(path.string() + ": cannot be read");
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void writeFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    const fs::path aside = path.string() + ".part";
    {
        std::ofstream out(aside, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush())
            throw std::runtime_error(aside.string() + ": cannot be written");
    }
    fs::rename(aside, path);
}

void putDigest(std::string& pack, size_t at, const std::string& hex)
{
    for (size_t i = 0; i < 32; ++i)
        pack[at + i] = static_cast<char>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
}

using Blocks = std::map<std::pair<int, int>, std::map<int, std::vector<uint16_t>>>;

}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s ASSETS\n", argv[0]);
        return 2;
    }
    const fs::path assets = argv[1];
    try {
        const std::string datSha = Crypt::sha256(readFile(assets / "things" / "772" / "sample.dat"));
        const loopback::GameWorld world = loopback::GameWorld::makeSample();

        // Every floor's stacks by block, and the whole map's stacks as text for its digest.
        std::map<int, Blocks> floors;
        std::string mapText;
        for (int z = 0; z < 16; ++z) {
            for (int y = Low; y <= High; ++y) {
                for (int x = Low; x <= High; ++x) {
                    const loopback::GameWorld::Tile* tile =
                        world.tile({ static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint8_t>(z) });
                    if (!tile || tile->items.empty())
                        continue;
                    std::vector<uint16_t>& stack = floors[z][{ x / 64, y / 64 }][(y % 64) * 64 + x % 64];
                    mapText += std::to_string(z) + " " + std::to_string(x) + " " + std::to_string(y);
                    for (const loopback::GameWorld::Item& item : tile->items) {
                        stack.push_back(item.id);
                        mapText += " " + std::to_string(item.id);
                    }
                    mapText += "\n";
                }
            }
        }
        const std::string mapSha = Crypt::sha256(mapText);

        std::string index = "map " + mapSha + "\ndat " + datSha + "\n";
        std::vector<std::pair<fs::path, std::string>> files;
        for (const auto& [z, blocks] : floors) {
            std::vector<qentest::PackBlock> packBlocks;
            for (const auto& [at, tiles] : blocks)
                packBlocks.push_back(qentest::packBlock(static_cast<uint16_t>(at.first), static_cast<uint16_t>(at.second),
                                                        qentest::blockRecord(tiles)));
            qentest::PackHeader header;
            header.floor = static_cast<uint8_t>(z);
            std::string pack = qentest::packFile(packBlocks, header);
            putDigest(pack, 12, mapSha);
            putDigest(pack, 44, datSha);
            const std::string sha = Crypt::sha256(pack);
            const std::string file = std::to_string(z) + "." + sha.substr(0, 16) + ".bin";
            index += "floor " + std::to_string(z) + " " + file + " " + sha + " " + std::to_string(pack.size()) + "\n";
            files.emplace_back(assets / "mapimg" / file, std::move(pack));
        }

        // Packs of an earlier island go; the index comes last.
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(assets / "mapimg", ignored))
            if (entry.path().extension() == ".bin")
                fs::remove(entry.path(), ignored);
        for (const auto& [path, bytes] : files)
            writeFile(path, bytes);
        writeFile(assets / "mapimg" / "index.txt", index);
        std::printf("%zu island packs in %s\n", files.size(), (assets / "mapimg").c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quennith-islandpacks: %s\n", error.what());
        return 1;
    }
    return 0;
}
