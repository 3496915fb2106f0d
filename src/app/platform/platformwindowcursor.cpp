#include "app/core/logger.h"
#include "app/platform/pixelimageloader.h"
#include "app/platform/platformwindow.h"

int PlatformWindow::loadMouseCursor(const std::string& file, const Point& hotSpot)
{
    const PixelImagePtr image = PixelImageLoader::load(file);
    if (!image) {
        g_logger.traceError("unable to load cursor image file {}", file);
        return -1;
    }
    if (image->channels != 4) {
        g_logger.error("The cursor image must have 4 channels");
        return -1;
    }
    return internalLoadMouseCursor(image, hotSpot);
}
