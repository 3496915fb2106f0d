#pragma once

#include "net/xtea.h"

#include <zlib.h>

#include <array>
#include <cstdint>
#include <vector>

class InputMessage;
class OutputMessage;

// The framing state of one protocol: key, flags, send sequence and the
// inflate stream, with the steps that frame a message before it leaves and
// check, decipher and inflate a received one. Every receive step answers
// false after logging why; the protocol then reports the error and
// disconnects. One frame at a time, on the network thread.
class PacketFraming
{
public:
    enum InflateMode : uint8_t { InflateUnknown = 0, InflateWhole = 1, InflateStream = 2 };

    PacketFraming();
    ~PacketFraming();
    PacketFraming(const PacketFraming&) = delete;
    PacketFraming& operator=(const PacketFraming&) = delete;

    void enableChecksum() { m_checksumEnabled = true; }
    void enableSequencedPackets() { m_sequencedPackets = true; }
    void enableXteaEncryption() { m_xteaEncryptionEnabled = true; }
    bool isChecksumEnabled() const { return m_checksumEnabled; }
    bool isSequenced() const { return m_sequencedPackets; }
    bool isXteaEnabled() const { return m_xteaEncryptionEnabled; }

    void generateXteaKey();
    void setXteaKey(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { m_xteaKey = { a, b, c, d }; }
    std::vector<uint32_t> getXteaKey() const { return { m_xteaKey.begin(), m_xteaKey.end() }; }
    uint32_t getSendSequence() const { return m_sendSequence; }
    uint8_t getInflateMode() const { return m_inflateMode; }

    // Padding, cipher, sequence or checksum and the size field, in place.
    // Throws before it changes anything when the message cannot take them.
    void frame(OutputMessage& message);
    void encipherMessage(OutputMessage& message);

    // Resets the message and reserves the header of the frame to come.
    void prepareReceive(InputMessage& message) const;
    // Takes the two size bytes; the body length to read, or -1.
    int32_t receiveHeader(InputMessage& message, const uint8_t* header) const;
    // Takes the body; true when the message is ready to be parsed.
    bool receiveBody(InputMessage& message, const uint8_t* body, uint16_t size);
    bool decipherMessage(InputMessage& message);

private:
    bool checkAndDecipher(InputMessage& message);
    bool inflateBody(InputMessage& message);
    uint32_t prepareInflate(InputMessage& message);

    xtea::Key m_xteaKey{};
    uint32_t m_sendSequence{ 0 };
    bool m_checksumEnabled{ false };
    bool m_sequencedPackets{ false };
    bool m_xteaEncryptionEnabled{ false };
    uint8_t m_inflateMode{ InflateUnknown };
    z_stream m_zstream{};
};
