#include "datfilewriter.h"

#include "pngsheet.h"

#include <algorithm>
#include <stdexcept>

namespace sampleassets {

namespace {

constexpr uint8_t EndOfAttributes = 0xFF;

void putU16(std::string& out, size_t value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

uint16_t highest(const std::vector<ThingEntry>& list, uint16_t none)
{
    return list.empty() ? none : list.back().id;
}

}

DatFileWriter::DatFileWriter(std::filesystem::path imageFolder, SprFileWriter& sprites)
    : m_imageFolder(std::move(imageFolder))
    , m_sprites(sprites)
{
}

std::string DatFileWriter::file(const ThingDescription& description, uint32_t signature)
{
    std::string out;
    putU16(out, signature & 0xFFFF);
    putU16(out, signature >> 16);
    putU16(out, highest(description.items, 99));
    putU16(out, highest(description.outfits, 0));
    putU16(out, highest(description.effects, 0));
    putU16(out, highest(description.missiles, 0));
    for (const auto* list : { &description.items, &description.outfits, &description.effects, &description.missiles }) {
        for (const ThingEntry& entry : *list)
            record(entry, out);
    }
    return out;
}

void DatFileWriter::record(const ThingEntry& entry, std::string& out)
{
    const std::filesystem::path path = m_imageFolder / entry.image;
    const PngSheet sheet = PngSheet::load(path);
    const int size = PngSheet::SpriteSize;
    const int cellWidth = entry.width * size;
    const int cellHeight = entry.height * size;
    const int wantedWidth = cellWidth * entry.patternX;
    const int wantedHeight = cellHeight * entry.patternY * entry.phases;
    if (sheet.width() != wantedWidth || sheet.height() != wantedHeight)
        throw std::runtime_error(path.string() + " is " + std::to_string(sheet.width()) + "x" + std::to_string(sheet.height()) + " pixels; " +
                                 entry.category + " " + std::to_string(entry.id) + " (line " + std::to_string(entry.line) + ") needs " +
                                 std::to_string(wantedWidth) + "x" + std::to_string(wantedHeight));

    out += entry.attributes;
    out += static_cast<char>(EndOfAttributes);
    out += static_cast<char>(entry.width);
    out += static_cast<char>(entry.height);
    if (entry.width > 1 || entry.height > 1)
        out += static_cast<char>(size * std::max(entry.width, entry.height));
    out += static_cast<char>(1); // layers
    out += static_cast<char>(entry.patternX);
    out += static_cast<char>(entry.patternY);
    out += static_cast<char>(1); // z patterns
    out += static_cast<char>(entry.phases);
    // Phase, then y and x pattern, then the squares of a cell from its
    // bottom-right corner.
    for (int phase = 0; phase < entry.phases; ++phase) {
        for (int y = 0; y < entry.patternY; ++y) {
            for (int x = 0; x < entry.patternX; ++x) {
                const int left = x * cellWidth;
                const int top = (phase * entry.patternY + y) * cellHeight;
                for (int h = 0; h < entry.height; ++h) {
                    for (int w = 0; w < entry.width; ++w) {
                        const int px = left + (entry.width - w - 1) * size;
                        const int py = top + (entry.height - h - 1) * size;
                        putU16(out, m_sprites.add(sheet.sprite(px, py)));
                    }
                }
            }
        }
    }
}

}
