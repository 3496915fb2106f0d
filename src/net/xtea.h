#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// XTEA over independent 8-byte blocks (no chaining), 32 rounds; each block
// is two little-endian 32-bit words. The size must be a multiple of 8.
namespace xtea {

using Key = std::array<uint32_t, 4>;

void encrypt(uint8_t* data, size_t size, const Key& key);
void decrypt(uint8_t* data, size_t size, const Key& key);

}
