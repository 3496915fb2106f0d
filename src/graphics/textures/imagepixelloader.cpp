#include "graphics/textures/imagepixelloader.h"

#include "app/platform/pixelimageloader.h"
#include "graphics/textures/image.h"

void ImagePixelLoader::install()
{
    PixelImageLoader::setLoader(&ImagePixelLoader::load);
}

PixelImagePtr ImagePixelLoader::load(const std::string& file)
{
    const ImagePtr image = Image::load(file);
    if (!image)
        return nullptr;
    auto picture = std::make_shared<PixelImage>();
    picture->size = image->getSize();
    picture->channels = image->getBpp();
    picture->pixels = image->getPixels();
    for (const auto& frame : image->getFrames())
        picture->frames.push_back({ frame.image->getPixels(), frame.delay });
    return picture;
}
