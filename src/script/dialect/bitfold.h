#pragma once

#include <cstdint>

namespace dialect {

enum class BitOp : uint8_t { And, Or, Xor, Shl, Shr, Sar, Not };

// A number as a 32-bit integer: the low word of x + 2^52 + 2^51.
int32_t toBit(double x);

// The 32-bit result of an operation on two numbers (the right one is unused by Not).
int32_t foldBits(BitOp op, double left, double right);

}
