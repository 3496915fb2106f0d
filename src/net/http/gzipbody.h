#pragma once

#include <cstddef>
#include <string>

namespace qen::net {

// Inflates a gzip or zlib body in place; false (body untouched) when the
// data is damaged or truncated, or inflates to more than maxSize bytes.
bool inflateHttpBody(std::string& body, size_t maxSize);

}
