#pragma once

#include <cstdint>
#include <filesystem>

namespace qentest {

// Two appearances of version 1310: item 100 with an upgrade classification,
// item 101 without; ids from 102 on are no item type.
inline constexpr uint16_t ClassifiedItem = 100;
inline constexpr uint16_t UnclassifiedItem = 101;

// Writes them into the folder, a search path of g_resources, and loads them
// into g_things (already initialised).
bool loadClassifiedItems(const std::filesystem::path& folder);

}
