// Outside bytes as a run of frames through the receive steps, for every
// flag set in both frame forms: a frame may be refused, never read or
// written past the buffer.
#include "app/core/logger.h"
#include "net/gamehook.h"
#include "net/inputmessage.h"
#include "net/packetframing.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        g_logger.setLevel(Fw::LogFatal);
        return true;
    }();
    (void)quiet;

    static auto message = std::make_shared<InputMessage>();
    for (int flags = 0; flags < 16; ++flags) {
        g_gameHook.setClientVersion(flags & 8 ? 1405 : 1098);
        PacketFraming framing;
        framing.setXteaKey(0x01234567, 0x89ABCDEF, 0x0F1E2D3C, 0x4B5A6978);
        if (flags & 1)
            framing.enableChecksum();
        if (flags & 2)
            framing.enableSequencedPackets();
        if (flags & 4)
            framing.enableXteaEncryption();

        size_t offset = 0;
        while (size - offset >= 2) {
            framing.prepareReceive(*message);
            const int32_t length = framing.receiveHeader(*message, data + offset);
            offset += 2;
            if (length < 0)
                break;
            const auto body = static_cast<uint16_t>(std::min<size_t>(static_cast<size_t>(length), size - offset));
            // A refused frame ends the connection, as the protocol does.
            if (!framing.receiveBody(*message, data + offset, body))
                break;
            offset += body;
            while (message->hasBytes(1))
                message->getU8();
        }
    }
    return 0;
}
