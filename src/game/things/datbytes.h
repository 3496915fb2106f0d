#pragma once

#include "app/stdext/exception.h"
#include "app/stdext/format.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// A thing file read once into memory, parsed in place with the reads of a
// cached FileStream: the same numbers, the same failures and their texts.
class DatBytes
{
public:
    DatBytes(std::string_view name, std::string_view bytes, size_t position) : m_name(name), m_bytes(bytes), m_position(position) {}

    size_t tell() const { return m_position; }

    uint8_t getU8() { return read<uint8_t>(); }
    uint16_t getU16() { return read<uint16_t>(); }
    uint32_t getU32() { return read<uint32_t>(); }
    int8_t get8() { return static_cast<int8_t>(read<uint8_t>()); }
    int16_t get16() { return static_cast<int16_t>(read<uint16_t>()); }
    int32_t get32() { return static_cast<int32_t>(read<uint32_t>()); }

    std::string getString()
    {
        const uint16_t length = getU16();
        if (length == 0)
            return {};
        if (length >= MaxStringLength)
            fail("[FileStream::getString] - Read failed because string is too big");
        if (m_position + length > m_bytes.size())
            fail("[FileStream::getString] - Read failed");
        std::string text(m_bytes.data() + m_position, length);
        m_position += length;
        return text;
    }

private:
    static constexpr uint32_t MaxStringLength = 8192;

    // Little-endian on the machines this runs on, as the file is.
    template<typename T>
    T read()
    {
        if (m_position + sizeof(T) > m_bytes.size())
            fail("read failed");
        T value;
        std::memcpy(&value, m_bytes.data() + m_position, sizeof(T));
        m_position += sizeof(T);
        return value;
    }

    [[noreturn]] void fail(std::string_view message) const
    {
        throw stdext::exception(stdext::format("in file '{}': {}", m_name, message));
    }

    std::string_view m_name;
    std::string_view m_bytes;
    size_t m_position;
};
