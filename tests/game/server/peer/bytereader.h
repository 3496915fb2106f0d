#pragma once

#include "game/kit/wirethings.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace loopback {

// A message that ends before its fields do, or holds a value no layout
// allows; the connection that sent it is dropped.
class MalformedMessage : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Bounds-checked little-endian reads over one message.
class ByteReader
{
public:
    explicit ByteReader(std::string_view bytes) : m_bytes(bytes) {}

    uint8_t u8() { return static_cast<uint8_t>(take(1)[0]); }
    uint16_t u16() { return static_cast<uint16_t>(u8() | (u8() << 8)); }
    uint32_t u32()
    {
        const uint32_t low = u16();
        return low | (static_cast<uint32_t>(u16()) << 16);
    }
    uint64_t u64()
    {
        const uint64_t low = u32();
        return low | (static_cast<uint64_t>(u32()) << 32);
    }
    std::string string()
    {
        const uint16_t size = u16();
        return std::string(take(size));
    }
    qentest::WirePosition position()
    {
        qentest::WirePosition pos;
        pos.x = u16();
        pos.y = u16();
        pos.z = u8();
        return pos;
    }
    uint16_t peekU16() const
    {
        ByteReader copy = *this;
        return copy.u16();
    }
    std::string_view take(size_t count)
    {
        if (count > remaining())
            throw MalformedMessage("message cut short at byte " + std::to_string(m_offset));
        const std::string_view part = m_bytes.substr(m_offset, count);
        m_offset += count;
        return part;
    }

    size_t offset() const { return m_offset; }
    size_t remaining() const { return m_bytes.size() - m_offset; }
    bool atEnd() const { return remaining() == 0; }

private:
    std::string_view m_bytes;
    size_t m_offset{ 0 };
};

}
