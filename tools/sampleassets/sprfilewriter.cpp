#include "sprfilewriter.h"

#include <algorithm>
#include <stdexcept>

namespace sampleassets {

namespace {

constexpr int Pixels = PngSheet::SpriteSize * PngSheet::SpriteSize;

void putU16(std::string& out, size_t value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void putU32(std::string& out, size_t value)
{
    putU16(out, value & 0xFFFF);
    putU16(out, (value >> 16) & 0xFFFF);
}

bool opaque(const PngSheet::Sprite& sprite, int pixel)
{
    return sprite[static_cast<size_t>(pixel) * 4 + 3] >= 128;
}

}

uint32_t SprFileWriter::add(const PngSheet::Sprite& sprite)
{
    std::string runs;
    int pixel = 0;
    while (pixel < Pixels) {
        const int clearStart = pixel;
        while (pixel < Pixels && !opaque(sprite, pixel))
            ++pixel;
        if (pixel == Pixels)
            break;
        const int colouredStart = pixel;
        while (pixel < Pixels && opaque(sprite, pixel))
            ++pixel;
        putU16(runs, static_cast<size_t>(colouredStart - clearStart));
        putU16(runs, static_cast<size_t>(pixel - colouredStart));
        for (int i = colouredStart; i < pixel; ++i)
            runs.append(reinterpret_cast<const char*>(&sprite[static_cast<size_t>(i) * 4]), 3);
    }
    if (runs.empty())
        return 0;
    const auto found = std::find(m_records.begin(), m_records.end(), runs);
    if (found != m_records.end())
        return static_cast<uint32_t>(found - m_records.begin()) + 1;
    if (m_records.size() >= 0xFFFF)
        throw std::runtime_error("more sprites than a 16-bit count holds");
    m_records.push_back(std::move(runs));
    return static_cast<uint32_t>(m_records.size());
}

std::string SprFileWriter::file(uint32_t signature) const
{
    std::string out;
    putU32(out, signature);
    putU16(out, m_records.size());
    size_t address = out.size() + 4 * m_records.size();
    for (const std::string& record : m_records) {
        putU32(out, address);
        address += 5 + record.size();
    }
    for (const std::string& record : m_records) {
        // The colour key of the old format, which the client skips.
        out += std::string("\xFF\x00\xFF", 3);
        putU16(out, record.size());
        out += record;
    }
    return out;
}

}
