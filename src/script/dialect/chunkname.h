#pragma once

#include <string>
#include <string_view>

namespace dialect {

// The chunk name as messages show it: "=name" as name, "@file" as the file
// (its last part when long), anything else as [string "..."].
std::string shortChunkName(std::string_view source);

}
