#pragma once

#include "ui/base/sizelength.h"

#include <string_view>

// The unit of a trimmed, lower-cased CSS length text.
SizeLength::Unit parseSizeUnit(std::string_view text);
// The number of a length text, its unit's suffix cut off, rounded.
int parseLengthNumber(std::string_view text, SizeLength::Unit unit);
// "gap", "row-gap" and "column-gap" values in pixels.
int parseGapLength(std::string_view text);
