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

// The register widths the cipher may run on; the two calls above take the
// widest the machine has. Tests check each width the machine supports.
enum class Width { Bits128, Bits256, Bits512 };
bool supports(Width width);
void encrypt(Width width, uint8_t* data, size_t size, const Key& key);
void decrypt(Width width, uint8_t* data, size_t size, const Key& key);

}
