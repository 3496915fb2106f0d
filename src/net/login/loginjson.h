#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string_view>

// Nesting a login reply or a logged body may have. Parsing is iterative,
// but dumping and walking a value recurse once per level.
constexpr size_t MaxLoginJsonDepth = 128;

// The parsed body, or a discarded value when it is not JSON or is nested
// deeper than MaxLoginJsonDepth.
nlohmann::json parseLoginJson(std::string_view body);
