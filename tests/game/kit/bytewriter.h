#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qentest {

// Little-endian bytes of a fixture, written field by field.
class ByteWriter
{
public:
    ByteWriter& u8(uint8_t v);
    ByteWriter& u16(uint16_t v);
    ByteWriter& u32(uint32_t v);
    ByteWriter& i8(int8_t v) { return u8(static_cast<uint8_t>(v)); }
    ByteWriter& i16(int16_t v) { return u16(static_cast<uint16_t>(v)); }
    ByteWriter& i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
    // A 16-bit length and the bytes.
    ByteWriter& string(std::string_view text);
    ByteWriter& raw(std::string_view bytes);

    const std::string& bytes() const { return m_bytes; }
    size_t size() const { return m_bytes.size(); }

private:
    std::string m_bytes;
};

}
