#include "game/map/minimap/mapimagerystore.h"

#include "resources/resourcemanager.h"

#include <filesystem>

MapImageryStore g_mapImageryStore;

std::string MapImageryStore::dir() const
{
    const std::filesystem::path folder = std::filesystem::path(g_resources.getWriteDir()) / "cache" / "mapimg";
    return folder.string();
}
