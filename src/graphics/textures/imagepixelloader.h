#pragma once

#include "app/platform/pixelimage.h"

#include <string>

// Window icons and cursors decode through Image::load (every format, the
// virtual file system) once this is installed.
class ImagePixelLoader
{
public:
    static void install();
    static PixelImagePtr load(const std::string& file);
};
