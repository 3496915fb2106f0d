#pragma once

#include "pngsheet.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sampleassets {

// Collects sprites and writes them as a client-772 ".spr" file: the
// signature, a 16-bit count, an address table and run-length records of
// clear and coloured pixels (three bytes each; pixels under half alpha are
// clear). A fully clear sprite is id 0, and a repeated one keeps its id.
class SprFileWriter
{
public:
    uint32_t add(const PngSheet::Sprite& sprite);
    size_t count() const { return m_records.size(); }
    std::string file(uint32_t signature) const;

private:
    std::vector<std::string> m_records;
};

}
