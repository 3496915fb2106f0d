#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

// "packet.log": one record per server message that could not be read. It
// lives in the write directory (the current one without it); past its cap
// it moves to "packet.log.1", replacing the older one.
inline constexpr uintmax_t PacketLogCap = 4 * 1024 * 1024;

std::filesystem::path packetLogPath();
// Nothing is written, and nothing reported, when the file does not open.
void appendPacketLog(std::string_view record, uintmax_t cap = PacketLogCap);
