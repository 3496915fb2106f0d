#include "game/kit/spritewriter.h"

#include "game/kit/bytewriter.h"
#include "graphics/textures/apngcodec.h"

#include <lzma.h>

#include <sstream>
#include <stdexcept>

namespace qentest {

SprPixels& SprPixels::run(uint16_t transparent, uint16_t colored, const std::string& pixelBytes)
{
    ByteWriter out;
    out.u16(transparent).u16(colored).raw(pixelBytes);
    m_bytes += out.bytes();
    return *this;
}

SprPixels& SprPixels::solid(uint16_t transparent, uint16_t count, std::array<uint8_t, 4> rgba, bool alpha)
{
    std::string pixels;
    for (int i = 0; i < count; ++i)
        pixels.append(reinterpret_cast<const char*>(rgba.data()), alpha ? 4 : 3);
    return run(transparent, count, pixels);
}

std::string sprFile(uint32_t signature, const std::vector<std::optional<std::string>>& sprites, bool u32Count)
{
    ByteWriter file;
    file.u32(signature);
    if (u32Count)
        file.u32(static_cast<uint32_t>(sprites.size()));
    else
        file.u16(static_cast<uint16_t>(sprites.size()));
    // Records follow the address table in id order.
    auto next = static_cast<uint32_t>(file.size() + 4 * sprites.size());
    ByteWriter records;
    for (const auto& sprite : sprites) {
        file.u32(sprite ? next : 0);
        if (!sprite)
            continue;
        records.u8(0xFF).u8(0x00).u8(0xFF).u16(static_cast<uint16_t>(sprite->size())).raw(*sprite);
        next += static_cast<uint32_t>(5 + sprite->size());
    }
    return file.raw(records.bytes()).bytes();
}

std::string cwmFile(uint8_t version, uint16_t count, const std::vector<CwmEntry>& entries)
{
    ByteWriter out;
    out.u8(version).u16(count).u32(static_cast<uint32_t>(entries.size()));
    uint32_t offset = 0;
    std::string data;
    for (const CwmEntry& entry : entries) {
        out.u32(offset).u32(static_cast<uint32_t>(entry.bytes.size())).string(entry.idText);
        offset += static_cast<uint32_t>(entry.bytes.size());
        data += entry.bytes;
    }
    return out.raw(data).bytes();
}

std::string pngOf(int width, int height, std::array<uint8_t, 4> rgba)
{
    std::vector<uint8_t> pixels;
    for (int i = 0; i < width * height; ++i)
        pixels.insert(pixels.end(), rgba.begin(), rgba.end());
    std::ostringstream out;
    encodePng(out, static_cast<uint32_t>(width), static_cast<uint32_t>(height), 4, pixels.data());
    return out.str();
}

std::string sheetBitmap(const std::vector<uint8_t>& rgba, uint32_t pixelOffset)
{
    constexpr int Side = 384;
    std::string bitmap(pixelOffset, '\0');
    bitmap[0] = 'B';
    bitmap[1] = 'M';
    if (pixelOffset >= 14) {
        for (int i = 0; i < 4; ++i)
            bitmap[10 + static_cast<size_t>(i)] = static_cast<char>(pixelOffset >> (8 * i));
    }
    for (int row = Side - 1; row >= 0; --row) {
        for (int column = 0; column < Side; ++column) {
            const uint8_t* pixel = &rgba[(static_cast<size_t>(row) * Side + static_cast<size_t>(column)) * 4];
            bitmap.push_back(static_cast<char>(pixel[2]));
            bitmap.push_back(static_cast<char>(pixel[1]));
            bitmap.push_back(static_cast<char>(pixel[0]));
            bitmap.push_back(static_cast<char>(pixel[3]));
        }
    }
    return bitmap;
}

std::string sheetFile(const std::string& bitmap, std::optional<uint8_t> properties)
{
    lzma_options_lzma options;
    if (lzma_lzma_preset(&options, 6))
        throw std::runtime_error("lzma preset");
    const lzma_filter filters[2] = { { LZMA_FILTER_LZMA1, &options }, { LZMA_VLI_UNKNOWN, nullptr } };
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_raw_encoder(&stream, filters) != LZMA_OK)
        throw std::runtime_error("lzma encoder");
    std::string compressed(bitmap.size() + bitmap.size() / 2 + 1024, '\0');
    stream.next_in = reinterpret_cast<const uint8_t*>(bitmap.data());
    stream.avail_in = bitmap.size();
    stream.next_out = reinterpret_cast<uint8_t*>(compressed.data());
    stream.avail_out = compressed.size();
    const lzma_ret result = lzma_code(&stream, LZMA_FINISH);
    compressed.resize(compressed.size() - stream.avail_out);
    lzma_end(&stream);
    if (result != LZMA_STREAM_END)
        throw std::runtime_error("lzma encode");

    ByteWriter out;
    out.u8(0).u8(0).u8(0x70);                  // leading zeros, then the marker
    out.u32(0x01020304);                        // skipped
    out.u8(0x85).u8(0x80).u8(0x01);             // a base-128 length nobody reads
    out.u8(properties.value_or(static_cast<uint8_t>((options.pb * 5 + options.lp) * 9 + options.lc)));
    out.u32(options.dict_size);
    out.u32(0).u32(0);                          // skipped
    return out.raw(compressed).bytes();
}

std::vector<uint8_t> numberedSheet(int spriteWidth, int spriteHeight)
{
    constexpr int Side = 384;
    std::vector<uint8_t> pixels(static_cast<size_t>(Side) * Side * 4);
    const int columns = Side / spriteWidth;
    for (int y = 0; y < Side; ++y) {
        for (int x = 0; x < Side; ++x) {
            const int sprite = (y / spriteHeight) * columns + x / spriteWidth;
            uint8_t* pixel = &pixels[(static_cast<size_t>(y) * Side + static_cast<size_t>(x)) * 4];
            pixel[0] = static_cast<uint8_t>(sprite);
            pixel[1] = 0x40;
            pixel[2] = 0x80;
            pixel[3] = 255;
        }
    }
    return pixels;
}

}
