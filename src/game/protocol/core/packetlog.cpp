#include "game/protocol/core/packetlog.h"

#include "resources/resourcemanager.h"

#include <fstream>
#include <system_error>

std::filesystem::path packetLogPath()
{
    const std::string folder = g_resources.getWriteDir();
    return folder.empty() ? std::filesystem::path("packet.log") : std::filesystem::path(folder) / "packet.log";
}

void appendPacketLog(std::string_view record, uintmax_t cap)
{
    const std::filesystem::path path = packetLogPath();
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (!error && size + record.size() > cap) {
        std::filesystem::path older = path;
        older += ".1";
        std::filesystem::rename(path, older, error);
    }
    std::ofstream file(path, std::ios::binary | std::ios::app);
    if (file)
        file.write(record.data(), static_cast<std::streamsize>(record.size()));
}
