#include "net/inputmessage.h"

#include "app/core/crypt.h"
#include "app/stdext/exception.h"
#include "app/stdext/string.h"
#include "net/gamehook.h"

#include <cmath>
#include <cstring>

namespace {

[[noreturn]] void throwFull() { throw stdext::exception("InputMessage max buffer size reached"); }

}

InputMessage::InputMessage() :
    m_maxHeaderSize(g_gameHook.getMaxHeaderSize()),
    m_headerPos(m_maxHeaderSize),
    m_readPos(m_maxHeaderSize)
{
    settleReadEnd();
}

void InputMessage::reset()
{
    m_maxHeaderSize = g_gameHook.getMaxHeaderSize();
    m_headerPos = m_maxHeaderSize;
    m_readPos = m_maxHeaderSize;
    m_messageSize = 0;
    settleReadEnd();
}

void InputMessage::setBuffer(const std::string& buffer)
{
    reset();
    if (m_headerPos + buffer.size() > BufferSize)
        throwFull();
    std::memcpy(m_buffer.data() + m_headerPos, buffer.data(), buffer.size());
    m_messageSize = static_cast<uint32_t>(buffer.size());
    settleReadEnd();
}

void InputMessage::appendBytes(const uint8_t* bytes, uint32_t size)
{
    if (static_cast<uint64_t>(m_readPos) + size > BufferSize)
        throwFull();
    std::memcpy(m_buffer.data() + m_readPos, bytes, size);
    m_messageSize += size;
    settleReadEnd();
}

void InputMessage::appendTail(const uint8_t* bytes, uint32_t size)
{
    const uint64_t end = static_cast<uint64_t>(m_headerPos) + m_messageSize;
    if (end + size > BufferSize)
        throwFull();
    std::memcpy(m_buffer.data() + end, bytes, size);
    m_messageSize += size;
    settleReadEnd();
}

void InputMessage::reserveHeader(uint32_t size)
{
    m_headerPos = size > m_maxHeaderSize ? 0 : m_maxHeaderSize - size;
    m_readPos = m_headerPos;
    settleReadEnd();
}

void InputMessage::throwEof()
{
    throw stdext::exception("InputMessage eof reached");
}

void InputMessage::setReadPos(uint32_t position)
{
    if (position < m_headerPos || static_cast<uint64_t>(position) > static_cast<uint64_t>(m_headerPos) + m_messageSize)
        throwEof();
    m_readPos = position;
}

void InputMessage::requireCapacity(uint32_t bytes)
{
    if (bytes > BufferSize)
        throwFull();
}

uint64_t InputMessage::getU64() { return read<uint64_t>(); }
int64_t InputMessage::getS64() { return read<int64_t>(); }
uint32_t InputMessage::peekU32() { return peek<uint32_t>(); }
uint64_t InputMessage::peekU64() { return peek<uint64_t>(); }

std::string InputMessage::getString()
{
    const uint16_t length = getU16();
    requireBytes(length);
    std::string text(reinterpret_cast<const char*>(m_buffer.data() + m_readPos), length);
    m_readPos += length;
    return text;
}

double InputMessage::getDouble()
{
    const uint8_t precision = getU8();
    const uint32_t raw = getU32();
    const auto value = static_cast<int32_t>(raw - 0x7fffffffu);
    return static_cast<double>(value) / std::pow(10.0, precision);
}

bool InputMessage::verifyChecksum()
{
    const uint32_t received = getU32();
    const uint32_t end = m_headerPos + m_messageSize;
    if (end > BufferSize || end < m_readPos)
        throwEof();
    return received == stdext::adler32(m_buffer.data() + m_readPos, end - m_readPos);
}

bool InputMessage::decryptRsa(int size)
{
    if (size < 0)
        throwEof();
    requireBytes(static_cast<uint32_t>(size));
    if (!g_crypt.rsaDecrypt(m_buffer.data() + m_readPos, size))
        return false;
    return getU8() == 0;
}

std::string_view InputMessage::getBuffer() const
{
    if (m_headerPos >= BufferSize)
        return {};
    const uint32_t size = std::min<uint32_t>(m_messageSize, BufferSize - m_headerPos);
    return std::string_view(reinterpret_cast<const char*>(m_buffer.data() + m_headerPos), size);
}
