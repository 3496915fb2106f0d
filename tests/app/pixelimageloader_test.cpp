#include "app/platform/pixelimageloader.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstring>

namespace {

std::string encodePng(int width, int height, png_uint_32 format, const std::vector<unsigned char>& pixels)
{
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = format;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr))
        return {};
    std::string data(size, '\0');
    png_image_write_to_memory(&image, data.data(), &size, 0, pixels.data(), 0, nullptr);
    data.resize(size);
    return data;
}

void putBigEndian(std::string& data, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        data[at + static_cast<size_t>(i)] = static_cast<char>((value >> (24 - 8 * i)) & 0xff);
}

TEST(PixelImageLoaderTest, DecodesWithTheStoredChannelCount)
{
    const struct
    {
        png_uint_32 format;
        std::vector<unsigned char> pixels;
        int channels;
        std::vector<unsigned char> decoded;
    } cases[] = {
        { PNG_FORMAT_RGBA, { 1, 2, 3, 4, 5, 6, 7, 8 }, 4, { 1, 2, 3, 4, 5, 6, 7, 8 } },
        { PNG_FORMAT_RGB, { 1, 2, 3, 4, 5, 6 }, 3, { 1, 2, 3, 4, 5, 6 } },
        // Gray pictures are widened; alpha keeps them at four channels.
        { PNG_FORMAT_GA, { 9, 200, 10, 100 }, 4, { 9, 9, 9, 200, 10, 10, 10, 100 } },
    };
    for (const auto& c : cases) {
        const PixelImagePtr image = PixelImageLoader::decodePng(encodePng(2, 1, c.format, c.pixels));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->size, Size(2, 1));
        EXPECT_EQ(image->channels, c.channels);
        EXPECT_EQ(image->pixels, c.decoded);
        EXPECT_TRUE(image->frames.empty());
    }
}

TEST(PixelImageLoaderTest, RefusesBrokenAndOversizedFiles)
{
    EXPECT_EQ(PixelImageLoader::decodePng(""), nullptr);
    EXPECT_EQ(PixelImageLoader::decodePng("not a picture at all"), nullptr);

    const std::string good = encodePng(1, 1, PNG_FORMAT_RGBA, { 1, 2, 3, 4 });
    ASSERT_FALSE(good.empty());
    EXPECT_EQ(PixelImageLoader::decodePng(good.substr(0, good.size() / 2)), nullptr);

    // The header claims 100000 x 100000 pixels, with a correct checksum.
    std::string huge = good;
    putBigEndian(huge, 16, 100000);
    putBigEndian(huge, 20, 100000);
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(huge.data() + 12), 17);
    putBigEndian(huge, 29, static_cast<uint32_t>(crc));
    EXPECT_EQ(PixelImageLoader::decodePng(huge), nullptr);
}

TEST(PixelImageLoaderTest, FileReaderAndLoaderCanBeReplaced)
{
    const std::string rgb = encodePng(1, 1, PNG_FORMAT_RGB, { 1, 2, 3 });
    std::string asked;
    PixelImageLoader::setFileReader([&](const std::string& file) -> std::optional<std::string> {
        asked = file;
        if (file == "missing")
            return std::nullopt;
        return rgb;
    });
    EXPECT_EQ(PixelImageLoader::load("missing"), nullptr);
    const PixelImagePtr image = PixelImageLoader::load("/cursors/arrow");
    EXPECT_EQ(asked, "/cursors/arrow");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->channels, 3);

    auto replacement = std::make_shared<PixelImage>();
    PixelImageLoader::setLoader([&](const std::string&) { return replacement; });
    EXPECT_EQ(PixelImageLoader::load("anything"), replacement);
    PixelImageLoader::setLoader(nullptr);
    PixelImageLoader::setFileReader(nullptr);
}

}
