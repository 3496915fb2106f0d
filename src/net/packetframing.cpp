#include "net/packetframing.h"

#include "app/core/logger.h"
#include "app/stdext/exception.h"
#include "app/stdext/format.h"
#include "net/gamehook.h"
#include "net/inputmessage.h"
#include "net/outputmessage.h"

#include <cstring>
#include <random>
#include <string>

namespace {

// One inflation at a time in the program: every protocol shares the output.
std::array<uint8_t, InputMessage::BufferSize> g_inflateOutput;

constexpr uint8_t SyncFlushMarker[4] = { 0x00, 0x00, 0xFF, 0xFF };

std::string zlibError(const z_stream& stream) { return stream.msg ? stream.msg : ""; }

}

PacketFraming::PacketFraming()
{
    if (inflateInit2(&m_zstream, -15) != Z_OK)
        throw stdext::exception("failed to initialize the inflate stream");
}

PacketFraming::~PacketFraming() { inflateEnd(&m_zstream); }

void PacketFraming::generateXteaKey()
{
    std::random_device entropy("default");
    for (auto& word : m_xteaKey)
        word = entropy();
}

void PacketFraming::frame(OutputMessage& message)
{
    message.requireConsistentLayout();
    const bool blocks = g_gameHook.usesBlockFrames();
    const uint32_t size = message.getSize();
    // Everything appended below is checked first, so a refusal writes nothing.
    uint32_t appended = 0;
    if (blocks)
        appended = 7 - size % 8;
    else if (m_xteaEncryptionEnabled)
        appended = (8 - (size + 2) % 8) % 8;
    message.requireRoom(appended);

    if (blocks)
        message.padToBlocks();
    if (m_xteaEncryptionEnabled)
        encipherMessage(message);
    if (m_sequencedPackets)
        message.prependSequence(m_sendSequence++);
    else if (m_checksumEnabled)
        message.prependChecksum();
    if (blocks)
        message.prependBlockCount();
    else
        message.prependSize();
}

void PacketFraming::encipherMessage(OutputMessage& message)
{
    if (!g_gameHook.usesBlockFrames())
        message.prependSize();
    const uint32_t size = message.getSize();
    if (size % 8 != 0)
        message.addPaddingBytes(static_cast<int>(8 - size % 8), 0);
    message.requireConsistentLayout();
    xtea::encrypt(message.cipherStart(), message.getSize(), m_xteaKey);
}

void PacketFraming::prepareReceive(InputMessage& message) const
{
    message.reset();
    uint32_t header;
    if (g_gameHook.usesBlockFrames())
        header = m_checksumEnabled ? 7 : 3;
    else
        header = 2 + (m_checksumEnabled ? 4 : 0) + (m_xteaEncryptionEnabled ? 2 : 0);
    message.reserveHeader(header);
}

int32_t PacketFraming::receiveHeader(InputMessage& message, const uint8_t* header) const
{
    try {
        message.appendBytes(header, 2);
        const uint16_t field = message.getU16();
        const int32_t length = g_gameHook.usesBlockFrames() ? field * 8 + 4 : field;
        if (length <= 0 || length > 65535) {
            g_logger.error("invalid packet size = {}", length);
            return -1;
        }
        return length;
    } catch (const stdext::exception& e) {
        g_logger.traceError(e.what());
        return -1;
    }
}

bool PacketFraming::receiveBody(InputMessage& message, const uint8_t* body, uint16_t size)
{
    // A short body or one that would pass the buffer end throws inside; it is
    // reported like every other refused frame.
    try {
        message.appendBytes(body, size);
        return checkAndDecipher(message);
    } catch (const stdext::exception& e) {
        g_logger.traceError(e.what());
        return false;
    }
}

bool PacketFraming::checkAndDecipher(InputMessage& message)
{
    if (m_sequencedPackets) {
        const uint32_t sequence = message.getU32();
        if (m_xteaEncryptionEnabled && !decipherMessage(message)) {
            g_logger.traceError("failed to decrypt message");
            return false;
        }
        if (sequence & 0x80000000u)
            return inflateBody(message);
        return true;
    }

    if (m_checksumEnabled && !message.verifyChecksum()) {
        std::string header;
        const uint8_t* data = message.data();
        for (uint32_t i = message.getHeaderPos(); i < message.getMaxHeaderSize(); ++i)
            header += stdext::format("{:02X} ", data[i]);
        g_logger.traceError("got a network message with invalid checksum, header: {}, size: {}", header, message.getSize());
        return false;
    }
    if (m_xteaEncryptionEnabled && !decipherMessage(message)) {
        g_logger.traceError("failed to decrypt message");
        return false;
    }
    return true;
}

bool PacketFraming::decipherMessage(InputMessage& message)
{
    const int32_t ciphered = message.getUnreadSize();
    if (ciphered < 0 || ciphered % 8 != 0 || static_cast<uint64_t>(message.getReadPos()) + static_cast<uint32_t>(ciphered) > InputMessage::BufferSize) {
        g_logger.traceError("invalid encrypted network message");
        return false;
    }
    const auto size = static_cast<uint32_t>(ciphered);
    xtea::decrypt(message.getReadBuffer(), size, m_xteaKey);

    if (g_gameHook.usesBlockFrames()) {
        const uint8_t padding = message.getU8();
        if (padding > size - 1) {
            g_logger.traceError("invalid decrypted network message");
            return false;
        }
        message.setPaddingSize(padding);
        message.setSize(static_cast<uint32_t>(message.getReadSize()) + size - 1 - padding);
        return true;
    }

    const uint16_t length = message.getU16();
    if (static_cast<uint32_t>(length) + 2 > size) {
        g_logger.traceError("invalid decrypted network message");
        return false;
    }
    message.setSize(message.getSize() - (size - (length + 2u)));
    return true;
}

uint32_t PacketFraming::prepareInflate(InputMessage& message)
{
    // Output may only fill the room behind the read position, where it is
    // copied back.
    const uint32_t room = InputMessage::BufferSize - message.getReadPos();
    m_zstream.next_in = message.getReadBuffer();
    m_zstream.avail_in = static_cast<uInt>(message.getUnreadSize());
    m_zstream.next_out = g_inflateOutput.data();
    m_zstream.avail_out = room;
    return room;
}

bool PacketFraming::inflateBody(InputMessage& message)
{
    uint32_t produced = 0;
    if (m_inflateMode != InflateStream) {
        const uint32_t room = prepareInflate(message);
        const int result = inflate(&m_zstream, Z_FINISH);
        produced = room - m_zstream.avail_out;
        if (result == Z_STREAM_END && produced > 0) {
            m_inflateMode = InflateWhole;
            inflateReset(&m_zstream);
        } else if (m_inflateMode == InflateWhole) {
            g_logger.traceError("failed to decompress message - {}", zlibError(m_zstream));
            inflateReset(&m_zstream);
            return false;
        } else {
            inflateReset(&m_zstream);
            m_inflateMode = InflateStream;
        }
    }

    if (m_inflateMode == InflateStream) {
        const uint32_t end = message.getHeaderPos() + message.getSize();
        const uint8_t* data = message.data();
        const bool marked = message.getUnreadSize() >= 4 && std::memcmp(data + end - 4, SyncFlushMarker, 4) == 0;
        if (!marked && end + 4 <= InputMessage::BufferSize)
            message.appendTail(SyncFlushMarker, 4);

        const uint32_t room = prepareInflate(message);
        const int result = inflate(&m_zstream, Z_SYNC_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END) {
            g_logger.traceError("failed to decompress message - {}", zlibError(m_zstream));
            return false;
        }
        produced = room - m_zstream.avail_out;
        if (m_zstream.avail_out == 0 && (m_zstream.avail_in > 0 || result != Z_STREAM_END)) {
            // Full with input or output still pending: too large to keep.
            uint8_t probe;
            m_zstream.next_out = &probe;
            m_zstream.avail_out = 1;
            inflate(&m_zstream, Z_SYNC_FLUSH);
            if (m_zstream.avail_out == 0 || m_zstream.avail_in > 0) {
                g_logger.traceError("failed to decompress message - {}", "decompressed message too large");
                return false;
            }
        }
        if (produced == 0) {
            g_logger.traceError("invalid size of decompressed message - {}", produced);
            return false;
        }
    }

    std::memcpy(message.getReadBuffer(), g_inflateOutput.data(), produced);
    message.setSize(static_cast<uint32_t>(message.getReadSize()) + produced);
    return true;
}
