#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qentest {

// Protobuf wire bytes written by hand, for golden cases the generated
// classes would never write (unknown fields, packed lists, cut values).
class WireWriter
{
public:
    WireWriter& varint(int field, uint64_t value);
    WireWriter& fixed32(int field, uint32_t value);
    WireWriter& bytes(int field, std::string_view value);
    WireWriter& raw(std::string_view bytes);
    // A field's tag alone.
    WireWriter& tag(int field, int wireType);

    static std::string varintBytes(uint64_t value);

    const std::string& str() const { return m_bytes; }

private:
    std::string m_bytes;
};

}
