#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The 32 bytes from the offset as 64 lower-case hex digits, the form a pack's
// stored digests are compared in. Empty when fewer than 32 bytes are there.
std::string digestHex(std::string_view bytes, size_t offset);
