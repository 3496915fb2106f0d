#include "graphics/textures/apngcodec.h"

#include "app/stdext/exception.h"
#include "app/stdext/format.h"
#include "graphics/textures/apngchunks.h"
#include "graphics/textures/imagelimits.h"

#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <vector>

namespace {

class PngError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct MemoryReader
{
    const uint8_t* data;
    size_t size;
    size_t position;
};

void pngReadCallback(png_structp png, png_bytep destination, png_size_t length)
{
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (!reader)
        png_error(png, "png reader failure");
    if (static_cast<std::make_signed_t<png_size_t>>(length) < 0)
        png_error(png, "png reader overflow");
    if (reader->size - reader->position < length)
        png_error(png, "png reader failure");
    std::memcpy(destination, reader->data + reader->position, length);
    reader->position += length;
}

void pngWriteCallback(png_structp png, png_bytep data, png_size_t length)
{
    auto* stream = static_cast<std::ostream*>(png_get_io_ptr(png));
    if (!stream)
        png_error(png, "png writer failure");
    stream->write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(length));
    if (stream->fail() || stream->bad())
        png_error(png, "png writer failure");
}

void pngFlushCallback(png_structp png)
{
    if (auto* stream = static_cast<std::ostream*>(png_get_io_ptr(png)))
        stream->flush();
}

[[noreturn]] void pngErrorCallback(png_structp, png_const_charp message)
{
    throw PngError(message && *message ? message : "libpng error");
}

void pngWarningCallback(png_structp, png_const_charp) {}

// libpng allocates a chunk's claimed length before it reads it, even when it
// has warned that the chunk is too large; so every allocation of one decode
// is held to what the file can fill (plus the rows of the widest image).
struct AllocationCap
{
    size_t bytes;
};

size_t allocationCapFor(size_t fileSize)
{
    const size_t rows = size_t{ static_cast<uint32_t>(ImageLimits::maxSide()) } * 16 + 4096;
    return std::max({ fileSize + 1024, rows, size_t{ 1 } << 20 });
}

png_voidp pngMalloc(png_structp png, png_alloc_size_t size)
{
    const auto* cap = static_cast<const AllocationCap*>(png_get_mem_ptr(png));
    if (cap && size > cap->bytes)
        return nullptr;
    return std::malloc(size);
}

void pngFree(png_structp, png_voidp pointer)
{
    std::free(pointer);
}

// Owns the read structures of one libpng decode.
class PngReader
{
public:
    PngReader(const uint8_t* data, size_t size) : m_source{ data, size, 0 }, m_cap{ allocationCapFor(size) }
    {
        m_png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, pngErrorCallback, pngWarningCallback, &m_cap, pngMalloc,
                                         pngFree);
        if (!m_png)
            throw PngError("failed to create png reader");
        m_info = png_create_info_struct(m_png);
        if (!m_info)
            throw PngError("failed to create png info");
        png_set_read_fn(m_png, &m_source, pngReadCallback);
        // No chunk, compressed text and profiles included, holds more than the
        // file itself or the decoders' byte cap; no side exceeds the side cap.
        png_set_chunk_malloc_max(m_png, std::min<size_t>(std::max<size_t>(size, 1), ImageLimits::MaxPixels * 4));
        const auto side = static_cast<uint32_t>(ImageLimits::maxSide());
        png_set_user_limits(m_png, side, side);
    }
    ~PngReader() { png_destroy_read_struct(&m_png, m_info ? &m_info : nullptr, nullptr); }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;

    // Reads the header and sets up the RGBA transformations; returns the
    // interlace pass count.
    int start()
    {
        png_read_info(m_png, m_info);
        m_width = png_get_image_width(m_png, m_info);
        m_height = png_get_image_height(m_png, m_info);
        const int colorType = png_get_color_type(m_png, m_info);
        const int bitDepth = png_get_bit_depth(m_png, m_info);
        if (bitDepth == 16)
            png_set_strip_16(m_png);
        if (colorType == PNG_COLOR_TYPE_PALETTE)
            png_set_palette_to_rgb(m_png);
        else if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
            png_set_expand_gray_1_2_4_to_8(m_png);
        if (png_get_valid(m_png, m_info, PNG_INFO_tRNS))
            png_set_tRNS_to_alpha(m_png);
        else if (!(colorType & PNG_COLOR_MASK_ALPHA))
            png_set_filler(m_png, 0xFF, PNG_FILLER_AFTER);
        if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
            png_set_gray_to_rgb(m_png);
        const int passes = png_set_interlace_handling(m_png);
        png_read_update_info(m_png, m_info);

        if (png_get_channels(m_png, m_info) != 4)
            throw PngError("unexpected channel count");
        if (m_width == 0 || m_height == 0)
            throw PngError("invalid image dimensions");
        return passes;
    }

    // Rows of width × 4 bytes, `stride` apart.
    void readRows(uint8_t* target, size_t stride, int passes)
    {
        for (int pass = 0; pass < passes; ++pass) {
            for (uint32_t row = 0; row < m_height; ++row)
                png_read_row(m_png, target + row * stride, nullptr);
        }
        png_read_end(m_png, nullptr);
    }

    uint32_t width() const { return m_width; }
    uint32_t height() const { return m_height; }

private:
    MemoryReader m_source;
    AllocationCap m_cap;
    png_structp m_png{ nullptr };
    png_infop m_info{ nullptr };
    uint32_t m_width{ 0 };
    uint32_t m_height{ 0 };
};

struct MallocFree
{
    void operator()(void* p) const { std::free(p); }
};

template<typename T>
std::unique_ptr<T, MallocFree> allocate(size_t count)
{
    auto* p = static_cast<T*>(std::calloc(std::max<size_t>(count, 1), sizeof(T)));
    if (!p)
        throw std::bad_alloc();
    return std::unique_ptr<T, MallocFree>(p);
}

uint16_t delayMillis(uint16_t numerator, uint16_t denominator)
{
    if (numerator == 0)
        return 0;
    const uint32_t ms = numerator * 1000u / (denominator == 0 ? 100u : denominator);
    return static_cast<uint16_t>(std::min<uint32_t>(ms, 65535));
}

void blendOver(uint8_t* dst, const uint8_t* src, uint32_t pixels)
{
    for (uint32_t i = 0; i < pixels; ++i, dst += 4, src += 4) {
        const uint32_t a = src[3];
        if (a == 0)
            continue;
        if (a == 255) {
            std::memcpy(dst, src, 4);
            continue;
        }
        for (int c = 0; c < 3; ++c)
            dst[c] = static_cast<uint8_t>((src[c] * a + dst[c] * (255 - a)) / 255);
        dst[3] = static_cast<uint8_t>(std::min<uint32_t>(255, a + dst[3] * (255 - a) / 255));
    }
}

void decodePlain(const uint8_t* data, size_t size, DecodedPng& out)
{
    PngReader reader(data, size);
    const int passes = reader.start();
    if (!ImageLimits::fits(reader.width(), reader.height()))
        throw PngError("image too large");
    const size_t rowBytes = size_t{ reader.width() } * 4;
    auto pixels = allocate<uint8_t>(rowBytes * reader.height());
    reader.readRows(pixels.get(), rowBytes, passes);
    out.pixels = pixels.release();
    out.width = reader.width();
    out.height = reader.height();
    out.imageCount = 1;
    out.animationFrames = 1;
}

void decodeAnimated(std::span<const uint8_t> file, DecodedPng& out)
{
    ApngChunks chunks;
    if (!chunks.parse(file))
        throw PngError("invalid animation chunks");
    const uint32_t width = chunks.width();
    const uint32_t height = chunks.height();
    const uint32_t firstFrame = chunks.isDefaultHidden() ? 1 : 0;
    const uint32_t animationFrames = chunks.numFrames();
    const uint64_t imageCount = uint64_t{ firstFrame } + animationFrames;
    if (imageCount != chunks.images().size())
        throw PngError("invalid animation chunks");
    if (!ImageLimits::fits(width, height, imageCount))
        throw PngError("image too large");

    const size_t frameBytes = size_t{ width } * height * 4;
    std::vector<uint8_t> canvas(frameBytes, 0);
    auto output = allocate<uint8_t>(frameBytes * imageCount);
    auto delays = allocate<uint16_t>(animationFrames);
    std::vector<uint8_t> standalone;
    std::vector<uint8_t> frame;
    uint32_t animationIndex = 0;

    for (uint32_t j = 0; j < imageCount; ++j) {
        const ApngChunks::Image& image = chunks.images()[j];
        ApngChunks::FrameControl control{ width, height, 0, 0, 0, 100, 0, 0 };
        if (image.hasControl)
            control = image.control;
        if (control.width == 0 || control.height == 0 || control.x > width || control.width > width - control.x ||
            control.y > height || control.height > height - control.y)
            throw PngError("invalid frame dimensions");

        const bool animated = !(j == 0 && firstFrame == 1);
        if (animated && animationIndex == 0) {
            control.blend = 0;
            if (control.dispose == 2)
                control.dispose = 1;
        }

        chunks.buildImage(j, standalone);
        PngReader reader(standalone.data(), standalone.size());
        const int passes = reader.start();
        if (reader.width() != control.width || reader.height() != control.height)
            throw PngError("invalid frame dimensions");
        const size_t frameRow = size_t{ control.width } * 4;
        frame.resize(frameRow * control.height);
        reader.readRows(frame.data(), frameRow, passes);

        // Compose straight into the output image, which starts as the canvas.
        uint8_t* composed = output.get() + frameBytes * j;
        std::memcpy(composed, canvas.data(), frameBytes);
        const size_t canvasRow = size_t{ width } * 4;
        for (uint32_t row = 0; row < control.height; ++row) {
            uint8_t* dst = composed + (control.y + row) * canvasRow + size_t{ control.x } * 4;
            const uint8_t* src = frame.data() + row * frameRow;
            if (control.blend == 0)
                std::memcpy(dst, src, frameRow);
            else
                blendOver(dst, src, control.width);
        }

        if (animated && animationIndex < animationFrames)
            delays.get()[animationIndex++] = delayMillis(control.delayNum, control.delayDen);

        if (control.dispose == 1) {
            std::memcpy(canvas.data(), composed, frameBytes);
            for (uint32_t row = 0; row < control.height; ++row)
                std::memset(canvas.data() + (control.y + row) * canvasRow + size_t{ control.x } * 4, 0, frameRow);
        } else if (control.dispose != 2) {
            std::memcpy(canvas.data(), composed, frameBytes);
        }
    }

    out.pixels = output.release();
    out.delays = animationFrames > 0 ? delays.release() : nullptr;
    out.width = width;
    out.height = height;
    out.firstFrame = firstFrame;
    out.imageCount = static_cast<uint32_t>(imageCount);
    out.animationFrames = animationFrames;
    out.plays = chunks.numPlays();
}

}

int decodePngMemory(const uint8_t* data, size_t size, DecodedPng* out, std::string* error)
{
    if (!out)
        return -1;
    std::memset(out, 0, sizeof(*out));
    if (!data || size == 0) {
        if (error)
            *error = "no data";
        return -1;
    }
    try {
        const std::span<const uint8_t> file(data, size);
        if (ApngChunks::isAnimated(file))
            decodeAnimated(file, *out);
        else
            decodePlain(data, size, *out);
        out->bytesPerPixel = 4;
        out->colorType = 6;
        return 0;
    } catch (const std::exception& e) {
        if (error)
            *error = e.what();
        freeDecodedPng(*out);
        return -1;
    }
}

int decodePng(std::istream& in, DecodedPng* out)
{
    if (!out)
        return -1;
    std::memset(out, 0, sizeof(*out));
    try {
        in.clear();
        in.seekg(0, std::ios::end);
        const std::streamoff size = in.tellg();
        if (size <= 0)
            return -1;
        in.seekg(0, std::ios::beg);
        if (in.fail() || in.bad())
            return -1;
        std::vector<uint8_t> bytes(static_cast<size_t>(size));
        in.read(reinterpret_cast<char*>(bytes.data()), size);
        if (in.gcount() != size)
            return -1;
        return decodePngMemory(bytes.data(), bytes.size(), out);
    } catch (const std::exception&) {
        return -1;
    }
}

void freeDecodedPng(DecodedPng& png)
{
    std::free(png.pixels);
    std::free(png.delays);
    std::memset(&png, 0, sizeof(png));
}

void encodePng(std::ostream& out, uint32_t width, uint32_t height, int channels, const uint8_t* pixels)
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    try {
        if (height == 0 || !pixels || width == 0)
            throw PngError("invalid image");
        png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngErrorCallback, pngWarningCallback);
        if (!png)
            throw PngError("failed to create png writer");
        info = png_create_info_struct(png);
        if (!info)
            throw PngError("failed to create png info");
        png_set_write_fn(png, &out, pngWriteCallback, pngFlushCallback);
        static constexpr int ColorTypes[] = { PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                                              PNG_COLOR_TYPE_RGB_ALPHA };
        if (channels < 1 || channels > 4)
            throw PngError("unsupported channel count");
        png_set_IHDR(png, info, width, height, 8, ColorTypes[channels - 1], PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        const size_t rowBytes = size_t{ width } * static_cast<size_t>(channels);
        std::vector<png_bytep> rows(height);
        for (uint32_t i = 0; i < height; ++i)
            rows[i] = const_cast<png_bytep>(pixels + i * rowBytes);
        png_write_info(png, info);
        png_write_image(png, rows.data());
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
    } catch (const std::exception& e) {
        if (png)
            png_destroy_write_struct(&png, info ? &info : nullptr);
        throw stdext::exception(stdext::format("failed to save PNG: {}", e.what()));
    }
}
