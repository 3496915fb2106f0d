#include "game/kit/bytewriter.h"

namespace qentest {

ByteWriter& ByteWriter::u8(uint8_t v)
{
    m_bytes.push_back(static_cast<char>(v));
    return *this;
}

ByteWriter& ByteWriter::u16(uint16_t v)
{
    return u8(static_cast<uint8_t>(v)).u8(static_cast<uint8_t>(v >> 8));
}

ByteWriter& ByteWriter::u32(uint32_t v)
{
    return u16(static_cast<uint16_t>(v)).u16(static_cast<uint16_t>(v >> 16));
}

ByteWriter& ByteWriter::string(std::string_view text)
{
    u16(static_cast<uint16_t>(text.size()));
    return raw(text);
}

ByteWriter& ByteWriter::raw(std::string_view bytes)
{
    m_bytes.append(bytes);
    return *this;
}

}
