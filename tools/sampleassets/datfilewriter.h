#pragma once

#include "sprfilewriter.h"
#include "thingdescription.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace sampleassets {

// Writes a description as a client-772 ".dat" file, cutting each type's
// PNG into sprites for the sprite file as it goes: the signature, the
// highest item, outfit, effect and missile ids, then one record a type
// (attributes, the end byte, size, layers, patterns, phases, 16-bit sprite ids).
class DatFileWriter
{
public:
    DatFileWriter(std::filesystem::path imageFolder, SprFileWriter& sprites);

    // Throws std::runtime_error for an image that does not fit its type.
    std::string file(const ThingDescription& description, uint32_t signature);

private:
    void record(const ThingEntry& entry, std::string& out);

    std::filesystem::path m_imageFolder;
    SprFileWriter& m_sprites;
};

}
