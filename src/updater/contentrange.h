#pragma once

#include <cstdint>
#include <string>

namespace qen::updater {

// Reads "bytes <start>-<end>/<total>": start from the leading digits before
// the first "-", total from those after the first "/", -1 for a "*" total;
// both -1 when the text is not of that shape. A number too large for 64
// bits reads as -1.
bool parseContentRange(const std::string& header, int64_t& start, int64_t& total);

} // namespace qen::updater
