#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// The chunk layer under the PNG codec: stock libpng reads no animation
// chunks, so an APNG is split here into standalone PNGs, one per image.
// Parsing checks every CRC and the acTL/fcTL/fdAT sequence; a damaged
// ancillary chunk other than those three is dropped.
class ApngChunks
{
public:
    struct FrameControl
    {
        uint32_t width{ 0 };
        uint32_t height{ 0 };
        uint32_t x{ 0 };
        uint32_t y{ 0 };
        uint16_t delayNum{ 0 };
        uint16_t delayDen{ 0 };
        uint8_t dispose{ 0 };
        uint8_t blend{ 0 };
    };

    struct Image
    {
        bool hasControl{ false };
        FrameControl control;
        std::vector<std::span<const uint8_t>> data; // zlib stream pieces
    };

    // True when a valid acTL comes before the first IDAT; a plain PNG is
    // left to libpng as it is.
    static bool isAnimated(std::span<const uint8_t> file);

    // False on any structural fault: bad signature, a bad CRC on a chunk
    // the image needs, truncation, chunks out of sequence, a frame without
    // data, or more fcTL chunks than acTL announces. With fewer, numFrames
    // becomes the count present.
    bool parse(std::span<const uint8_t> file);

    uint32_t width() const { return m_width; }
    uint32_t height() const { return m_height; }
    uint32_t numFrames() const { return m_numFrames; } // frames present
    uint32_t numPlays() const { return m_numPlays; }
    // The default image is not part of the animation.
    bool isDefaultHidden() const { return !m_images.empty() && !m_images.front().hasControl; }
    // Image 0 is the default image, then one per fdAT frame.
    const std::vector<Image>& images() const { return m_images; }

    // A standalone PNG of image `index`: IHDR at the frame's size, the
    // shared chunks (PLTE, tRNS, ...) and the frame's data as IDAT.
    void buildImage(size_t index, std::vector<uint8_t>& out) const;

private:
    std::span<const uint8_t> m_header; // IHDR data
    std::vector<std::span<const uint8_t>> m_shared; // whole chunks before IDAT
    std::vector<Image> m_images;
    uint32_t m_width{ 0 };
    uint32_t m_height{ 0 };
    uint32_t m_numFrames{ 0 };
    uint32_t m_numPlays{ 0 };
};
