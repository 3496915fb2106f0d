#include "game/server/plainclient.h"

#include "game/kit/bytewriter.h"

#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <array>
#include <stdexcept>

namespace servertest {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

std::shared_ptr<const loopback::RsaKeyPair> sharedKey()
{
    static const std::shared_ptr<const loopback::RsaKeyPair> key = loopback::RsaKeyPair::generate();
    return key;
}

PlainClient::PlainClient(uint16_t port) : m_socket(m_context)
{
    m_socket.connect(tcp::endpoint(asio::ip::address_v4::loopback(), port));
}

void PlainClient::sendRaw(std::string_view bytes)
{
    boost::system::error_code ignored;
    asio::write(m_socket, asio::buffer(bytes.data(), bytes.size()), ignored);
}

void PlainClient::shutdownSend()
{
    boost::system::error_code ignored;
    m_socket.shutdown(tcp::socket::shutdown_send, ignored);
}

bool PlainClient::complete(const std::function<void(Completion)>& start, std::chrono::steady_clock::time_point deadline,
                           boost::system::error_code& result)
{
    bool done = false;
    start([&](const boost::system::error_code& error, size_t) {
        done = true;
        result = error;
    });
    m_context.restart();
    m_context.run_until(deadline);
    if (!done) {
        m_socket.cancel();
        m_context.restart();
        m_context.run();
    }
    return done;
}

bool PlainClient::readExactly(void* data, size_t size, std::chrono::milliseconds limit)
{
    boost::system::error_code result;
    const bool done = complete([&](Completion completion) { asio::async_read(m_socket, asio::buffer(data, size), completion); },
                               std::chrono::steady_clock::now() + limit, result);
    return done && !result;
}

std::optional<std::string> PlainClient::receive(std::chrono::milliseconds limit)
{
    std::array<uint8_t, 2> header{};
    if (!readExactly(header.data(), header.size(), limit))
        return std::nullopt;
    std::string content(header[0] | (static_cast<size_t>(header[1]) << 8), '\0');
    if (!readExactly(content.data(), content.size(), limit))
        return std::nullopt;
    FrameCodec::Opened opened = m_codec.open(content);
    if (!opened.ok)
        return std::nullopt;
    return std::move(opened.body);
}

bool PlainClient::closedByServer(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::array<char, 512> sink{};
    for (;;) {
        boost::system::error_code result;
        if (!complete([&](Completion completion) { m_socket.async_read_some(asio::buffer(sink), completion); }, deadline, result))
            return false;
        if (result)
            return result == asio::error::eof || result == asio::error::connection_reset;
    }
}

namespace {

std::string loginPacket(uint8_t opcode, const loopback::RsaKeyPair& key, const LoginFields& fields, const FrameCodec::Key& xtea, bool game)
{
    qentest::ByteWriter packet;
    packet.u8(opcode).u16(2).u16(fields.version);
    if (!game && fields.signatures) {
        for (const uint32_t signature : *fields.signatures)
            packet.u32(signature);
    }
    const size_t blockStart = packet.size();
    packet.u8(0);
    for (const uint32_t word : xtea)
        packet.u32(word);
    if (game)
        packet.u8(0);
    packet.u32(fields.account);
    if (game)
        packet.string(fields.character);
    packet.string(fields.password).raw(fields.extra);
    std::string bytes = packet.bytes();
    if (bytes.size() - blockStart < key.size())
        bytes.append(key.size() - (bytes.size() - blockStart), '\0');
    if (!key.encrypt(reinterpret_cast<uint8_t*>(bytes.data()) + bytes.size() - key.size(), key.size()))
        throw std::runtime_error("the login block does not encrypt");
    return bytes;
}

}

std::string accountLoginPacket(const loopback::RsaKeyPair& key, const LoginFields& fields, const FrameCodec::Key& xtea)
{
    return loginPacket(0x01, key, fields, xtea, false);
}

std::string gameLoginPacket(const loopback::RsaKeyPair& key, const LoginFields& fields, const FrameCodec::Key& xtea)
{
    return loginPacket(0x0A, key, fields, xtea, true);
}

}
