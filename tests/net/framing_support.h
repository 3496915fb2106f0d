#pragma once

#include "net/gamehook.h"
#include "net/outputmessage.h"
#include "net/packetframing.h"

#include <zlib.h>

#include <stdexcept>
#include <string>

namespace nettest {

// Raw deflate as a server sends it: a complete stream per message, or one
// stream over all messages with a sync flush after each.
class Deflater
{
public:
    explicit Deflater(bool stream) : m_stream(stream)
    {
        if (deflateInit2(&m_z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::runtime_error("deflateInit2");
    }
    ~Deflater() { deflateEnd(&m_z); }

    std::string compress(const std::string& input, bool keepMarker = false)
    {
        std::string output(input.size() + 1024, '\0');
        m_z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
        m_z.avail_in = static_cast<uInt>(input.size());
        m_z.next_out = reinterpret_cast<Bytef*>(output.data());
        m_z.avail_out = static_cast<uInt>(output.size());
        deflate(&m_z, m_stream ? Z_SYNC_FLUSH : Z_FINISH);
        output.resize(output.size() - m_z.avail_out);
        if (m_stream && !keepMarker)
            output.resize(output.size() - 4); // servers strip the 00 00 FF FF
        if (!m_stream)
            deflateReset(&m_z);
        return output;
    }

private:
    bool m_stream;
    z_stream m_z{};
};

struct ServerFlags
{
    bool checksum = false;
    bool sequence = false;
    bool xtea = false;
};

// A frame as a server sends it, with the compression bit when asked.
inline std::string serverFrame(const std::string& payload, const ServerFlags& flags, PacketFraming& cipher, uint32_t sequence,
                               bool compressed)
{
    OutputMessage out;
    out.addBytes(payload);
    if (g_gameHook.usesBlockFrames())
        out.padToBlocks();
    if (flags.xtea)
        cipher.encipherMessage(out);
    if (flags.sequence)
        out.prependSequence(sequence | (compressed ? 0x80000000u : 0));
    else if (flags.checksum)
        out.prependChecksum();
    if (g_gameHook.usesBlockFrames())
        out.prependBlockCount();
    else
        out.prependSize();
    return std::string(out.getBuffer());
}

}
