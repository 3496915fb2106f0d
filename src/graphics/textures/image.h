#pragma once

#include "app/util/color.h"
#include "app/util/point.h"
#include "app/util/size.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Image;
using ImagePtr = std::shared_ptr<Image>;

struct ImageFrame
{
    ImagePtr image;
    int32_t delay{ 0 }; // milliseconds, 0..65535
};

// Pixels in main memory: rows top to bottom, RGBA for 4-byte pixels, and
// for an animation its frames in play order (the first frame's pixels are
// also the image's own).
class Image
{
public:
    static constexpr size_t MaxGifFrames = 1024;

    Image(const Size& size, int bpp = 4, const uint8_t* pixels = nullptr);

    // Empty on failure; exceptions of the file layer are logged, and a file
    // that does not decode once.
    static ImagePtr load(const std::string& file);
    // Empty when no decoder accepts the bytes; `error` then says why.
    static ImagePtr loadFromMemory(const uint8_t* data, uint64_t length, std::string* error = nullptr);
    static ImagePtr loadJpeg(const uint8_t* data, uint64_t length);
    static ImagePtr loadGif(const uint8_t* data, uint64_t length);
    static ImagePtr fromQRCode(const std::string& text, int border);

    // Writes into the write directory; the file layer's and the encoder's
    // exceptions reach the caller.
    void savePNG(const std::string& fileName);

    // Every pixel operation needs 4-byte pixels; other images are left alone.
    void recolorMask(const Color& maskColor, const Color& insideColor, const Color& outsideColor);
    void fillNonEmpty(const Color& color);
    void blit(const Point& position, const ImagePtr& other);
    void paste(const ImagePtr& other);
    void flipVertically();
    void fillAlpha(uint8_t value);
    void swapRedBlue();
    bool nextMipmap();
    // The next mipmap level of RGBA pixels into out (mipmapSize(size) pixels):
    // nearly transparent pixels give no colour to their average.
    static Size mipmapSize(const Size& size);
    static void halveRgba(const uint8_t* pixels, const Size& size, uint8_t* out);

    void addFrame(const ImagePtr& image, int32_t delay) { m_frames.push_back({ image, delay }); }

    const std::vector<uint8_t>& getPixels() const { return m_pixels; }
    uint8_t* getPixelData() { return m_pixels.data(); }
    const Size& getSize() const { return m_size; }
    int getWidth() const { return m_size.width; }
    int getHeight() const { return m_size.height; }
    int getBpp() const { return m_bpp; }
    bool hasTransparentPixel() const { return m_transparent; }
    void setTransparentPixel(bool transparent) { m_transparent = transparent; }
    const std::vector<ImageFrame>& getFrames() const { return m_frames; }
    bool isAnimated() const { return !m_frames.empty(); }
    uint16_t getLoopCount() const { return m_loopCount; }
    void setLoopCount(uint16_t loopCount) { m_loopCount = loopCount; }

private:
    static ImagePtr decodeFile(const std::string& path);
    static ImagePtr loadPng(const uint8_t* data, uint64_t length, std::string& error);
    bool hasRgbaPixels() const;

    std::vector<uint8_t> m_pixels;
    Size m_size;
    int m_bpp;
    bool m_transparent{ false };
    std::vector<ImageFrame> m_frames;
    uint16_t m_loopCount{ 0 };
};
