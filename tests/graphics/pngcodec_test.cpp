#include "graphics/textures/apngcodec.h"
#include "graphics/textures/imagelimits.h"
#include "imagefixtures.h"

#include "app/stdext/exception.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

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
    ApngOptions tooFew;
    tooFew.numFramesOverride = 1;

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
        { "more frames present than announced", writeApng(2, 2, twoFrames, tooFew) },
        { "bad crc in an fcTL", withChunk(apng, "IDAT", "fcTL", frameControl(0, twoFrames[0]), true) },
        { "bad crc in IHDR", flipByte(good, 29) },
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

namespace {

// Address space at its highest so far, in kB: counts what is allocated
// whether or not it is ever touched.
size_t peakVirtualKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmPeak:"))
            return std::stoul(line.substr(7));
    }
    return 0;
}

Bytes deflated(size_t zeros)
{
    const Bytes raw(zeros, 0);
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes out(size);
    compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9);
    out.resize(size);
    return out;
}

Bytes prefixed(std::initializer_list<uint8_t> head, const Bytes& tail)
{
    Bytes out(head);
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

}

// A chunk allocates no more than its file could fill: the length a text
// chunk claims and what compressed text or a profile inflates to.
TEST(PngCodec, ChunksAllocateWithinTheFilesSize)
{
    const Bytes good = rgbaPng(1, 1, solid(1, 1, Red));
    Bytes bomb(good.begin(), good.begin() + 33); // signature and IHDR
    bomb = withChunk(bomb, "NONE", "iTXt", { 'k', 0, 1, 0, 0, 0, 0x78, 0x9C }, false, 1'900'000'000);
    ASSERT_LT(bomb.size(), 100u);
    const Bytes inflating = deflated(10'000'000); // past libpng's own 8 MB default
    struct Case
    {
        const char* name;
        Bytes file;
        int result;
    };
    const std::vector<Case> cases = {
        { "iTXt claiming 1.9 GB", bomb, -1 },
        { "tEXt claiming 1.9 GB before IDAT", withChunk(good, "IDAT", "tEXt", { 'k', 0, 'v' }, false, 1'900'000'000), -1 },
        { "zTXt of 10 MB", withChunk(good, "IDAT", "zTXt", prefixed({ 'k', 0, 0 }, inflating)), 0 },
        { "iTXt of 10 MB", withChunk(good, "IDAT", "iTXt", prefixed({ 'k', 0, 1, 0, 0, 0 }, inflating)), 0 },
        { "iCCP of 10 MB", withChunk(good, "IDAT", "iCCP", prefixed({ 'p', 0, 0 }, inflating)), 0 },
    };
    // In a child process, whose peak starts where the parent stands.
    EXPECT_EXIT(
        {
            const size_t before = peakVirtualKb();
            for (const auto& c : cases) {
                DecodedPng png;
                const int result = decodePngMemory(c.file.data(), c.file.size(), &png);
                freeDecodedPng(png);
                const size_t grown = peakVirtualKb() - before;
                if (result != c.result || grown >= 64 * 1024) {
                    std::fprintf(stderr, "%s: result %d, peak grew %zu kB\n", c.name, result, grown);
                    std::_Exit(1);
                }
            }
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "");
}

// Damage that libpng shrugs off in a still image costs an APNG nothing
// either, and an APNG short of the frames it announces shows those it has.
TEST(PngCodec, AnimationsSurviveDamagedExtrasAndMissingFrames)
{
    const std::vector<ApngFrame> three = { { 1, 1, solid(1, 1, Red) }, { 1, 1, solid(1, 1, Green) }, { 1, 1, solid(1, 1, Blue) } };
    const Bytes apng = writeApng(1, 1, three);
    const Bytes text = { 'k', 0, 'v' };
    ApngOptions fiveAnnounced;
    fiveAnnounced.numFramesOverride = 5;
    ApngOptions billion;
    billion.numFramesOverride = 1'000'000'000;
    struct Case
    {
        const char* name;
        Bytes file;
        uint32_t frames;
    };
    const Case cases[] = {
        { "bad-CRC tEXt before the data", withChunk(apng, "IDAT", "tEXt", text, true), 3 },
        { "bad-CRC tEXt between frames", withChunk(apng, "fdAT", "tEXt", text, true), 3 },
        { "bad-CRC zTXt after the frames", withChunk(apng, "IEND", "zTXt", { 'k', 0, 0, 0x78, 0x9C }, true), 3 },
        { "acTL 5 with 3 fcTL", writeApng(1, 1, three, fiveAnnounced), 3 },
        { "acTL 10^9 with 3 fcTL", writeApng(1, 1, three, billion), 3 },
    };
    for (const auto& c : cases) {
        const auto d = decode(c.file);
        ASSERT_EQ(d->result, 0) << c.name;
        EXPECT_EQ(d->png.imageCount, c.frames) << c.name;
        EXPECT_EQ(d->png.animationFrames, c.frames) << c.name;
        ASSERT_NE(d->png.delays, nullptr) << c.name;
        EXPECT_EQ(d->rgba(0, 0, 0), Red) << c.name;
        EXPECT_EQ(d->rgba(2, 0, 0), Blue) << c.name;
    }

    // A damaged acTL is dropped: what is left is a still image.
    Bytes badAnimationControl = apng;
    badAnimationControl[33 + 8 + 8] ^= 0x01; // the acTL's CRC, after IHDR
    const auto still = decode(badAnimationControl);
    ASSERT_EQ(still->result, 0);
    EXPECT_EQ(still->png.imageCount, 1u);
    EXPECT_EQ(still->png.delays, nullptr);
    EXPECT_EQ(still->rgba(0, 0, 0), Red);
}

TEST(PngCodec, FailuresSayWhatFailed)
{
    const Bytes good = rgbaPng(1, 1, solid(1, 1, Red));
    DecodedPng png;
    std::string error;
    EXPECT_EQ(decodePngMemory(good.data(), good.size() - 20, &png, &error), -1);
    EXPECT_EQ(error, "png reader failure");
    EXPECT_EQ(decodePngMemory(good.data(), 0, &png, &error), -1);
    EXPECT_EQ(error, "no data");
    error.clear();
    ASSERT_EQ(decodePngMemory(good.data(), good.size(), &png, &error), 0);
    EXPECT_TRUE(error.empty());
    freeDecodedPng(png);
}
