#pragma once

#include "app/core/eventdispatcher.h"
#include "app/core/logger.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

// Image files assembled in the test: PNGs through libpng with every option
// the decoder handles, APNG chunks and GIF blocks by hand.
namespace fixtures {

using Bytes = std::vector<uint8_t>;

struct PngOptions
{
    int colorType{ PNG_COLOR_TYPE_RGB_ALPHA };
    int bitDepth{ 8 };
    bool interlaced{ false };
    std::vector<png_color> palette;
    std::vector<uint8_t> trns; // palette alpha
};

inline void appendBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// `rows` holds height rows of packed samples at the given bit depth.
inline Bytes writePng(uint32_t width, uint32_t height, const Bytes& rows, const PngOptions& options = {})
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("fixture png failed");
    }
    png_set_write_fn(png, &out, appendBytes, nullptr);
    png_set_IHDR(png, info, width, height, options.bitDepth, options.colorType,
                 options.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!options.palette.empty())
        png_set_PLTE(png, info, options.palette.data(), static_cast<int>(options.palette.size()));
    if (!options.trns.empty())
        png_set_tRNS(png, info, options.trns.data(), static_cast<int>(options.trns.size()), nullptr);
    png_write_info(png, info);
    const size_t rowBytes = rows.size() / height;
    std::vector<png_bytep> pointers(height);
    for (uint32_t i = 0; i < height; ++i)
        pointers[i] = const_cast<png_bytep>(rows.data() + i * rowBytes);
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

inline Bytes rgbaPng(uint32_t width, uint32_t height, const Bytes& rgba)
{
    return writePng(width, height, rgba);
}

inline uint32_t be32(const uint8_t* p)
{
    return uint32_t{ p[0] } << 24 | uint32_t{ p[1] } << 16 | uint32_t{ p[2] } << 8 | p[3];
}

inline void putBe32(Bytes& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

inline void putBe16(Bytes& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

inline void appendChunk(Bytes& out, const char* type, const Bytes& data)
{
    putBe32(out, static_cast<uint32_t>(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    putBe32(out, static_cast<uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

// A copy of `png` with one more chunk in front of the first chunk of type
// `before`; `damaged` spoils its CRC, a non-zero `claimed` its length field.
inline Bytes withChunk(const Bytes& png, const char* before, const char* type, const Bytes& data, bool damaged = false,
                       uint32_t claimed = 0)
{
    Bytes chunk;
    appendChunk(chunk, type, data);
    if (damaged)
        chunk.back() ^= 0x01;
    if (claimed != 0) {
        Bytes length;
        putBe32(length, claimed);
        std::copy(length.begin(), length.end(), chunk.begin());
    }
    size_t pos = 8;
    while (pos + 12 <= png.size() && std::memcmp(png.data() + pos + 4, before, 4) != 0)
        pos += 12 + be32(png.data() + pos);
    Bytes out(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(pos));
    out.insert(out.end(), chunk.begin(), chunk.end());
    out.insert(out.end(), png.begin() + static_cast<std::ptrdiff_t>(pos), png.end());
    return out;
}

struct PngParts
{
    Bytes ihdr;
    Bytes idat; // all IDAT data joined
};

inline PngParts splitPng(const Bytes& png)
{
    PngParts parts;
    size_t pos = 8;
    while (pos + 12 <= png.size()) {
        const uint32_t length = be32(png.data() + pos);
        const std::string type(reinterpret_cast<const char*>(png.data() + pos + 4), 4);
        const auto* data = png.data() + pos + 8;
        if (type == "IHDR")
            parts.ihdr.assign(data, data + length);
        else if (type == "IDAT")
            parts.idat.insert(parts.idat.end(), data, data + length);
        pos += 12 + length;
    }
    return parts;
}

struct ApngFrame
{
    uint32_t width;
    uint32_t height;
    Bytes rgba;
    uint32_t x{ 0 };
    uint32_t y{ 0 };
    uint16_t delayNum{ 1 };
    uint16_t delayDen{ 10 };
    uint8_t dispose{ 0 };
    uint8_t blend{ 0 };
    int64_t controlWidth{ -1 }; // the fcTL's width when not the data's
};

struct ApngOptions
{
    bool hiddenDefault{ false };
    Bytes defaultRgba; // the default image when hidden (canvas size)
    int32_t numFramesOverride{ -1 };
    uint32_t plays{ 0 };
    bool swapSequence{ false }; // first two sequence numbers exchanged
};

inline Bytes frameControl(uint32_t sequence, const ApngFrame& f)
{
    Bytes d;
    putBe32(d, sequence);
    putBe32(d, f.controlWidth >= 0 ? static_cast<uint32_t>(f.controlWidth) : f.width);
    putBe32(d, f.height);
    putBe32(d, f.x);
    putBe32(d, f.y);
    putBe16(d, f.delayNum);
    putBe16(d, f.delayDen);
    d.push_back(f.dispose);
    d.push_back(f.blend);
    return d;
}

// An RGBA APNG on a canvas of the given size.
inline Bytes writeApng(uint32_t width, uint32_t height, const std::vector<ApngFrame>& frames, const ApngOptions& options = {})
{
    Bytes out = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
    const Bytes defaultPng =
        options.hiddenDefault ? rgbaPng(width, height, options.defaultRgba) : rgbaPng(frames[0].width, frames[0].height, frames[0].rgba);
    PngParts first = splitPng(defaultPng);
    appendChunk(out, "IHDR", first.ihdr);
    Bytes actl;
    putBe32(actl, options.numFramesOverride >= 0 ? static_cast<uint32_t>(options.numFramesOverride) : static_cast<uint32_t>(frames.size()));
    putBe32(actl, options.plays);
    appendChunk(out, "acTL", actl);
    uint32_t sequence = 0;
    auto nextSequence = [&] {
        uint32_t s = sequence++;
        if (options.swapSequence && s < 2)
            s = 1 - s;
        return s;
    };
    if (!options.hiddenDefault)
        appendChunk(out, "fcTL", frameControl(nextSequence(), frames[0]));
    appendChunk(out, "IDAT", first.idat);
    for (size_t i = options.hiddenDefault ? 0 : 1; i < frames.size(); ++i) {
        appendChunk(out, "fcTL", frameControl(nextSequence(), frames[i]));
        Bytes fdat;
        putBe32(fdat, nextSequence());
        const Bytes idat = splitPng(rgbaPng(frames[i].width, frames[i].height, frames[i].rgba)).idat;
        fdat.insert(fdat.end(), idat.begin(), idat.end());
        appendChunk(out, "fdAT", fdat);
    }
    appendChunk(out, "IEND", {});
    return out;
}

inline Bytes solid(uint32_t width, uint32_t height, uint32_t rgba)
{
    Bytes out(size_t{ width } * height * 4);
    for (size_t i = 0; i < out.size(); i += 4)
        std::memcpy(out.data() + i, &rgba, 4);
    return out;
}

// GIF blocks by hand: two-colour frames whose LZW stream sends a clear code
// before every pixel, so codes stay three bits wide.
struct GifFrame
{
    uint16_t width{ 1 };
    uint16_t height{ 1 };
    std::vector<uint8_t> indices; // palette index per pixel, 0 or 1
    int delayCs{ -1 };            // -1: no graphic control extension
    uint8_t disposal{ 0 };        // disposal method of the graphic control
};

inline Bytes lzwPixels(const std::vector<uint8_t>& indices)
{
    Bytes bytes;
    uint32_t bits = 0;
    int count = 0;
    auto put = [&](uint32_t code) {
        bits |= code << count;
        count += 3;
        while (count >= 8) {
            bytes.push_back(static_cast<uint8_t>(bits));
            bits >>= 8;
            count -= 8;
        }
    };
    for (const uint8_t index : indices) {
        put(4);
        put(index);
    }
    put(5);
    if (count > 0)
        bytes.push_back(static_cast<uint8_t>(bits));
    Bytes out = { 2 };
    for (size_t pos = 0; pos < bytes.size(); pos += 255) {
        const size_t n = std::min<size_t>(255, bytes.size() - pos);
        out.push_back(static_cast<uint8_t>(n));
        out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(pos), bytes.begin() + static_cast<std::ptrdiff_t>(pos + n));
    }
    out.push_back(0);
    return out;
}

// `repeat` < 0 writes no NETSCAPE2.0 block.
inline Bytes writeGif(uint16_t width, uint16_t height, const std::vector<GifFrame>& frames, int repeat = -1)
{
    Bytes out = { 'G', 'I', 'F', '8', '9', 'a' };
    out.push_back(static_cast<uint8_t>(width));
    out.push_back(static_cast<uint8_t>(width >> 8));
    out.push_back(static_cast<uint8_t>(height));
    out.push_back(static_cast<uint8_t>(height >> 8));
    out.insert(out.end(), { 0x80, 0, 0 });
    out.insert(out.end(), { 0, 0, 0, 255, 255, 255 }); // black, white
    if (repeat >= 0) {
        out.insert(out.end(), { 0x21, 0xFF, 11 });
        const char* name = "NETSCAPE2.0";
        out.insert(out.end(), name, name + 11);
        out.insert(out.end(), { 3, 1, static_cast<uint8_t>(repeat), static_cast<uint8_t>(repeat >> 8), 0 });
    }
    for (const auto& frame : frames) {
        if (frame.delayCs >= 0)
            out.insert(out.end(), { 0x21, 0xF9, 4, static_cast<uint8_t>(frame.disposal << 2), static_cast<uint8_t>(frame.delayCs), static_cast<uint8_t>(frame.delayCs >> 8), 0, 0 });
        out.insert(out.end(), { 0x2C, 0, 0, 0, 0, static_cast<uint8_t>(frame.width), static_cast<uint8_t>(frame.width >> 8),
                                static_cast<uint8_t>(frame.height), static_cast<uint8_t>(frame.height >> 8), 0 });
        const Bytes data = lzwPixels(frame.indices);
        out.insert(out.end(), data.begin(), data.end());
    }
    out.push_back(0x3B);
    return out;
}

// Collects log lines while alive; the logger hands them to its listener
// through g_dispatcher, which reading polls.
class LogCapture
{
public:
    LogCapture()
    {
        g_dispatcher.init();
        g_dispatcher.poll();
        g_logger.setOnLog([this](Fw::LogLevel level, std::string_view text, long long) {
            std::lock_guard lock(m_mutex);
            m_lines.push_back({ level, std::string(text) });
        });
    }
    ~LogCapture() { g_logger.setOnLog(nullptr); }

    struct Line
    {
        Fw::LogLevel level;
        std::string text;
    };

    std::vector<Line> lines() const
    {
        g_dispatcher.poll();
        std::lock_guard lock(m_mutex);
        return m_lines;
    }
    bool contains(std::string_view text) const
    {
        for (const auto& line : lines()) {
            if (line.text.find(text) != std::string::npos)
                return true;
        }
        return false;
    }
    bool empty() const { return lines().empty(); }

private:
    mutable std::mutex m_mutex;
    std::vector<Line> m_lines;
};

}
