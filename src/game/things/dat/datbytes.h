#pragma once

#include "app/stdext/exception.h"
#include "app/stdext/format.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// A thing file read once into memory, parsed in place with the reads of a
// cached FileStream: the same numbers, the same failures and their texts.
// Copied into a local by a reader of many records: its position then stays
// in a register instead of being stored after every byte.
class DatBytes
{
public:
    DatBytes(std::string_view name, std::string_view bytes, size_t position)
        : m_name(name), m_begin(bytes.data()), m_at(m_begin + position), m_end(m_begin + bytes.size())
    {}

    size_t tell() const { return static_cast<size_t>(m_at - m_begin); }
    // For a walker of its own over the bytes: where the reader stands, the
    // end, and a move to where the walker got.
    const char* cursor() const { return m_at; }
    const char* limit() const { return m_end; }
    void moveTo(const char* at) { m_at = at; }
    size_t left() const { return static_cast<size_t>(m_end - m_at); }

    uint8_t getU8() { return read<uint8_t>(); }
    uint16_t getU16() { return read<uint16_t>(); }
    uint32_t getU32() { return read<uint32_t>(); }
    int8_t get8() { return static_cast<int8_t>(read<uint8_t>()); }
    int16_t get16() { return static_cast<int16_t>(read<uint16_t>()); }
    int32_t get32() { return static_cast<int32_t>(read<uint32_t>()); }

    // A read the caller has already proven to fit (left() >= sizeof(T)).
    template<typename T>
    T take()
    {
        T value;
        std::memcpy(&value, m_at, sizeof(T));
        m_at += sizeof(T);
        return value;
    }
    // count ids of `width` bytes each into out; the caller has checked that
    // they fit.
    void takeIds(uint32_t* out, size_t count, bool wide)
    {
        if (wide) {
            std::memcpy(out, m_at, count * sizeof(uint32_t));
            m_at += count * sizeof(uint32_t);
            return;
        }
        for (size_t i = 0; i < count; ++i) {
            uint16_t id;
            std::memcpy(&id, m_at + 2 * i, sizeof(id));
            out[i] = id;
        }
        m_at += count * sizeof(uint16_t);
    }

    std::string getString()
    {
        const uint16_t length = getU16();
        if (length == 0)
            return {};
        if (length >= MaxStringLength)
            fail(m_name, "[FileStream::getString] - Read failed because string is too big");
        if (length > left())
            fail(m_name, "[FileStream::getString] - Read failed");
        std::string text(m_at, length);
        m_at += length;
        return text;
    }

    // The failure of a short read.
    [[noreturn]] void failRead() const { fail(m_name, "read failed"); }

private:
    static constexpr uint32_t MaxStringLength = 8192;

    // Little-endian on the machines this runs on, as the file is.
    template<typename T>
    T read()
    {
        if (sizeof(T) > left())
            fail(m_name, "read failed");
        return take<T>();
    }

    // Static: a member call would hand out the reader's address, and a
    // reader whose address escapes is kept in memory.
    [[noreturn, gnu::cold, gnu::noinline]] static void fail(std::string_view name, std::string_view message)
    {
        throw stdext::exception(stdext::format("in file '{}': {}", name, message));
    }

    std::string_view m_name;
    const char* m_begin;
    const char* m_at;
    const char* m_end;
};
