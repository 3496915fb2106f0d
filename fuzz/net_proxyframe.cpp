// Outside bytes read as the frames a proxy server sends: sizes, the three
// words and the game frame inside a data body must never be read past the
// bytes received.
#include "net/proxy/proxyframe.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    size_t offset = 0;
    while (size - offset >= 2) {
        uint16_t bodySize;
        std::memcpy(&bodySize, data + offset, 2);
        offset += 2;
        if (bodySize < ProxyFrame::MinBodySize || bodySize > size - offset)
            break;
        const uint8_t* body = data + offset;
        const auto header = ProxyFrame::readHeader(body);
        if (header.sessionId != 0 && header.packetId != ProxyFrame::ClosePacketId) {
            const auto frame = ProxyFrame::readGameFrame(body, bodySize);
            if (!frame)
                break;
            // What was taken is a whole game frame of the body.
            uint16_t inner;
            std::memcpy(&inner, frame->data(), 2);
            if (frame->size() != inner + 2u || std::memcmp(frame->data(), body + ProxyFrame::MinBodySize, frame->size()) != 0)
                __builtin_trap();
        }
        offset += bodySize;
    }
    return 0;
}
