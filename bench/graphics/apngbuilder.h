#pragma once

// PNG and APNG files made at run time for the benchmarks.
#include "graphics/textures/apngcodec.h"

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <vector>

namespace benchimages {

using Bytes = std::vector<uint8_t>;

inline Bytes encode(uint32_t width, uint32_t height, const Bytes& rgba)
{
    std::ostringstream out;
    encodePng(out, width, height, 4, rgba.data());
    const std::string s = out.str();
    return Bytes(s.begin(), s.end());
}

// A picture with gradients and some noise, compressing like real art.
inline Bytes picture(uint32_t width, uint32_t height, uint32_t seed)
{
    Bytes rgba(size_t{ width } * height * 4);
    uint32_t state = seed * 2654435761u + 1;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            uint8_t* p = rgba.data() + (size_t{ y } * width + x) * 4;
            p[0] = static_cast<uint8_t>(x + seed);
            p[1] = static_cast<uint8_t>(y);
            p[2] = static_cast<uint8_t>((x ^ y) + (state >> 29));
            p[3] = static_cast<uint8_t>(255 - (state >> 30));
        }
    }
    return rgba;
}

inline void putBe32(Bytes& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

inline void appendChunk(Bytes& out, const char* type, const Bytes& data)
{
    putBe32(out, static_cast<uint32_t>(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    putBe32(out, static_cast<uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

inline Bytes idatOf(const Bytes& png, Bytes* ihdr)
{
    Bytes data;
    for (size_t pos = 8; pos + 12 <= png.size();) {
        const uint32_t length = uint32_t{ png[pos] } << 24 | uint32_t{ png[pos + 1] } << 16 | uint32_t{ png[pos + 2] } << 8 | png[pos + 3];
        const auto* body = png.data() + pos + 8;
        if (std::memcmp(png.data() + pos + 4, "IDAT", 4) == 0)
            data.insert(data.end(), body, body + length);
        else if (ihdr && std::memcmp(png.data() + pos + 4, "IHDR", 4) == 0)
            ihdr->assign(body, body + length);
        pos += 12 + length;
    }
    return data;
}

inline Bytes animation(uint32_t side, uint32_t frames)
{
    Bytes out = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
    Bytes ihdr;
    uint32_t sequence = 0;
    for (uint32_t i = 0; i < frames; ++i) {
        const Bytes idat = idatOf(encode(side, side, picture(side, side, i)), i == 0 ? &ihdr : nullptr);
        if (i == 0) {
            appendChunk(out, "IHDR", ihdr);
            Bytes actl;
            putBe32(actl, frames);
            putBe32(actl, 0);
            appendChunk(out, "acTL", actl);
        }
        Bytes fctl;
        for (uint32_t v : { sequence++, side, side, 0u, 0u })
            putBe32(fctl, v);
        fctl.insert(fctl.end(), { 0, 1, 0, 10, 0, 1 });
        appendChunk(out, "fcTL", fctl);
        if (i == 0) {
            appendChunk(out, "IDAT", idat);
        } else {
            Bytes fdat;
            putBe32(fdat, sequence++);
            fdat.insert(fdat.end(), idat.begin(), idat.end());
            appendChunk(out, "fdAT", fdat);
        }
    }
    appendChunk(out, "IEND", {});
    return out;
}

}
