#include "app/platform/cursorimage.h"

#include <gtest/gtest.h>

namespace {

PixelImage rgba(int width, int height, std::vector<uint8_t> pixels, std::vector<PixelImage::Frame> frames = {})
{
    PixelImage image;
    image.size = Size(width, height);
    image.channels = 4;
    image.pixels = std::move(pixels);
    image.frames = std::move(frames);
    return image;
}

TEST(CursorImageTest, ColoursArePremultipliedIntoArgb)
{
    const std::optional<CursorImage> cursor =
        CursorImage::fromPixels(rgba(4, 1, { 255, 0, 0, 255, 255, 255, 255, 128, 10, 20, 30, 0, 200, 100, 50, 1 }), Point(0, 0));
    ASSERT_TRUE(cursor);
    ASSERT_EQ(cursor->frames.size(), 1u);
    const std::vector<uint32_t> expected = { 0xffff0000, 0x80808080, 0x00000000, 0x01010000 };
    EXPECT_EQ(cursor->frames[0].argb, expected);
}

TEST(CursorImageTest, HotSpotIsKeptInsideThePicture)
{
    const struct
    {
        Point asked;
        Point kept;
    } cases[] = {
        { { 1, 2 }, { 1, 2 } },
        { { -5, -1 }, { 0, 0 } },
        { { 100, 3 }, { 2, 3 } },
    };
    for (const auto& c : cases) {
        const std::optional<CursorImage> cursor = CursorImage::fromPixels(rgba(3, 4, std::vector<uint8_t>(48, 255)), c.asked);
        ASSERT_TRUE(cursor);
        EXPECT_EQ(cursor->hotSpot, c.kept) << c.asked.x << "," << c.asked.y;
    }
}

TEST(CursorImageTest, AnimatedPictureGivesItsFramesAndDelays)
{
    const std::optional<CursorImage> cursor = CursorImage::fromPixels(
        rgba(1, 1, { 1, 2, 3, 255 }, { { { 255, 255, 255, 255 }, 100 }, { { 0, 0, 0, 255 }, -20 } }), Point(0, 0));
    ASSERT_TRUE(cursor);
    ASSERT_EQ(cursor->frames.size(), 2u);
    EXPECT_EQ(cursor->frames[0].argb, std::vector<uint32_t>{ 0xffffffff });
    EXPECT_EQ(cursor->frames[0].delay, 100);
    EXPECT_EQ(cursor->frames[1].argb, std::vector<uint32_t>{ 0xff000000 });
    EXPECT_EQ(cursor->frames[1].delay, 0);
}

TEST(CursorImageTest, RefusesPicturesTheDisplayCannotTake)
{
    PixelImage rgb = rgba(1, 1, { 1, 2, 3, 4 });
    rgb.channels = 3;
    const PixelImage cases[] = {
        rgb,
        rgba(0, 1, {}),
        rgba(2, -1, std::vector<uint8_t>(8)),
        rgba(2, 2, std::vector<uint8_t>(15)),
        // One short frame among whole ones.
        rgba(1, 1, { 1, 2, 3, 4 }, { { { 1, 2, 3, 4 }, 10 }, { { 1, 2, 3 }, 10 } }),
    };
    for (const PixelImage& image : cases)
        EXPECT_FALSE(CursorImage::fromPixels(image, Point(0, 0))) << image.size.width << "x" << image.size.height;
}

TEST(CursorImageTest, DecodesACursorFileAndRefusesJunk)
{
    // A 1 x 1 RGBA PNG, half transparent white.
    static const unsigned char png[] = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00,
        0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00, 0x0d, 0x49,
        0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xff, 0xff, 0x7f, 0x03, 0x00, 0x09, 0x7c, 0x03, 0x7e, 0x4e, 0xbb, 0x1b,
        0x5d, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82,
    };
    const std::string bytes(reinterpret_cast<const char*>(png), sizeof png);
    const std::optional<CursorImage> cursor = CursorImage::decode(bytes, Point(5, 5));
    ASSERT_TRUE(cursor);
    EXPECT_EQ(cursor->size, Size(1, 1));
    EXPECT_EQ(cursor->hotSpot, Point(0, 0));
    EXPECT_EQ(cursor->frames.at(0).argb, std::vector<uint32_t>{ 0x80808080 });
    EXPECT_FALSE(CursorImage::decode("", Point(0, 0)));
    EXPECT_FALSE(CursorImage::decode(bytes.substr(0, 30), Point(0, 0)));
}

}
