#pragma once

#include "script/dialect/lexer.h"

#include <string_view>

namespace dialect {

// Reads a collected number literal as the script host's number scanner does
// (decimal or hexadecimal, fractions, exponents, the LL, ULL and i suffixes).
// False for what the host calls a malformed number.
bool scanNumber(std::string_view text, double& value, NumberKind& kind);

}
