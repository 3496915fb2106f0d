#include "graphics/textures/image.h"

#include "app/core/logger.h"
#include "app/stdext/exception.h"
#include "app/stdext/format.h"
#include "graphics/textures/apngcodec.h"
#include "graphics/textures/imagefailurelog.h"
#include "graphics/textures/imagelimits.h"
#include "resources/resourcemanager.h"

#include <qrcodegen.hpp>
#include <stb_image.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sstream>

namespace {

constexpr uint64_t MaxEncodedLength = std::numeric_limits<int32_t>::max();

struct StbFree
{
    void operator()(void* p) const { stbi_image_free(p); }
};
using StbPixels = std::unique_ptr<stbi_uc, StbFree>;

// The size stb_image reads from the header, when within the side and pixel caps.
bool readStbSize(const uint8_t* data, int length, int& width, int& height)
{
    int channels = 0;
    return stbi_info_from_memory(data, length, &width, &height, &channels) && width > 0 && height > 0 &&
           ImageLimits::fits(static_cast<uint64_t>(width), static_cast<uint64_t>(height));
}

bool hasFourZeroBytes(const std::vector<uint8_t>& bytes)
{
    int zeros = 0;
    for (const uint8_t byte : bytes) {
        if (byte == 0 && ++zeros >= 4)
            return true;
    }
    return false;
}

// The frame count and loop count of a GIF from its block structure, before
// anything is decoded; false when the structure is damaged.
struct GifLayout
{
    size_t frames{ 0 };
    uint16_t loopCount{ 1 };
    // Packed bytes of graphic controls asking "restore to previous": the
    // installed stb_image reads before its buffer for them from frame 3 on.
    std::vector<size_t> restorePrevious;
};

bool skipSubBlocks(const uint8_t* data, size_t length, size_t& pos)
{
    while (true) {
        if (pos >= length)
            return false;
        const size_t size = data[pos++];
        if (size == 0)
            return true;
        if (size > length - pos)
            return false;
        pos += size;
    }
}

bool walkGif(const uint8_t* data, size_t length, GifLayout& layout)
{
    size_t pos = 13;
    if (data[10] & 0x80)
        pos += 3u * (1u << ((data[10] & 0x07) + 1));
    while (pos < length) {
        const uint8_t byte = data[pos];
        if (byte == 0x3B)
            break;
        if (byte == 0x21) {
            if (length - pos < 2)
                return false;
            const size_t start = pos;
            if (data[pos + 1] == 0xFF && length - start >= 14 && data[start + 2] == 11 &&
                (std::memcmp(data + start + 3, "NETSCAPE2.0", 11) == 0 || std::memcmp(data + start + 3, "ANIMEXTS1.0", 11) == 0) &&
                length - start >= 18 && data[start + 14] == 3 && data[start + 15] == 1) {
                const uint16_t repeat = static_cast<uint16_t>(data[start + 16] | data[start + 17] << 8);
                layout.loopCount = repeat == 0 ? 0 : repeat == 65535 ? 65535 : static_cast<uint16_t>(repeat + 1);
            }
            if (data[pos + 1] == 0xF9) {
                // stb_image parses a graphic control of another size differently from
                // this walk, so the frames it would decode are not the ones counted.
                if (length - pos < 4 || data[pos + 2] != 4)
                    return false;
                if (((data[pos + 3] >> 2) & 0x07) == 3)
                    layout.restorePrevious.push_back(pos + 3);
            }
            pos += 2;
            if (!skipSubBlocks(data, length, pos))
                return false;
        } else if (byte == 0x2C) {
            if (length - pos <= 9)
                return false;
            const uint8_t packed = data[pos + 9];
            pos += 10;
            if (packed & 0x80)
                pos += 3u * (1u << ((packed & 0x07) + 1));
            if (pos >= length)
                return false;
            pos += 1;
            if (!skipSubBlocks(data, length, pos))
                return false;
            ++layout.frames;
        } else {
            return false;
        }
    }
    return true;
}

}

Image::Image(const Size& size, int bpp, const uint8_t* pixels) :
    m_pixels(static_cast<size_t>(std::max(0, size.width)) * static_cast<size_t>(std::max(0, size.height)) *
             static_cast<size_t>(std::max(0, bpp))),
    m_size(size), m_bpp(bpp)
{
    if (pixels && !m_pixels.empty())
        std::memcpy(m_pixels.data(), pixels, m_pixels.size());
}

ImagePtr Image::load(const std::string& file)
{
    const std::string path = g_resources.guessFilePath(file, "png");
    try {
        return decodeFile(path);
    } catch (const std::exception& e) {
        g_logger.error("Unable to load image '{}': {}", path, e.what());
        return nullptr;
    }
}

ImagePtr Image::decodeFile(const std::string& path)
{
    const std::string content = g_resources.readFileContents(path);
    std::string error;
    ImagePtr image = loadFromMemory(reinterpret_cast<const uint8_t*>(content.data()), content.size(), &error);
    if (image)
        ImageFailureLog::forget(path);
    else if (ImageFailureLog::firstFailure(path))
        g_logger.error("Unable to load image '{}': {}", path, error);
    return image;
}

ImagePtr Image::loadFromMemory(const uint8_t* data, uint64_t length, std::string* error)
{
    std::string pngError;
    ImagePtr image = loadPng(data, length, pngError);
    if (!image)
        image = loadJpeg(data, length);
    if (!image)
        image = loadGif(data, length);
    if (image)
        image->m_transparent = hasFourZeroBytes(image->m_pixels);
    else if (error)
        *error = ImageFailureLog::describe(data, static_cast<size_t>(length), pngError);
    return image;
}

ImagePtr Image::loadPng(const uint8_t* data, uint64_t length, std::string& error)
{
    DecodedPng png;
    if (!data || length == 0 || decodePngMemory(data, static_cast<size_t>(length), &png, &error) != 0)
        return nullptr;
    const Size size(static_cast<int>(png.width), static_cast<int>(png.height));
    const size_t frameSize = size_t{ png.bytesPerPixel } * png.width * png.height;
    uint32_t first = 0;
    uint32_t count = 0;
    if (png.firstFrame < png.imageCount) {
        first = png.firstFrame;
        // Never past the images the codec produced.
        count = std::min(png.imageCount - png.firstFrame, png.animationFrames);
    }
    ImagePtr image;
    try {
        image = std::make_shared<Image>(size, png.bytesPerPixel, png.pixels + frameSize * first);
        if (count > 1 && png.delays) {
            for (uint32_t i = 0; i < count; ++i)
                image->addFrame(std::make_shared<Image>(size, png.bytesPerPixel, png.pixels + frameSize * (first + i)),
                                png.delays[i]);
        }
    } catch (const std::bad_alloc&) {
        image.reset();
    }
    freeDecodedPng(png);
    return image;
}

ImagePtr Image::loadJpeg(const uint8_t* data, uint64_t length)
{
    if (!data || length < 3 || length > MaxEncodedLength || data[0] != 0xFF || data[1] != 0xD8 || data[2] != 0xFF)
        return nullptr;
    const int len = static_cast<int>(length);
    int width = 0;
    int height = 0;
    int channels = 0;
    if (!readStbSize(data, len, width, height))
        return nullptr;
    StbPixels pixels(stbi_load_from_memory(data, len, &width, &height, &channels, 4));
    if (!pixels)
        return nullptr;
    return std::make_shared<Image>(Size(width, height), 4, pixels.get());
}

ImagePtr Image::loadGif(const uint8_t* data, uint64_t length)
{
    if (!data || length < 6 || length > MaxEncodedLength ||
        (std::memcmp(data, "GIF87a", 6) != 0 && std::memcmp(data, "GIF89a", 6) != 0))
        return nullptr;
    const int len = static_cast<int>(length);
    int width = 0;
    int height = 0;
    int channels = 0;
    if (!readStbSize(data, len, width, height) || length <= 12)
        return nullptr;

    GifLayout layout;
    if (!walkGif(data, static_cast<size_t>(length), layout) || layout.frames == 0)
        return nullptr;

    const Size size(width, height);
    if (layout.frames <= MaxGifFrames && ImageLimits::fits(static_cast<uint64_t>(width), static_cast<uint64_t>(height), layout.frames)) {
        // Restoring to the previous frame becomes restoring to the background,
        // the decoder's own fallback, on a copy of the bytes.
        std::vector<uint8_t> patched;
        if (!layout.restorePrevious.empty()) {
            patched.assign(data, data + length);
            for (const size_t at : layout.restorePrevious)
                patched[at] = static_cast<uint8_t>((patched[at] & ~0x1C) | (2 << 2));
            data = patched.data();
        }
        int* delays = nullptr;
        int frames = 0;
        StbPixels pixels(stbi_load_gif_from_memory(data, len, &delays, &width, &height, &frames, &channels, 4));
        std::unique_ptr<int, StbFree> delayOwner(delays);
        if (!pixels || frames <= 0 || width != size.width || height != size.height)
            return nullptr;
        auto image = std::make_shared<Image>(size, 4, pixels.get());
        if (frames != 1) {
            const size_t frameSize = size_t{ 4 } * static_cast<size_t>(width) * static_cast<size_t>(height);
            for (int i = 0; i < frames; ++i) {
                int delay = delays && delays[i] >= 11 ? delays[i] : 100;
                delay = std::min(delay, 65535);
                image->addFrame(std::make_shared<Image>(size, 4, pixels.get() + frameSize * static_cast<size_t>(i)), delay);
            }
            image->m_loopCount = layout.loopCount;
        }
        return image;
    }

    g_logger.warning("GIF animation too large ({}x{}, {} frames); only the first frame is shown.", width, height, layout.frames);
    StbPixels pixels(stbi_load_from_memory(data, len, &width, &height, &channels, 4));
    if (!pixels || width != size.width || height != size.height)
        return nullptr;
    return std::make_shared<Image>(size, 4, pixels.get());
}

ImagePtr Image::fromQRCode(const std::string& text, int border)
{
    try {
        const auto code = qrcodegen::QrCode::encodeText(text.c_str(), qrcodegen::QrCode::Ecc::MEDIUM);
        const int64_t n = code.getSize();
        // In 64 bits: twice a border near the int limits must neither wrap
        // nor ask for more than any image may hold.
        const int64_t side = n + 2 * int64_t{ border };
        if (side <= 0 || !ImageLimits::fits(static_cast<uint64_t>(side), static_cast<uint64_t>(side)))
            throw stdext::exception(stdext::format("border {} gives no image within the size limits", border));
        const auto width = static_cast<int>(side);
        auto image = std::make_shared<Image>(Size(width, width), 4);
        uint8_t* pixels = image->m_pixels.data();
        // Pixel (x, y) shows module (x - border, y - border), light outside
        // the symbol; a negative border crops the symbol instead.
        for (int64_t y = 0; y < side; ++y) {
            for (int64_t x = 0; x < side; ++x) {
                const auto i = static_cast<int>(x - border);
                const auto j = static_cast<int>(y - border);
                const bool inside = x - border >= 0 && x - border < n && y - border >= 0 && y - border < n;
                const uint8_t value = inside && code.getModule(i, j) ? 0 : 255;
                uint8_t* p = pixels + (static_cast<size_t>(y) * static_cast<size_t>(side) + static_cast<size_t>(x)) * 4;
                p[0] = p[1] = p[2] = value;
                p[3] = 255;
            }
        }
        return image;
    } catch (const std::exception& e) {
        g_logger.error("Failed to encode qr-code: '{}': {}", text, e.what());
        return nullptr;
    }
}

void Image::savePNG(const std::string& fileName)
{
    if (m_bpp != 4)
        throw stdext::exception(stdext::format("failed to save PNG: an image of {} bytes per pixel", m_bpp));
    // Encoded first, so an image that cannot be encoded leaves no file.
    std::ostringstream encoded;
    encodePng(encoded, static_cast<uint32_t>(std::max(0, m_size.width)), static_cast<uint32_t>(std::max(0, m_size.height)), 4,
              m_pixels.empty() ? nullptr : m_pixels.data());
    const FileStreamPtr file = g_resources.createFile(fileName);
    if (!file)
        throw stdext::exception(stdext::format("failed to open file '{}' for write", fileName));
    file->cache();
    const std::string bytes = std::move(encoded).str();
    file->write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    file->flush();
    file->close();
}

bool Image::hasRgbaPixels() const
{
    return m_bpp == 4 && m_size.width > 0 && m_size.height > 0 &&
           m_pixels.size() == size_t{ 4 } * static_cast<size_t>(m_size.width) * static_cast<size_t>(m_size.height);
}

void Image::recolorMask(const Color& maskColor, const Color& insideColor, const Color& outsideColor)
{
    if (!hasRgbaPixels())
        return;
    const uint32_t mask = maskColor.rgba();
    const uint32_t inside = insideColor.rgba();
    const uint32_t outside = outsideColor.rgba();
    for (size_t i = 0; i < m_pixels.size(); i += 4) {
        uint8_t* p = m_pixels.data() + i;
        const Color pixel(static_cast<int>(p[0]), static_cast<int>(p[1]), static_cast<int>(p[2]), static_cast<int>(p[3]));
        const uint32_t value = pixel.rgba() == mask ? inside : outside;
        std::memcpy(p, &value, 4);
    }
}

void Image::fillNonEmpty(const Color& color)
{
    if (!hasRgbaPixels())
        return;
    const uint32_t value = color.rgba();
    for (size_t i = 0; i < m_pixels.size(); i += 4) {
        uint8_t* p = m_pixels.data() + i;
        if (p[0] | p[1] | p[2] | p[3])
            std::memcpy(p, &value, 4);
    }
}

void Image::blit(const Point& position, const ImagePtr& other)
{
    if (!other || !hasRgbaPixels() || !other->hasRgbaPixels())
        return;
    // Clipped to this image: pixels that would land outside are dropped.
    const int x0 = std::max(0, -position.x);
    const int y0 = std::max(0, -position.y);
    const int x1 = std::min(other->m_size.width, m_size.width - position.x);
    const int y1 = std::min(other->m_size.height, m_size.height - position.y);
    for (int y = y0; y < y1; ++y) {
        const uint8_t* src = other->m_pixels.data() + (static_cast<size_t>(y) * other->m_size.width + x0) * 4;
        uint8_t* dst = m_pixels.data() + (static_cast<size_t>(y + position.y) * m_size.width + x0 + position.x) * 4;
        for (int x = x0; x < x1; ++x, src += 4, dst += 4) {
            if (src[3] != 0)
                std::memcpy(dst, src, 4);
        }
    }
}

void Image::paste(const ImagePtr& other)
{
    if (!other || !hasRgbaPixels() || !other->hasRgbaPixels())
        return;
    const int width = std::min(other->m_size.width, m_size.width);
    const int height = std::min(other->m_size.height, m_size.height);
    for (int y = 0; y < height; ++y)
        std::memcpy(m_pixels.data() + static_cast<size_t>(y) * m_size.width * 4,
                    other->m_pixels.data() + static_cast<size_t>(y) * other->m_size.width * 4, static_cast<size_t>(width) * 4);
}

void Image::flipVertically()
{
    if (!hasRgbaPixels())
        return;
    const size_t rowBytes = static_cast<size_t>(m_size.width) * 4;
    for (int i = 0; i < m_size.height / 2; ++i)
        std::swap_ranges(m_pixels.begin() + static_cast<std::ptrdiff_t>(i * rowBytes),
                         m_pixels.begin() + static_cast<std::ptrdiff_t>((i + 1) * rowBytes),
                         m_pixels.begin() + static_cast<std::ptrdiff_t>((m_size.height - 1 - i) * rowBytes));
}

void Image::fillAlpha(uint8_t value)
{
    if (!hasRgbaPixels())
        return;
    for (size_t i = 3; i < m_pixels.size(); i += 4)
        m_pixels[i] = value;
}

void Image::swapRedBlue()
{
    if (!hasRgbaPixels())
        return;
    for (size_t i = 0; i < m_pixels.size(); i += 4)
        std::swap(m_pixels[i], m_pixels[i + 2]);
}

Size Image::mipmapSize(const Size& size)
{
    return { size.width > 1 ? size.width / 2 : 1, size.height > 1 ? size.height / 2 : 1 };
}

void Image::halveRgba(const uint8_t* pixels, const Size& size, uint8_t* out)
{
    const int width = size.width;
    const Size half = mipmapSize(size);
    // A side of 1 is sampled once, the other side in pairs.
    const int stepX = size.width > 1 ? 2 : 1;
    const int stepY = size.height > 1 ? 2 : 1;
    const int samples = stepX * stepY;
    for (int y = 0; y < half.height; ++y) {
        for (int x = 0; x < half.width; ++x) {
            uint32_t sum[3] = { 0, 0, 0 };
            uint32_t alpha = 0;
            uint32_t counted = 0;
            for (int dy = 0; dy < stepY; ++dy) {
                for (int dx = 0; dx < stepX; ++dx) {
                    const uint8_t* p = pixels + (static_cast<size_t>(y * stepY + dy) * width + static_cast<size_t>(x * stepX + dx)) * 4;
                    if (p[3] < 16)
                        continue;
                    for (int c = 0; c < 3; ++c)
                        sum[c] += p[c];
                    alpha += p[3];
                    ++counted;
                }
            }
            uint8_t* pixel = out + (static_cast<size_t>(y) * half.width + x) * 4;
            for (int c = 0; c < 3; ++c)
                pixel[c] = static_cast<uint8_t>(counted ? sum[c] / counted : 0);
            pixel[3] = static_cast<uint8_t>(alpha / static_cast<uint32_t>(samples));
        }
    }
}

bool Image::nextMipmap()
{
    if ((m_size.width == 1 && m_size.height == 1) || m_pixels.empty() || !hasRgbaPixels())
        return false;
    const Size half = mipmapSize(m_size);
    std::vector<uint8_t> next(static_cast<size_t>(half.width) * half.height * 4, 255);
    halveRgba(m_pixels.data(), m_size, next.data());
    m_pixels = std::move(next);
    m_size = half;
    return true;
}
