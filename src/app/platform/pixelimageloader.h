#pragma once

#include "app/platform/pixelimage.h"

#include <functional>
#include <optional>
#include <string>

// Loads the pictures of icons and cursors. The file reader decides where
// names are looked up (the real file system until the resource layer
// installs its own); the loader as a whole can be replaced by the graphics
// layer's image loading.
class PixelImageLoader
{
public:
    using FileReader = std::function<std::optional<std::string>(const std::string& file)>;
    using Loader = std::function<PixelImagePtr(const std::string& file)>;

    // nullptr when the file cannot be read or decoded.
    static PixelImagePtr load(const std::string& file);
    static void setFileReader(FileReader reader);
    static void setLoader(Loader loader);

    // A PNG file's pixels with the channel count it was stored with (gray and
    // palette pictures are widened to RGB or RGBA); nullptr on bad data.
    static PixelImagePtr decodePng(const std::string& data);
};
