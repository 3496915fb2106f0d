// Makes the sample's client-772 thing and sprite files and its sounds from
// the readable description and drawings of sample/assets:
//   quennith-sampleassets ASSETS OUTPUT
// writes OUTPUT/things/772/sample.dat, OUTPUT/things/772/sample.spr and
// OUTPUT/sounds/*.ogg. Each file is written aside and renamed into place,
// so a reader never meets half of one.

#include "datfilewriter.h"
#include "oggencoder.h"
#include "soundsynth.h"
#include "sprfilewriter.h"
#include "thingdescription.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr uint32_t DatSignature = 0x5145D772;
constexpr uint32_t SprSignature = 0x5145E772;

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

}

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s ASSETS OUTPUT\n", argv[0]);
        return 2;
    }
    const fs::path assets = argv[1];
    const fs::path output = argv[2];
    try {
        // Everything is made before anything is written: a fault leaves
        // the files of the last good run.
        const sampleassets::ThingDescription description = sampleassets::ThingDescription::read(assets / "things.txt");
        sampleassets::SprFileWriter sprites;
        sampleassets::DatFileWriter dat(assets, sprites);
        const std::string datBytes = dat.file(description, DatSignature);
        const std::string sprBytes = sprites.file(SprSignature);
        const auto sounds = sampleassets::SoundSynth::read(assets / "sounds.txt");
        std::vector<std::string> encoded;
        for (const auto& sound : sounds)
            encoded.push_back(sampleassets::OggEncoder::encode(sound.samples));

        writeFile(output / "things" / "772" / "sample.spr", sprBytes);
        writeFile(output / "things" / "772" / "sample.dat", datBytes);
        for (size_t i = 0; i < sounds.size(); ++i)
            writeFile(output / "sounds" / sounds[i].file, encoded[i]);

        std::printf("%zu items, %zu outfits, %zu effects, %zu missiles, %zu sprites, %zu sounds in %s\n", description.items.size(),
                    description.outfits.size(), description.effects.size(), description.missiles.size(), sprites.count(), sounds.size(),
                    output.c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quennith-sampleassets: %s\n", error.what());
        return 1;
    }
    return 0;
}
