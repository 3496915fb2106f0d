#include "app/platform/pixelimageloader.h"

#include <png.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>

namespace {

// Far above any icon or cursor; a file that claims more is refused before
// its pixels are allocated.
constexpr png_uint_32 MaxSide = 4096;

struct State
{
    std::mutex mutex;
    PixelImageLoader::FileReader reader;
    PixelImageLoader::Loader loader;
};

State& state()
{
    static State instance;
    return instance;
}

std::optional<std::string> readDiskFile(const std::string& file)
{
    for (const std::string& name : { file, file + ".png" }) {
        std::ifstream in(name, std::ios::binary);
        if (in)
            return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return std::nullopt;
}

}

PixelImagePtr PixelImageLoader::load(const std::string& file)
{
    Loader loader;
    FileReader reader;
    {
        std::lock_guard lock(state().mutex);
        loader = state().loader;
        reader = state().reader;
    }
    if (loader)
        return loader(file);
    const std::optional<std::string> data = reader ? reader(file) : readDiskFile(file);
    if (!data)
        return nullptr;
    return decodePng(*data);
}

void PixelImageLoader::setFileReader(FileReader reader)
{
    std::lock_guard lock(state().mutex);
    state().reader = std::move(reader);
}

void PixelImageLoader::setLoader(Loader loader)
{
    std::lock_guard lock(state().mutex);
    state().loader = std::move(loader);
}

PixelImagePtr PixelImageLoader::decodePng(const std::string& data)
{
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data.data(), data.size()))
        return nullptr;
    if (image.width == 0 || image.height == 0 || image.width > MaxSide || image.height > MaxSide) {
        png_image_free(&image);
        return nullptr;
    }

    auto result = std::make_shared<PixelImage>();
    const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    result->channels = alpha ? 4 : 3;
    result->size = Size(static_cast<int>(image.width), static_cast<int>(image.height));
    result->pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, result->pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return nullptr;
    }
    return result;
}
