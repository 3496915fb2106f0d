#include "net/outputmessage.h"

#include "app/core/crypt.h"
#include "app/stdext/exception.h"
#include "app/stdext/format.h"
#include "app/stdext/string.h"
#include "net/gamehook.h"

#include <cstring>

namespace {

[[noreturn]] void throwOutputFull() { throw stdext::exception("OutputMessage max buffer size reached"); }

}

OutputMessage::OutputMessage() :
    m_maxHeaderSize(g_gameHook.getMaxHeaderSize()),
    m_headerPos(m_maxHeaderSize),
    m_writePos(m_maxHeaderSize)
{
}

void OutputMessage::reset()
{
    m_maxHeaderSize = g_gameHook.getMaxHeaderSize();
    m_headerPos = m_maxHeaderSize;
    m_writePos = m_maxHeaderSize;
    m_messageSize = 0;
}

void OutputMessage::setBuffer(const std::string& buffer)
{
    reset();
    if (m_headerPos + buffer.size() > BufferSize)
        throwOutputFull();
    std::memcpy(m_buffer.data() + m_headerPos, buffer.data(), buffer.size());
    m_writePos += static_cast<uint32_t>(buffer.size());
    m_messageSize += static_cast<uint32_t>(buffer.size());
}

void OutputMessage::requireRoom(uint32_t bytes) const
{
    if (!hasRoom(bytes))
        throwOutputFull();
}

template<typename T>
void OutputMessage::add(T value)
{
    requireRoom(sizeof(T));
    std::memcpy(m_buffer.data() + m_writePos, &value, sizeof(T));
    m_writePos += sizeof(T);
    m_messageSize += sizeof(T);
}

void OutputMessage::addU8(uint8_t value) { add(value); }
void OutputMessage::addU16(uint16_t value) { add(value); }
void OutputMessage::addU32(uint32_t value) { add(value); }
void OutputMessage::addU64(uint64_t value) { add(value); }

void OutputMessage::addRawBytes(const uint8_t* bytes, uint32_t size)
{
    requireRoom(size);
    // An empty view may carry no pointer at all (a script's non-text value).
    if (size == 0)
        return;
    std::memcpy(m_buffer.data() + m_writePos, bytes, size);
    m_writePos += size;
    m_messageSize += size;
}

void OutputMessage::addBytes(std::string_view bytes)
{
    if (bytes.size() > BufferSize)
        throwOutputFull();
    addRawBytes(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
}

void OutputMessage::addPaddingBytes(int count, uint8_t byte)
{
    if (count <= 0)
        return;
    requireRoom(static_cast<uint32_t>(count));
    std::memset(m_buffer.data() + m_writePos, byte, static_cast<size_t>(count));
    m_writePos += static_cast<uint32_t>(count);
    m_messageSize += static_cast<uint32_t>(count);
}

void OutputMessage::addString(std::string_view text)
{
    if (text.size() > BufferSize)
        throw stdext::exception(stdext::format("string length > {}", BufferSize));
    requireRoom(static_cast<uint32_t>(text.size()) + 2);
    addU16(static_cast<uint16_t>(text.size()));
    addRawBytes(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()));
}

void OutputMessage::encryptRsa()
{
    const int size = g_crypt.rsaGetSize();
    if (size <= 0 || static_cast<int64_t>(m_messageSize) < size)
        throw stdext::exception("insufficient bytes in buffer to encrypt");
    // A script may have moved the write position: the block must lie inside
    // the message and the buffer.
    const auto bytes = static_cast<uint32_t>(size);
    if (m_writePos > BufferSize || m_writePos < m_headerPos + bytes)
        throw stdext::exception("insufficient bytes in buffer to encrypt");
    if (!g_crypt.rsaEncrypt(m_buffer.data() + m_writePos - bytes, size))
        throw stdext::exception("rsa encryption failed");
}

void OutputMessage::requireHeaderRoom(uint32_t bytes) const
{
    if (m_headerPos < bytes || static_cast<uint64_t>(m_headerPos) + m_messageSize > BufferSize)
        throwOutputFull();
}

template<typename T>
void OutputMessage::prepend(T value)
{
    requireHeaderRoom(sizeof(T));
    m_headerPos -= sizeof(T);
    std::memcpy(m_buffer.data() + m_headerPos, &value, sizeof(T));
    m_messageSize += sizeof(T);
}

void OutputMessage::prependU8(uint8_t value) { prepend(value); }
void OutputMessage::prependU16(uint16_t value) { prepend(value); }
void OutputMessage::prependSequence(uint32_t sequence) { prepend(sequence); }

void OutputMessage::prependChecksum()
{
    requireHeaderRoom(4);
    prepend(stdext::adler32(m_buffer.data() + m_headerPos, m_messageSize));
}

void OutputMessage::prependSize() { prependU16(static_cast<uint16_t>(m_messageSize)); }

void OutputMessage::prependBlockCount()
{
    // Sizes below 4 only arise from scripts; the count is then 0.
    const uint32_t blocks = m_messageSize < 4 ? 0 : (m_messageSize - 4) / 8;
    prependU16(static_cast<uint16_t>(blocks));
}

void OutputMessage::padToBlocks()
{
    const uint32_t padding = 7 - (m_messageSize % 8);
    requireRoom(padding);
    requireHeaderRoom(1);
    addPaddingBytes(static_cast<int>(padding), 0);
    prependU8(static_cast<uint8_t>(padding));
}

uint8_t* OutputMessage::cipherStart()
{
    if (g_gameHook.usesBlockFrames())
        return m_buffer.data() + m_headerPos;
    return m_buffer.data() + m_maxHeaderSize - 2;
}

std::string_view OutputMessage::getBuffer() const
{
    if (m_headerPos >= BufferSize)
        return {};
    const uint32_t size = std::min<uint32_t>(m_messageSize, BufferSize - m_headerPos);
    return std::string_view(reinterpret_cast<const char*>(m_buffer.data() + m_headerPos), size);
}

void OutputMessage::requireConsistentLayout() const
{
    if (m_writePos > BufferSize || m_headerPos > m_writePos || m_writePos - m_headerPos != m_messageSize)
        throwOutputFull();
}
