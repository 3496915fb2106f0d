#include "chunkwriter.h"

#include "bytewriter.h"

#include <lzma.h>

#include <cstdlib>
#include <stdexcept>

namespace qentest {

std::string ChunkWriter::bmp(const Bmp& format, const Pixel& pixel)
{
    const int rows = std::abs(format.height);
    const int pixelBytes = format.bitsPerPixel / 8;
    const int stride = (format.width * pixelBytes + 3) / 4 * 4;
    const uint32_t offset = format.compression == 3 ? 66 : 54;
    ByteWriter w;
    w.u8('B').u8('M').u32(offset + static_cast<uint32_t>(stride * rows)).u32(0).u32(offset);
    w.u32(40).i32(format.width).i32(format.height).u16(1).u16(static_cast<uint16_t>(format.bitsPerPixel)).u32(format.compression);
    w.u32(static_cast<uint32_t>(stride * rows)).u32(2835).u32(2835).u32(0).u32(0);
    if (format.compression == 3)
        w.u32(format.masks[0]).u32(format.masks[1]).u32(format.masks[2]);
    std::string data(static_cast<size_t>(stride) * rows, '\0');
    for (int row = 0; row < rows; ++row) {
        const int y = format.height < 0 ? row : rows - 1 - row;
        for (int x = 0; x < format.width; ++x) {
            const uint32_t rgba = pixel(x, y);
            char* out = &data[static_cast<size_t>(row) * stride + static_cast<size_t>(x) * pixelBytes];
            const uint8_t r = rgba & 0xFF, g = rgba >> 8 & 0xFF, b = rgba >> 16 & 0xFF, a = rgba >> 24;
            if (format.compression == 3) {
                // Each channel placed by its mask; alpha in the bits no mask names.
                uint32_t v = 0;
                const uint8_t channels[3] = { r, g, b };
                for (int c = 0; c < 3; ++c)
                    if (format.masks[c])
                        v |= static_cast<uint32_t>(channels[c]) << __builtin_ctz(format.masks[c]);
                const uint32_t alphaMask = ~(format.masks[0] | format.masks[1] | format.masks[2]);
                if (alphaMask)
                    v |= static_cast<uint32_t>(a) << __builtin_ctz(alphaMask);
                for (int i = 0; i < 4; ++i)
                    out[i] = static_cast<char>(v >> (8 * i));
                continue;
            }
            out[0] = static_cast<char>(b);
            out[1] = static_cast<char>(g);
            out[2] = static_cast<char>(r);
            if (pixelBytes == 4)
                out[3] = static_cast<char>(a);
        }
    }
    return w.raw(data).bytes();
}

std::string ChunkWriter::plainBmp(uint32_t rgba)
{
    return bmp(Bmp{}, [rgba](int, int) { return rgba; });
}

std::string ChunkWriter::lzma(const std::string& bytes, uint32_t dictionarySize)
{
    lzma_options_lzma options{};
    lzma_lzma_preset(&options, 0);
    options.dict_size = dictionarySize;
    // Long matches make runs, as in the size-limit fixtures, quick to encode.
    options.nice_len = 273;
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_alone_encoder(&stream, &options) != LZMA_OK)
        throw std::runtime_error("lzma_alone_encoder failed");
    std::string out(bytes.size() + bytes.size() / 2 + 4096, '\0');
    stream.next_in = reinterpret_cast<const uint8_t*>(bytes.data());
    stream.avail_in = bytes.size();
    stream.next_out = reinterpret_cast<uint8_t*>(out.data());
    stream.avail_out = out.size();
    const lzma_ret ret = lzma_code(&stream, LZMA_FINISH);
    const size_t written = out.size() - stream.avail_out;
    lzma_end(&stream);
    if (ret != LZMA_STREAM_END)
        throw std::runtime_error("lzma encoding failed");
    out.resize(written);
    return out;
}

} // namespace qentest
