#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

using ProxyFramePtr = std::shared_ptr<std::vector<uint8_t>>;

// The frames between the client and a proxy server: a 16-bit size, then a
// body of session id, packet id and a third word, then the payload. All
// numbers little-endian.
class ProxyFrame
{
public:
    static constexpr size_t MinBodySize = 12;
    static constexpr uint32_t ClosePacketId = 0xFFFFFFFF;

    struct Header
    {
        uint32_t sessionId;
        uint32_t packetId;
        uint32_t third; // acknowledgement, instance id or game port
    };

    static ProxyFramePtr ping(uint32_t instanceId, int32_t ping);
    static ProxyFramePtr sessionOpen(uint32_t sessionId, uint16_t gamePort);
    static ProxyFramePtr sessionClose(uint32_t sessionId);
    // Null unless 1 <= size and size + 14 <= 65535.
    static ProxyFramePtr data(uint32_t sessionId, uint32_t packetId, uint32_t acknowledgement, const uint8_t* gameFrame, size_t size);

    // The three words of a body of at least 12 bytes.
    static Header readHeader(const uint8_t* body);
    // The game frame of a data body (its size field and bytes), or null when
    // its size does not fit inside the body.
    static ProxyFramePtr readGameFrame(const uint8_t* body, size_t bodySize);
};
