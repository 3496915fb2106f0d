#include "graphics/textures/image.h"
#include "graphics/textures/imagelimits.h"
#include "imagefixtures.h"
#include "resources/vfs_session.h"

#include "app/platform/pixelimageloader.h"
#include "app/stdext/exception.h"
#include "graphics/textures/apngcodec.h"
#include "graphics/textures/imagepixelloader.h"

#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <limits>

using namespace fixtures;

namespace {

ImagePtr fromBytes(const Bytes& bytes)
{
    return Image::loadFromMemory(bytes.data(), bytes.size());
}

uint32_t pixelAt(const Image& image, int x, int y)
{
    uint32_t v;
    std::memcpy(&v, image.getPixels().data() + (static_cast<size_t>(y) * image.getWidth() + x) * 4, 4);
    return v;
}

ImagePtr rgbaImage(int width, int height, std::initializer_list<uint32_t> pixels)
{
    auto image = std::make_shared<Image>(Size(width, height), 4);
    std::memcpy(image->getPixelData(), std::data(pixels), pixels.size() * 4);
    return image;
}

std::vector<GifFrame> gifFrames(size_t count, std::initializer_list<int> delays = {})
{
    std::vector<GifFrame> frames(count);
    for (size_t i = 0; i < count; ++i) {
        frames[i].indices = { static_cast<uint8_t>(i % 2) };
        if (i < delays.size())
            frames[i].delayCs = std::data(delays)[i];
    }
    return frames;
}

Bytes jpegBytes(int width, int height)
{
    Bytes rgb(static_cast<size_t>(width) * height * 3, 200);
    Bytes out;
    stbi_write_jpg_to_func(
        [](void* context, void* data, int size) {
            auto* bytes = static_cast<Bytes*>(context);
            bytes->insert(bytes->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        },
        &out, width, height, 3, rgb.data(), 90);
    return out;
}

}

TEST(ImageLoading, TransparentHintCountsZeroBytes)
{
    const std::pair<uint32_t, bool> cases[] = { { 0xFFFFFFFF, false }, { 0xFF000000, true } };
    for (const auto& [colour, transparent] : cases) {
        const auto image = fromBytes(rgbaPng(2, 2, solid(2, 2, colour)));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->hasTransparentPixel(), transparent) << std::hex << colour;
    }
    Bytes oneClear = solid(2, 2, 0xFFFFFFFF);
    std::memset(oneClear.data(), 0, 4);
    EXPECT_TRUE(fromBytes(rgbaPng(2, 2, oneClear))->hasTransparentPixel());
}

TEST(ImageLoading, PngAnimationsBecomeFrames)
{
    ApngOptions hidden;
    hidden.hiddenDefault = true;
    hidden.defaultRgba = solid(1, 1, 0xFFFF0000);
    hidden.plays = 5;
    const std::vector<ApngFrame> frames = { { 1, 1, solid(1, 1, 0xFF0000FF), 0, 0, 1, 5 },
                                            { 1, 1, solid(1, 1, 0xFF00FF00), 0, 0, 3, 100 } };
    const auto image = fromBytes(writeApng(1, 1, frames, hidden));
    ASSERT_TRUE(image);
    EXPECT_EQ(pixelAt(*image, 0, 0), 0xFF0000FFu); // the first animation frame, not the hidden image
    ASSERT_EQ(image->getFrames().size(), 2u);
    EXPECT_EQ(pixelAt(*image->getFrames()[0].image, 0, 0), 0xFF0000FFu);
    EXPECT_EQ(pixelAt(*image->getFrames()[1].image, 0, 0), 0xFF00FF00u);
    EXPECT_EQ(image->getFrames()[0].delay, 200);
    EXPECT_EQ(image->getFrames()[1].delay, 30);
    EXPECT_EQ(image->getLoopCount(), 0); // plays are not carried over

    // One animation frame is a still image.
    const auto still = fromBytes(writeApng(1, 1, { frames[0] }));
    ASSERT_TRUE(still);
    EXPECT_FALSE(still->isAnimated());
}

TEST(ImageLoading, GifLoopCountsAndDelays)
{
    const std::pair<int, uint16_t> loops[] = { { -1, 1 }, { 0, 0 }, { 2, 3 }, { 65535, 65535 } };
    for (const auto& [repeat, loopCount] : loops) {
        const auto image = fromBytes(writeGif(1, 1, gifFrames(3), repeat));
        ASSERT_TRUE(image) << repeat;
        EXPECT_EQ(image->getFrames().size(), 3u);
        EXPECT_EQ(image->getLoopCount(), loopCount) << repeat;
    }

    // Delays in centiseconds: none, 0 and 1 (10 ms) become 100 ms.
    const auto image = fromBytes(writeGif(1, 1, gifFrames(6, { -1, 0, 1, 2, 7000, 65535 })));
    ASSERT_TRUE(image);
    const int expected[] = { 100, 100, 100, 20, 65535, 65535 };
    ASSERT_EQ(image->getFrames().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(image->getFrames()[i].delay, expected[i]) << i;
    EXPECT_EQ(pixelAt(*image->getFrames()[0].image, 0, 0), 0xFF000000u);
    EXPECT_EQ(pixelAt(*image->getFrames()[1].image, 0, 0), 0xFFFFFFFFu);

    // A single frame is still, whatever loop block it has.
    const auto single = fromBytes(writeGif(1, 1, gifFrames(1), 0));
    ASSERT_TRUE(single);
    EXPECT_FALSE(single->isAnimated());
    EXPECT_EQ(single->getLoopCount(), 0);
}

TEST(ImageLoading, GifFramesRestoringThePreviousFrameDecode)
{
    // Frames from the third on restore "the previous frame": the decoder
    // underneath read before its own buffer for them.
    auto frames = gifFrames(5, { 5, 5, 5, 5, 5 });
    for (auto& frame : frames)
        frame.disposal = 3;
    const auto image = fromBytes(writeGif(1, 1, frames, 0));
    ASSERT_TRUE(image);
    ASSERT_EQ(image->getFrames().size(), 5u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(pixelAt(*image->getFrames()[i].image, 0, 0), i % 2 ? 0xFFFFFFFFu : 0xFF000000u) << i;
}

TEST(ImageLoading, OversizedGifAnimationKeepsItsFirstFrame)
{
    LogCapture log;
    const auto image = fromBytes(writeGif(64, 64, gifFrames(1025)));
    ASSERT_TRUE(image);
    EXPECT_FALSE(image->isAnimated());
    EXPECT_EQ(image->getSize(), Size(64, 64));
    EXPECT_TRUE(log.contains("GIF animation too large (64x64, 1025 frames); only the first frame is shown."));

    const auto atLimit = fromBytes(writeGif(1, 1, gifFrames(1024)));
    ASSERT_TRUE(atLimit);
    EXPECT_EQ(atLimit->getFrames().size(), 1024u);
}

TEST(ImageLoading, JpegDecodes)
{
    const auto image = fromBytes(jpegBytes(16, 8));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getSize(), Size(16, 8));
    EXPECT_EQ(image->getBpp(), 4);
    const uint8_t* p = image->getPixels().data();
    EXPECT_NEAR(p[0], 200, 2);
    EXPECT_EQ(p[3], 255);
}

TEST(ImageLoading, BadInputGivesNothingSilently)
{
    const Bytes gif = writeGif(2, 1, gifFrames(2), 0);
    Bytes cutInSubBlock(gif.begin(), gif.end() - 4);
    Bytes badBlock = gif;
    badBlock[13 + 6] = 0x99; // the first block after the colour table
    Bytes oddControl = writeGif(1, 1, gifFrames(2, { 5, 5 }), 0);
    oddControl[13 + 6 + 19 + 2] = 5; // a graphic control of five bytes
    oddControl.insert(oddControl.begin() + 13 + 6 + 19 + 7, 0);
    Bytes bigGif = gif;
    bigGif[6] = 0x00, bigGif[7] = 0x50, bigGif[8] = 0x00, bigGif[9] = 0x50; // 20480 x 20480
    Bytes random(300);
    for (size_t i = 0; i < random.size(); ++i)
        random[i] = static_cast<uint8_t>(i * 131 + 17);

    const std::pair<const char*, Bytes> cases[] = {
        { "empty", {} },
        { "FF D8 FF junk", { 0xFF, 0xD8, 0xFF, 0x00, 0x01, 0x02, 0x03 } },
        { "gif cut inside a sub-block", cutInSubBlock },
        { "gif with an unknown block", badBlock },
        { "gif with an odd-sized graphic control", oddControl },
        { "gif header only", Bytes(gif.begin(), gif.begin() + 12) },
        { "gif past the side limit", bigGif },
        { "random bytes", random },
    };
    LogCapture log;
    for (const auto& [name, bytes] : cases)
        EXPECT_FALSE(fromBytes(bytes)) << name;
    EXPECT_FALSE(Image::loadFromMemory(nullptr, 10));
    EXPECT_TRUE(log.empty());
}

TEST(ImageLoading, QrCodes)
{
    const auto image = Image::fromQRCode("abc", 2);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getSize(), Size(25, 25));
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 25; ++x)
            ASSERT_EQ(pixelAt(*image, x, y), 0xFFFFFFFFu) << x << "," << y;
    }
    EXPECT_EQ(pixelAt(*image, 2, 2), 0xFF000000u); // finder pattern corner

    LogCapture log;
    const std::string tooLong(8000, '7');
    EXPECT_FALSE(Image::fromQRCode(tooLong, 0));
    EXPECT_TRUE(log.contains("Failed to encode qr-code: '" + tooLong + "': "));

    // A negative border crops the symbol: the finder corner moves out.
    const auto cropped = Image::fromQRCode("abc", -2);
    ASSERT_TRUE(cropped);
    EXPECT_EQ(cropped->getSize(), Size(17, 17));
    EXPECT_EQ(pixelAt(*cropped, 0, 0), 0xFF000000u); // module (2, 2), inside the finder
    // Borders whose image would wrap int or pass the side cap are refused
    // before anything is drawn.
    for (const int border : { std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 1 << 30, -11, 8200 }) {
        EXPECT_FALSE(Image::fromQRCode("abc", border)) << border;
        EXPECT_TRUE(log.contains("Failed to encode qr-code: 'abc': border " + std::to_string(border))) << border;
    }
}

TEST(ImageOperations, NextMipmap)
{
    // 3 x 3: the top-left 2 x 2 block; a pixel below alpha 16 does not count.
    const auto image = rgbaImage(3, 3,
                                 { 0xFF0000C8, 0xFF000064, 0xFFFFFFFF,  //
                                   0x0FFFFFFF, 0xFF000032, 0xFFFFFFFF,  //
                                   0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF });
    ASSERT_TRUE(image->nextMipmap());
    EXPECT_EQ(image->getSize(), Size(1, 1));
    EXPECT_EQ(pixelAt(*image, 0, 0), 0xBF000074u); // red 350 / 3, alpha 765 / 4
    EXPECT_FALSE(image->nextMipmap());

    // One pixel wide: pairs are averaged.
    const auto column = rgbaImage(1, 4, { 0xFF000010, 0xFF000030, 0x80000000, 0x80FFFFFF });
    ASSERT_TRUE(column->nextMipmap());
    EXPECT_EQ(column->getSize(), Size(1, 2));
    EXPECT_EQ(pixelAt(*column, 0, 0), 0xFF000020u);
    EXPECT_EQ(pixelAt(*column, 0, 1), 0x807F7F7Fu);
    const auto row = rgbaImage(2, 1, { 0xFF000010, 0xFF000030 });
    ASSERT_TRUE(row->nextMipmap());
    EXPECT_EQ(pixelAt(*row, 0, 0), 0xFF000020u);

    Image empty(Size(0, 0), 4);
    EXPECT_FALSE(empty.nextMipmap());
}

TEST(ImageOperations, PixelOperations)
{
    auto image = rgbaImage(2, 2, { 0xFF0000FF, 0x00000000, 0x12345678, 0xFF0000FF });
    image->fillNonEmpty(Color(0xFF00FF00u));
    EXPECT_EQ(pixelAt(*image, 1, 0), 0u);
    EXPECT_EQ(pixelAt(*image, 0, 1), 0xFF00FF00u);

    image = rgbaImage(2, 1, { 0xFF0000FF, 0xFF00FF00 });
    image->recolorMask(Color(0xFF0000FFu), Color(0xFFFFFFFFu), Color(0u));
    EXPECT_EQ(pixelAt(*image, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(pixelAt(*image, 1, 0), 0u);

    image = rgbaImage(2, 2, { 1, 2, 3, 4 });
    image->flipVertically();
    EXPECT_EQ(pixelAt(*image, 0, 0), 3u);
    EXPECT_EQ(pixelAt(*image, 1, 1), 2u);
    image->fillAlpha(0x80);
    EXPECT_EQ(pixelAt(*image, 0, 0), 0x80000003u);
    image = rgbaImage(1, 1, { 0x44332211 });
    image->swapRedBlue();
    EXPECT_EQ(pixelAt(*image, 0, 0), 0x44112233u);
}

TEST(ImageOperations, BlitAndPasteClipToTheDestination)
{
    auto target = rgbaImage(2, 2, { 1, 1, 1, 1 });
    const auto source = rgbaImage(2, 2, { 0xFF0000AA, 0x000000BB, 0xFF0000CC, 0xFF0000DD });
    target->blit(Point(1, 1), source);
    EXPECT_EQ(pixelAt(*target, 1, 1), 0xFF0000AAu);
    EXPECT_EQ(pixelAt(*target, 0, 0), 1u);
    target->blit(Point(-1, -1), source);
    EXPECT_EQ(pixelAt(*target, 0, 0), 0xFF0000DDu);
    target->blit(Point(0, 0), nullptr);
    target->blit(Point(5, -9), source);

    target = rgbaImage(2, 2, { 1, 1, 1, 1 });
    target->blit(Point(0, 0), source);
    EXPECT_EQ(pixelAt(*target, 1, 0), 1u); // alpha 0 leaves the destination

    auto small = rgbaImage(1, 1, { 7 });
    small->paste(source);
    EXPECT_EQ(pixelAt(*small, 0, 0), 0xFF0000AAu);
    target->paste(small);
    EXPECT_EQ(pixelAt(*target, 0, 0), 0xFF0000AAu);
    EXPECT_EQ(pixelAt(*target, 1, 1), 0xFF0000DDu);
}

TEST(ImageOperations, ImagesOfOtherPixelSizesAreLeftAlone)
{
    const uint8_t rgb[6] = { 1, 2, 3, 4, 5, 6 };
    Image image(Size(2, 1), 3, rgb);
    image.fillAlpha(0);
    image.swapRedBlue();
    image.flipVertically();
    image.fillNonEmpty(Color(0u));
    image.recolorMask(Color(0u), Color(0u), Color(0u));
    image.blit(Point(0, 0), rgbaImage(1, 1, { 0xFFFFFFFF }));
    image.paste(rgbaImage(1, 1, { 0xFFFFFFFF }));
    EXPECT_FALSE(image.nextMipmap());
    EXPECT_EQ(std::memcmp(image.getPixels().data(), rgb, 6), 0);
}

class ImageFiles : public VfsSession
{
};

TEST_F(ImageFiles, SavePngRoundTripsThroughTheWriteDirectory)
{
    auto image = rgbaImage(3, 1, { 0xFF0000FF, 0x8000FF00, 0x00000000 });
    image->savePNG("/shot.png");
    const std::string written = readDisk(writeDir() / "shot.png");
    ASSERT_FALSE(written.empty());
    const auto loaded = Image::loadFromMemory(reinterpret_cast<const uint8_t*>(written.data()), written.size());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->getPixels(), image->getPixels());

    writeDisk(dataDir() / "pictures" / "icon.png", written);
    const auto byName = Image::load("/pictures/icon");
    ASSERT_TRUE(byName);
    EXPECT_EQ(byName->getPixels(), image->getPixels());
}

TEST_F(ImageFiles, FailuresReachTheCallerOrTheLog)
{
    auto image = rgbaImage(1, 1, { 0xFFFFFFFF });
    try {
        image->savePNG("/missing-folder/shot.png");
        ADD_FAILURE() << "saved into a missing folder";
    } catch (const stdext::exception& e) {
        EXPECT_TRUE(std::string_view(e.what()).starts_with("failed to create file '/missing-folder/shot.png': ")) << e.what();
    }
    const uint8_t rgb[3] = {};
    EXPECT_THROW(Image(Size(1, 1), 3, rgb).savePNG("/rgb.png"), stdext::exception);

    LogCapture log;
    EXPECT_FALSE(Image::load("/nothing/here"));
    EXPECT_TRUE(log.contains("Unable to load image '/nothing/here.png': "));

    // A file that is there but does not decode: one line each, until it
    // decodes again.
    writeDisk(dataDir() / "junk.png", "not an image at all");
    const Bytes whole = rgbaPng(1, 1, solid(1, 1, 0xFFFFFFFF));
    ASSERT_GT(whole.size(), 20u);
    const Bytes cut(whole.begin(), whole.end() - 20);
    writeDisk(dataDir() / "cut.png", std::string(cut.begin(), cut.end()));
    const size_t before = log.lines().size();
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(Image::load("/junk.png"));
        EXPECT_FALSE(Image::load("/cut"));
    }
    ASSERT_EQ(log.lines().size(), before + 2);
    EXPECT_TRUE(log.contains("Unable to load image '/junk.png': not a PNG, JPEG or GIF image"));
    EXPECT_TRUE(log.contains("Unable to load image '/cut.png': damaged PNG: png reader failure"));

    const Bytes fixed = rgbaPng(1, 1, solid(1, 1, 0xFFFFFFFF));
    writeDisk(dataDir() / "cut.png", std::string(fixed.begin(), fixed.end()));
    EXPECT_TRUE(Image::load("/cut"));
    writeDisk(dataDir() / "cut.png", std::string(cut.begin(), cut.end()));
    EXPECT_FALSE(Image::load("/cut"));
    EXPECT_EQ(log.lines().size(), before + 3);
}

// Window icons and cursors load through the image loading once it is
// installed, animated pictures with their frames.
TEST_F(ImageFiles, IconsAndCursorsLoadThroughTheImageLoader)
{
    const std::vector<ApngFrame> frames = { { 2, 1, solid(2, 1, 0xFF0000FF), 0, 0, 1, 5 },
                                            { 2, 1, solid(2, 1, 0xFF00FF00), 0, 0, 3, 100 } };
    const Bytes apng = writeApng(2, 1, frames);
    writeDisk(dataDir() / "cursors" / "busy.png", std::string(apng.begin(), apng.end()));

    ImagePixelLoader::install();
    const PixelImagePtr cursor = PixelImageLoader::load("/cursors/busy");
    const PixelImagePtr missing = PixelImageLoader::load("/cursors/none");
    PixelImageLoader::setLoader(nullptr);

    ASSERT_TRUE(cursor);
    EXPECT_EQ(cursor->size, Size(2, 1));
    EXPECT_EQ(cursor->channels, 4);
    EXPECT_EQ(cursor->pixels, solid(2, 1, 0xFF0000FF));
    ASSERT_EQ(cursor->frames.size(), 2u);
    EXPECT_EQ(cursor->frames[0].delay, 200);
    EXPECT_EQ(cursor->frames[1].delay, 30);
    EXPECT_EQ(cursor->frames[1].pixels, solid(2, 1, 0xFF00FF00));
    EXPECT_FALSE(missing);
}
