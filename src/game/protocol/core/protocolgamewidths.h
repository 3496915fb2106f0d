#pragma once

#include "net/inputmessage.h"

#include <cstdint>

// Fields that the server widens once a feature is on.
namespace protocolwidth {

inline uint16_t u8OrU16(const InputMessagePtr& message, bool wide)
{
    return wide ? message->getU16() : message->getU8();
}

inline uint32_t u16OrU32(const InputMessagePtr& message, bool wide)
{
    return wide ? message->getU32() : message->getU16();
}

inline uint64_t u32OrU64(const InputMessagePtr& message, bool wide)
{
    return wide ? message->getU64() : message->getU32();
}

} // namespace protocolwidth
