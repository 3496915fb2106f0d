#include "graphics/apngcodec.h"
#include "graphics/imagelimits.h"
#include "imagefixtures.h"

#include "app/stdext/exception.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace fixtures;

namespace {

struct Decoded
{
    DecodedPng png{};
    int result{ -1 };
    ~Decoded() { freeDecodedPng(png); }
    const uint8_t* pixel(uint32_t image, uint32_t x, uint32_t y) const
    {
        return png.pixels + (size_t{ image } * png.width * png.height + size_t{ y } * png.width + x) * 4;
    }
    uint32_t rgba(uint32_t image, uint32_t x, uint32_t y) const
    {
        uint32_t v;
        std::memcpy(&v, pixel(image, x, y), 4);
        return v;
    }
};

std::unique_ptr<Decoded> decode(const Bytes& bytes)
{
    auto out = std::make_unique<Decoded>();
    std::stringstream stream(std::string(bytes.begin(), bytes.end()));
    stream.seekg(5); // the decoder reads from the start whatever the position
    out->result = decodePng(stream, &out->png);
    return out;
}

constexpr uint32_t Red = 0xFF0000FF;
constexpr uint32_t Green = 0xFF00FF00;
constexpr uint32_t Blue = 0xFFFF0000;

}

TEST(PngCodec, StillImagesBecomeRgba)
{
    {
        PngOptions palette;
        palette.colorType = PNG_COLOR_TYPE_PALETTE;
        palette.palette = { { 10, 20, 30 } };
        palette.trns = { 77 };
        const auto d = decode(writePng(1, 1, { 0 }, palette));
        ASSERT_EQ(d->result, 0);
        EXPECT_EQ(d->rgba(0, 0, 0), 0x4D1E140Au);
        EXPECT_EQ(d->png.imageCount, 1u);
        EXPECT_EQ(d->png.animationFrames, 1u);
        EXPECT_EQ(d->png.firstFrame, 0u);
        EXPECT_EQ(d->png.plays, 0u);
        EXPECT_EQ(d->png.delays, nullptr);
        EXPECT_EQ(d->png.bytesPerPixel, 4);
        EXPECT_EQ(d->png.colorType, 6);
    }
    {
        PngOptions grey16;
        grey16.colorType = PNG_COLOR_TYPE_GRAY;
        grey16.bitDepth = 16;
        const auto d = decode(writePng(2, 1, { 0x80, 0x01, 0xFF, 0xFF }, grey16));
        ASSERT_EQ(d->result, 0);
        EXPECT_EQ(d->rgba(0, 0, 0), 0xFF808080u);
        EXPECT_EQ(d->rgba(0, 1, 0), 0xFFFFFFFFu);
    }
    {
        // Interlaced and plain twins decode to the same pixels.
        Bytes rgba(13 * 11 * 4);
        for (size_t i = 0; i < rgba.size(); ++i)
            rgba[i] = static_cast<uint8_t>(i * 7 + 3);
        PngOptions interlaced;
        interlaced.interlaced = true;
        const auto plain = decode(writePng(13, 11, rgba));
        const auto adam7 = decode(writePng(13, 11, rgba, interlaced));
        ASSERT_EQ(plain->result, 0);
        ASSERT_EQ(adam7->result, 0);
        EXPECT_EQ(std::memcmp(plain->png.pixels, rgba.data(), rgba.size()), 0);
        EXPECT_EQ(std::memcmp(adam7->png.pixels, rgba.data(), rgba.size()), 0);
    }
    {
        PngOptions greyAlpha;
        greyAlpha.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
        const auto d = decode(writePng(1, 1, { 0x40, 0x20 }, greyAlpha));
        ASSERT_EQ(d->result, 0);
        EXPECT_EQ(d->rgba(0, 0, 0), 0x20404040u);
    }
}

TEST(PngCodec, AnimationsComposeByBlendAndDispose)
{
    {
        // The first animation frame's dispose previous acts as background:
        // the hidden default image under it is cleared, not restored.
        ApngOptions hidden;
        hidden.hiddenDefault = true;
        hidden.defaultRgba = solid(2, 1, Blue);
        std::vector<ApngFrame> frames = { { 1, 1, solid(1, 1, 0x400000FF) }, { 1, 1, solid(1, 1, Green), 1, 0 } };
        frames[0].dispose = 2;
        frames[0].blend = 1; // forced to source on the first frame
        const auto d = decode(writeApng(2, 1, frames, hidden));
        ASSERT_EQ(d->result, 0);
        ASSERT_EQ(d->png.imageCount, 3u);
        EXPECT_EQ(d->rgba(1, 0, 0), 0x400000FFu);
        EXPECT_EQ(d->rgba(1, 1, 0), Blue);
        EXPECT_EQ(d->rgba(2, 0, 0), 0u);
        EXPECT_EQ(d->rgba(2, 1, 0), Green);
    }
    {
        // Blend over: 50% white over red, and dispose none keeps frame 0.
        std::vector<ApngFrame> frames = { { 2, 1, solid(2, 1, Red) }, { 1, 1, solid(1, 1, 0x80FFFFFF), 1, 0 } };
        frames[1].blend = 1;
        const auto d = decode(writeApng(2, 1, frames));
        ASSERT_EQ(d->result, 0);
        EXPECT_EQ(d->rgba(1, 0, 0), Red);
        const uint8_t* p = d->pixel(1, 1, 0);
        EXPECT_EQ(p[0], (255 * 128 + 255 * 127) / 255);
        EXPECT_EQ(p[1], (255 * 128) / 255);
        EXPECT_EQ(p[3], 255);
    }
    {
        // Dispose previous on a later frame restores the canvas before it.
        std::vector<ApngFrame> frames = { { 2, 1, solid(2, 1, Red) }, { 1, 1, solid(1, 1, Green) }, { 1, 1, solid(1, 1, Blue), 1, 0 } };
        frames[1].dispose = 2;
        frames[2].blend = 1;
        const auto d = decode(writeApng(2, 1, frames));
        ASSERT_EQ(d->result, 0);
        EXPECT_EQ(d->rgba(1, 0, 0), Green);
        EXPECT_EQ(d->rgba(2, 0, 0), Red);
        EXPECT_EQ(d->rgba(2, 1, 0), Blue);
    }
    {
        // A hidden default image: one more image than frames, delays from image 1.
        ApngOptions hidden;
        hidden.hiddenDefault = true;
        hidden.defaultRgba = solid(1, 1, Blue);
        hidden.plays = 3;
        std::vector<ApngFrame> frames = { { 1, 1, solid(1, 1, Red), 0, 0, 1, 2 }, { 1, 1, solid(1, 1, Green), 0, 0, 1, 4 } };
        const auto d = decode(writeApng(1, 1, frames, hidden));
        ASSERT_EQ(d->result, 0);
        EXPECT_EQ(d->png.imageCount, 3u);
        EXPECT_EQ(d->png.firstFrame, 1u);
        EXPECT_EQ(d->png.animationFrames, 2u);
        EXPECT_EQ(d->png.plays, 3u);
        EXPECT_EQ(d->rgba(0, 0, 0), Blue);
        EXPECT_EQ(d->rgba(1, 0, 0), Red);
        EXPECT_EQ(d->rgba(2, 0, 0), Green);
        ASSERT_NE(d->png.delays, nullptr);
        EXPECT_EQ(d->png.delays[0], 500);
        EXPECT_EQ(d->png.delays[1], 250);
    }
}

TEST(PngCodec, FrameDelaysInMilliseconds)
{
    struct Case
    {
        uint16_t num, den, ms;
    };
    const Case cases[] = { { 3, 0, 30 }, { 0, 0, 0 }, { 0, 7, 0 }, { 100, 1, 65535 }, { 1, 10, 100 }, { 7, 1000, 7 } };
    std::vector<ApngFrame> frames;
    for (const auto& c : cases)
        frames.push_back({ 1, 1, solid(1, 1, Red), 0, 0, c.num, c.den });
    const auto d = decode(writeApng(1, 1, frames));
    ASSERT_EQ(d->result, 0);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(d->png.delays[i], cases[i].ms) << cases[i].num << "/" << cases[i].den;
}

TEST(PngCodec, EncodeRoundTripsOneToFourChannels)
{
    for (int channels = 1; channels <= 4; ++channels) {
        Bytes pixels(3 * 2 * static_cast<size_t>(channels));
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<uint8_t>(40 * i + 9);
        std::stringstream encoded;
        encodePng(encoded, 3, 2, channels, pixels.data());
        const std::string bytes = encoded.str();
        const auto d = decode(Bytes(bytes.begin(), bytes.end()));
        ASSERT_EQ(d->result, 0) << channels;
        for (size_t p = 0; p < 6; ++p) {
            const uint8_t* src = pixels.data() + p * static_cast<size_t>(channels);
            const uint8_t* got = d->png.pixels + p * 4;
            const uint8_t expected[4] = { src[0], channels >= 3 ? src[1] : src[0], channels >= 3 ? src[2] : src[0],
                                          channels == 2 ? src[1] : channels == 4 ? src[3] : uint8_t{ 255 } };
            EXPECT_EQ(std::memcmp(got, expected, 4), 0) << channels << " channels, pixel " << p;
        }
    }
}

TEST(PngCodec, EncodeRefusesWithItsMessage)
{
    const uint8_t pixels[20] = {};
    struct Case
    {
        uint32_t width, height;
        int channels;
        const uint8_t* pixels;
        const char* message;
    };
    const Case cases[] = {
        { 1, 1, 5, pixels, "failed to save PNG: unsupported channel count" },
        { 1, 1, 0, pixels, "failed to save PNG: unsupported channel count" },
        { 0, 1, 4, pixels, "failed to save PNG: invalid image" },
        { 1, 0, 4, pixels, "failed to save PNG: invalid image" },
        { 1, 1, 4, nullptr, "failed to save PNG: invalid image" },
    };
    for (const auto& c : cases) {
        std::stringstream out;
        try {
            encodePng(out, c.width, c.height, c.channels, c.pixels);
            ADD_FAILURE() << c.message;
        } catch (const stdext::exception& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(PngCodec, BadInputFailsWithZeroedRecord)
{
    const Bytes good = rgbaPng(2, 2, solid(2, 2, Red));
    std::vector<ApngFrame> twoFrames = { { 2, 2, solid(2, 2, Red) }, { 1, 1, solid(1, 1, Green) } };
    const Bytes apng = writeApng(2, 2, twoFrames);

    auto flipByte = [](Bytes bytes, size_t at) {
        bytes[at] ^= 0x5A;
        return bytes;
    };
    auto outside = twoFrames;
    outside[1].x = 2;
    auto zeroWidth = twoFrames;
    zeroWidth[1].controlWidth = 0;
    ApngOptions swapped;
    swapped.swapSequence = true;
    ApngOptions tooMany;
    tooMany.numFramesOverride = 3;
    ApngOptions tooFew;
    tooFew.numFramesOverride = 1;
    ApngOptions huge;
    huge.numFramesOverride = 0x7FFFFFFF;

    Bytes bigHeader = good;
    bigHeader[16] = 0, bigHeader[17] = 0, bigHeader[18] = 0xEA, bigHeader[19] = 0x60; // width 60000
    bigHeader[20] = 0, bigHeader[21] = 0, bigHeader[22] = 0xEA, bigHeader[23] = 0x60; // height 60000
    const uint32_t crc = static_cast<uint32_t>(crc32(0, bigHeader.data() + 12, 17));
    bigHeader[29] = static_cast<uint8_t>(crc >> 24), bigHeader[30] = static_cast<uint8_t>(crc >> 16);
    bigHeader[31] = static_cast<uint8_t>(crc >> 8), bigHeader[32] = static_cast<uint8_t>(crc);

    // An fdAT with no fcTL after the default image.
    Bytes strayData = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
    {
        PngParts parts = splitPng(good);
        appendChunk(strayData, "IHDR", parts.ihdr);
        Bytes actl;
        putBe32(actl, 1);
        putBe32(actl, 0);
        appendChunk(strayData, "acTL", actl);
        appendChunk(strayData, "fcTL", frameControl(0, twoFrames[0]));
        appendChunk(strayData, "IDAT", parts.idat);
        Bytes fdat;
        putBe32(fdat, 1);
        fdat.insert(fdat.end(), parts.idat.begin(), parts.idat.end());
        appendChunk(strayData, "fdAT", fdat);
        appendChunk(strayData, "IEND", {});
    }

    const std::pair<const char*, Bytes> cases[] = {
        { "empty", {} },
        { "signature only", Bytes(good.begin(), good.begin() + 8) },
        { "truncated png", Bytes(good.begin(), good.end() - 20) },
        { "truncated apng", Bytes(apng.begin(), apng.end() - 30) },
        { "bad crc in png data", flipByte(good, good.size() - 20) },
        { "bad crc in apng", flipByte(apng, apng.size() - 16) },
        { "frame outside the canvas", writeApng(2, 2, outside) },
        { "frame of width zero", writeApng(2, 2, zeroWidth) },
        { "sequence out of order", writeApng(2, 2, twoFrames, swapped) },
        { "fdAT without its fcTL", strayData },
        { "more frames announced than present", writeApng(2, 2, twoFrames, tooMany) },
        { "fewer frames announced than present", writeApng(2, 2, twoFrames, tooFew) },
        { "2^31-1 frames on 1x1", writeApng(1, 1, { { 1, 1, solid(1, 1, Red) } }, huge) },
        { "60000 x 60000 header", bigHeader },
        { "jpeg bytes", { 0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10 } },
    };
    for (const auto& [name, bytes] : cases) {
        const auto d = decode(bytes);
        EXPECT_EQ(d->result, -1) << name;
        const DecodedPng zero{};
        EXPECT_EQ(std::memcmp(&d->png, &zero, sizeof(zero)), 0) << name;
    }
    DecodedPng unused;
    std::stringstream stream;
    EXPECT_EQ(decodePng(stream, nullptr), -1);
    EXPECT_EQ(decodePng(stream, &unused), -1);
}

TEST(PngCodec, SidesAndPixelsStayWithinTheLimits)
{
    ImageLimits::setMaxSide(64);
    const auto atLimit = decode(rgbaPng(64, 1, solid(64, 1, Red)));
    const auto overLimit = decode(rgbaPng(65, 1, solid(65, 1, Red)));
    ImageLimits::setMaxSide(ImageLimits::DefaultMaxSide);
    EXPECT_EQ(atLimit->result, 0);
    EXPECT_EQ(overLimit->result, -1);

    // 4097 x 4096 is one row past the pixel cap.
    EXPECT_TRUE(ImageLimits::fits(4096, 4096));
    EXPECT_FALSE(ImageLimits::fits(4097, 4096));
    EXPECT_FALSE(ImageLimits::fits(4096, 4096, 2));
    EXPECT_FALSE(ImageLimits::fits(1, 1, 0x7FFFFFFF));
    EXPECT_FALSE(ImageLimits::fits(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu));
}
