// Arbitrary bytes as a soundbank, or as the catalogue that names one: every
// failure must end as a log line, with the tables left usable.
#include "fuzzfolder.h"
#include "sound/manager/soundcatalogue.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const auto& folder = fuzzing::Folder::get();
    const bool asCatalogue = data[0] & 1;
    ++data;
    --size;
    SoundCatalogue catalogue;
    if (asCatalogue) {
        folder.write("/snd/catalog-sound.json", data, size);
        folder.write("/snd/bank.dat", "");
        catalogue.loadClientFiles("/snd/");
    } else {
        folder.write("/snd/bank.dat", data, size);
        catalogue.loadSoundbank("/snd/", "bank.dat");
    }
    // The tables answer whatever was loaded.
    for (const auto& [id, stream] : catalogue.getObjectStreams()) {
        if (stream.maxDistance == 0)
            std::abort();
        SoundCatalogue::getObjectStreamSoundId(stream, 3);
        for (const uint32_t type : stream.countedAppearanceTypes)
            if (!catalogue.getObjectStreamsOf(type))
                std::abort();
    }
    if (!catalogue.getObjectStreams().empty() && catalogue.getMaxObjectStreamDistance() < 8)
        std::abort();
    return 0;
}
