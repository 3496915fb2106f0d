#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

// The ZIP archive appended to the executable, mounted in place as three views.
namespace exearchive {

struct Region
{
    uint64_t base{ 0 };   // offset of the archive's first byte in the file
    uint64_t length{ 0 }; // bytes from base to the end of the file
};

// The end record lies within the last 22 + 65535 bytes (the longest comment).
constexpr uint64_t TailSize = 65557;

inline constexpr const char* WholeView = "Quennith74.zip";
inline constexpr const char* DataView = "Quennith74-data.zip";
inline constexpr const char* ModulesView = "Quennith74-modules.zip";

// Reads size bytes at offset; true only when all of them arrived.
using ReadAt = std::function<bool(uint64_t offset, void* buffer, size_t size)>;

struct Located
{
    std::optional<Region> region;
    // An end record reached the file end but failed a check.
    bool rejected{ false };
    // No record reaches the end, but the tail holds the end of an archive
    // that the file's end cuts off.
    bool cutShort{ false };
    // No record at all, but an archive's first entry follows the program.
    bool endMissing{ false };
};

// Finds the archive region of a file of fileSize bytes from its end record.
Located locate(uint64_t fileSize, const ReadAt& readAt);

bool mount(const std::filesystem::path& executable);
bool mountRegion(const std::filesystem::path& executable, const Region& region, const std::string& viewName,
                 const std::optional<std::string>& root);

}
