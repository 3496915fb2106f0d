#include "script/dialect/bitfold.h"

#include <cstring>

namespace dialect {

int32_t toBit(double x)
{
    const double biased = x + 6755399441055744.0;
    uint64_t bits;
    std::memcpy(&bits, &biased, sizeof bits);
    return static_cast<int32_t>(static_cast<uint32_t>(bits));
}

int32_t foldBits(BitOp op, double left, double right)
{
    const uint32_t a = static_cast<uint32_t>(toBit(left));
    const uint32_t b = static_cast<uint32_t>(toBit(right));
    const uint32_t count = b & 31;
    uint32_t r = 0;
    switch (op) {
    case BitOp::And: r = a & b; break;
    case BitOp::Or: r = a | b; break;
    case BitOp::Xor: r = a ^ b; break;
    case BitOp::Shl: r = a << count; break;
    case BitOp::Shr: r = a >> count; break;
    case BitOp::Sar: r = static_cast<uint32_t>(static_cast<int32_t>(a) >> count); break;
    case BitOp::Not: r = ~a; break;
    }
    return static_cast<int32_t>(r);
}

}
