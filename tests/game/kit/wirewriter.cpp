#include "game/kit/wirewriter.h"

namespace qentest {

std::string WireWriter::varintBytes(uint64_t value)
{
    std::string out;
    do {
        uint8_t byte = value & 0x7F;
        value >>= 7;
        if (value)
            byte |= 0x80;
        out.push_back(static_cast<char>(byte));
    } while (value);
    return out;
}

WireWriter& WireWriter::tag(int field, int wireType)
{
    m_bytes += varintBytes(static_cast<uint64_t>(field) << 3 | static_cast<uint64_t>(wireType));
    return *this;
}

WireWriter& WireWriter::varint(int field, uint64_t value)
{
    tag(field, 0);
    m_bytes += varintBytes(value);
    return *this;
}

WireWriter& WireWriter::fixed32(int field, uint32_t value)
{
    tag(field, 5);
    for (int i = 0; i < 4; ++i)
        m_bytes.push_back(static_cast<char>(value >> (8 * i)));
    return *this;
}

WireWriter& WireWriter::bytes(int field, std::string_view value)
{
    tag(field, 2);
    m_bytes += varintBytes(value.size());
    m_bytes.append(value);
    return *this;
}

WireWriter& WireWriter::raw(std::string_view bytes)
{
    m_bytes.append(bytes);
    return *this;
}

}
