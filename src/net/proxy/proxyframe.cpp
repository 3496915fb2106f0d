#include "net/proxy/proxyframe.h"

#include <cstring>

namespace {

void put32(uint8_t* at, uint32_t value) { std::memcpy(at, &value, 4); }
uint32_t get32(const uint8_t* at)
{
    uint32_t value;
    std::memcpy(&value, at, 4);
    return value;
}

ProxyFramePtr frame(size_t bodySize, uint32_t sessionId, uint32_t packetId, uint32_t third)
{
    auto bytes = std::make_shared<std::vector<uint8_t>>(2 + bodySize);
    const auto size = static_cast<uint16_t>(bodySize);
    std::memcpy(bytes->data(), &size, 2);
    put32(bytes->data() + 2, sessionId);
    put32(bytes->data() + 6, packetId);
    put32(bytes->data() + 10, third);
    return bytes;
}

}

ProxyFramePtr ProxyFrame::ping(uint32_t instanceId, int32_t ping)
{
    auto bytes = frame(16, 0, 0, instanceId);
    put32(bytes->data() + 14, static_cast<uint32_t>(ping));
    return bytes;
}

ProxyFramePtr ProxyFrame::sessionOpen(uint32_t sessionId, uint16_t gamePort) { return frame(12, sessionId, 0, gamePort); }

ProxyFramePtr ProxyFrame::sessionClose(uint32_t sessionId) { return frame(12, sessionId, ClosePacketId, 0); }

ProxyFramePtr ProxyFrame::data(uint32_t sessionId, uint32_t packetId, uint32_t acknowledgement, const uint8_t* gameFrame, size_t size)
{
    if (size < 1 || size + 14 > 65535)
        return nullptr;
    auto bytes = frame(size + 12, sessionId, packetId, acknowledgement);
    std::memcpy(bytes->data() + 14, gameFrame, size);
    return bytes;
}

ProxyFrame::Header ProxyFrame::readHeader(const uint8_t* body) { return { get32(body), get32(body + 4), get32(body + 8) }; }

ProxyFramePtr ProxyFrame::readGameFrame(const uint8_t* body, size_t bodySize)
{
    if (bodySize < MinBodySize + 2)
        return nullptr;
    uint16_t size;
    std::memcpy(&size, body + MinBodySize, 2);
    if (static_cast<size_t>(size) + 2 > bodySize - MinBodySize)
        return nullptr;
    return std::make_shared<std::vector<uint8_t>>(body + MinBodySize, body + MinBodySize + 2 + size);
}
