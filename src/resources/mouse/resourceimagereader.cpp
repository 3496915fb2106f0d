#include "resources/mouse/resourceimagereader.h"

#include "app/platform/pixelimageloader.h"
#include "resources/resourcemanager.h"

#include <exception>

void installResourceImageReader()
{
    PixelImageLoader::setFileReader([](const std::string& file) -> std::optional<std::string> {
        try {
            const std::string path = g_resources.guessFilePath(file, "png");
            if (!g_resources.fileExists(path))
                return std::nullopt;
            return g_resources.readFileContents(path);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    });
}
