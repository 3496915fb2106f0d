#pragma once

#include "game/server/peer/framecodec.h"
#include "game/server/peer/rsakeypair.h"
#include "waitlimit.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace servertest {

using loopback::FrameCodec;

using namespace std::chrono_literals;

inline constexpr FrameCodec::Key TestKey{ 0x01234567, 0x89ABCDEF, 0xFEDCBA98, 0x76543210 };

// One key pair for every server of a test program: generating it is the
// slowest step of a server's start.
std::shared_ptr<const loopback::RsaKeyPair> sharedKey();

// A game client of the test's own, over a blocking view of an Asio socket
// with a time limit on every wait.
class PlainClient
{
public:
    explicit PlainClient(uint16_t port);

    loopback::FrameCodec& codec() { return m_codec; }
    void sendRaw(std::string_view bytes);
    void sendFrame(std::string_view body) { sendRaw(m_codec.frame(body)); }
    void shutdownSend();
    // The next message's body; nothing when the connection ends, the frame
    // does not open or the time runs out.
    std::optional<std::string> receive(std::chrono::milliseconds limit = testwait::scaled(std::chrono::milliseconds(3000)));
    // True when the server closes the connection within the limit; what it
    // still sends is skipped.
    bool closedByServer(std::chrono::milliseconds limit = testwait::scaled(std::chrono::milliseconds(3000)));

private:
    using Completion = std::function<void(const boost::system::error_code&, size_t)>;

    // Runs one started read to its end or to the deadline; false when the
    // time ran out and the read was cancelled.
    bool complete(const std::function<void(Completion)>& start, std::chrono::steady_clock::time_point deadline, boost::system::error_code& result);
    bool readExactly(void* data, size_t size, std::chrono::milliseconds limit);

    boost::asio::io_context m_context;
    boost::asio::ip::tcp::socket m_socket;
    loopback::FrameCodec m_codec;
};

// Login packets as a 772 client writes them: the clear header, then the RSA
// block padded with zeros to the key's size and enciphered.
struct LoginFields
{
    uint16_t version{ 772 };
    uint32_t account{ 0 };
    std::string character;
    std::string password;
    // Bytes before the zero padding, as the login hook of a script adds them.
    std::string extra;
    // The account login's .dat, .spr and third signature before the RSA
    // block; none writes the block right after the version.
    std::optional<std::array<uint32_t, 3>> signatures{ std::array<uint32_t, 3>{ 0x4C0FFEE1, 0x5B1D0A02, 0 } };
};
std::string accountLoginPacket(const loopback::RsaKeyPair& key, const LoginFields& fields, const FrameCodec::Key& xtea = TestKey);
std::string gameLoginPacket(const loopback::RsaKeyPair& key, const LoginFields& fields, const FrameCodec::Key& xtea = TestKey);

}
