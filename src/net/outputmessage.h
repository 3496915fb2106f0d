#pragma once

#include "script/luaobject.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// A game message built field by field, with header space in front so the
// framing prepends its fields in place. Positions are 32-bit here; scripts
// read and set them as 16-bit values.
class OutputMessage : public LuaObject
{
public:
    static constexpr uint32_t BufferSize = 65536;

    OutputMessage();

    void reset();
    void setBuffer(const std::string& buffer);

    bool hasRoom(uint32_t bytes) const { return static_cast<uint64_t>(m_writePos) + bytes <= BufferSize; }
    void requireRoom(uint32_t bytes) const;

    void addU8(uint8_t value);
    void addU16(uint16_t value);
    void addU32(uint32_t value);
    void addU64(uint64_t value);
    void addBytes(std::string_view bytes);
    void addRawBytes(const uint8_t* bytes, uint32_t size);
    void addPaddingBytes(int count, uint8_t byte = 0);
    void addString(std::string_view text);
    void encryptRsa();

    void prependU8(uint8_t value);
    void prependU16(uint16_t value);
    void prependSequence(uint32_t sequence);
    void prependChecksum();
    void prependSize();
    void prependBlockCount();
    void padToBlocks();
    uint8_t* cipherStart();

    uint16_t getMessageSize() const { return static_cast<uint16_t>(m_messageSize); }
    void setMessageSize(uint16_t size) { m_messageSize = size; }
    uint16_t getWritePos() const { return static_cast<uint16_t>(m_writePos); }
    void setWritePos(uint16_t position) { m_writePos = position; }
    // The message from its header on, valid until the message changes.
    std::string_view getBuffer() const;

    // Throws unless header position, write position and size describe one
    // run inside the buffer, as appends and prepends leave them.
    void requireConsistentLayout() const;
    uint32_t getHeaderPos() const { return m_headerPos; }
    uint32_t getSize() const { return m_messageSize; }
    uint8_t getMaxHeaderSize() const { return m_maxHeaderSize; }
    const uint8_t* getHeaderBuffer() const { return m_buffer.data() + m_headerPos; }

private:
    template<typename T>
    void add(T value);
    template<typename T>
    void prepend(T value);
    void requireHeaderRoom(uint32_t bytes) const;

    uint8_t m_maxHeaderSize;
    uint32_t m_headerPos;
    uint32_t m_writePos;
    uint32_t m_messageSize{ 0 };
    std::array<uint8_t, BufferSize> m_buffer;
};
