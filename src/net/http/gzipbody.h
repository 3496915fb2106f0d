#pragma once

#include <string>

namespace qen::net {

// Inflates a gzip or zlib body in place; false (body untouched) when the
// data is damaged or truncated.
bool inflateHttpBody(std::string& body);

}
