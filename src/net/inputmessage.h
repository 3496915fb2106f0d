#pragma once

#include "script/luaobject.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// A received game message, read field by field. Positions are 32-bit here
// so that no sum wraps; scripts see them as 16-bit.
class InputMessage : public LuaObject
{
public:
    static constexpr uint32_t BufferSize = 65536;

    InputMessage();

    void reset();
    void setBuffer(const std::string& buffer);
    void appendBytes(const uint8_t* bytes, uint32_t size);
    void reserveHeader(uint32_t size);
    // Adds bytes behind the last valid byte, wherever the read position is.
    void appendTail(const uint8_t* bytes, uint32_t size);

    // The read position never lies before the header: one bound covers the
    // message's end and the buffer's.
    bool hasBytes(uint32_t bytes) const { return static_cast<uint64_t>(m_readPos) + bytes <= m_readEnd; }
    void requireBytes(uint32_t bytes) const
    {
        if (!hasBytes(bytes)) [[unlikely]]
            throwEof();
    }
    static void requireCapacity(uint32_t bytes);

    // Inlined: a map description reads thousands of them.
    uint8_t getU8() { return read<uint8_t>(); }
    uint16_t getU16() { return read<uint16_t>(); }
    uint32_t getU32() { return read<uint32_t>(); }
    uint64_t getU64();
    int64_t getS64();
    std::string getString();
    double getDouble();
    uint8_t peekU8() { return peek<uint8_t>(); }
    uint16_t peekU16() { return peek<uint16_t>(); }
    uint32_t peekU32();
    uint64_t peekU64();

    bool verifyChecksum();
    bool decryptRsa(int size);
    void skipBytes(uint16_t bytes) { m_readPos += bytes; }
    // Throws unless the position lies between the header and the end.
    void setReadPos(uint32_t position);

    int32_t getReadSize() const { return static_cast<int32_t>(m_readPos - m_headerPos); }
    int32_t getUnreadSize() const { return static_cast<int32_t>(m_messageSize) - getReadSize(); }
    uint16_t getMessageSize() const { return static_cast<uint16_t>(m_messageSize); }
    bool eof() const { return getReadSize() >= static_cast<int32_t>(m_messageSize); }
    // The message from its header on, valid until the message changes.
    std::string_view getBuffer() const;

    // For the framing, which strips and rewrites headers in place.
    uint32_t getHeaderPos() const { return m_headerPos; }
    uint32_t getReadPos() const { return m_readPos; }
    uint32_t getSize() const { return m_messageSize; }
    uint8_t getMaxHeaderSize() const { return m_maxHeaderSize; }
    uint8_t getPaddingSize() const { return m_paddingSize; }
    void setPaddingSize(uint8_t padding) { m_paddingSize = padding; }
    void setSize(uint32_t size)
    {
        m_messageSize = size;
        settleReadEnd();
    }
    uint8_t* getReadBuffer() { return m_buffer.data() + m_readPos; }
    const uint8_t* data() const { return m_buffer.data(); }

private:
    [[noreturn, gnu::cold]] static void throwEof();
    // After any change of the header position or the size.
    void settleReadEnd()
    {
        const uint64_t end = static_cast<uint64_t>(m_headerPos) + m_messageSize;
        m_readEnd = static_cast<uint32_t>(end < BufferSize ? end : BufferSize);
    }

    template<typename T>
    T peek()
    {
        requireBytes(sizeof(T));
        T value;
        // The machine is little-endian like the wire.
        std::memcpy(&value, m_buffer.data() + m_readPos, sizeof(T));
        return value;
    }
    template<typename T>
    T read()
    {
        const T value = peek<T>();
        m_readPos += sizeof(T);
        return value;
    }

    uint8_t m_maxHeaderSize;
    uint32_t m_headerPos;
    uint32_t m_readPos;
    uint32_t m_messageSize{ 0 };
    // Where the readable bytes end: the message's end within the buffer.
    uint32_t m_readEnd{ 0 };
    uint8_t m_paddingSize{ 0 };
    std::array<uint8_t, BufferSize> m_buffer{};
};
