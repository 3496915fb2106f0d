#pragma once

#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/beast/core/role.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/system/error_code.hpp>

#include <array>
#include <cstddef>
#include <optional>
#include <utility>

namespace qen::net {

// A TCP stream, plain or under TLS, behind one type: the HTTP and web-socket
// operations over it are compiled once instead of once per kind of stream.
// Handlers pass through type-erased, keeping their allocator and cancellation
// slot, and complete on the stream's executor: every caller runs there.
class NetStream
{
public:
    using executor_type = boost::asio::any_io_executor;
    using TlsStream = boost::asio::ssl::stream<boost::beast::tcp_stream>;
    using IoHandler = boost::asio::any_completion_handler<void(boost::system::error_code, size_t)>;
    using HandshakeHandler = boost::asio::any_completion_handler<void(boost::system::error_code)>;
    using TeardownHandler = boost::asio::any_completion_handler<void(boost::system::error_code)>;

    // One read or write takes at most this many buffers of a sequence: a
    // partial transfer is what read_some and write_some may do anyway.
    static constexpr size_t MaxBuffers = 16;

    template<class Buffer>
    struct Buffers
    {
        using value_type = Buffer;
        using const_iterator = const Buffer*;

        std::array<Buffer, MaxBuffers> items{};
        size_t count{ 0 };

        const Buffer* begin() const { return items.data(); }
        const Buffer* end() const { return items.data() + count; }
    };

    explicit NetStream(boost::beast::tcp_stream socket);
    NetStream(boost::beast::tcp_stream socket, boost::asio::ssl::context& tls);

    executor_type get_executor() noexcept { return tcp().get_executor(); }

    boost::beast::tcp_stream& tcp() noexcept { return m_tls ? m_tls->next_layer() : *m_plain; }
    // Null for a plain stream.
    TlsStream* tls() noexcept { return m_tls ? &*m_tls : nullptr; }

    template<class MutableBuffers, class Token>
    auto async_read_some(const MutableBuffers& buffers, Token&& token)
    {
        return boost::asio::async_initiate<Token, void(boost::system::error_code, size_t)>(
            [this](auto handler, const MutableBuffers& sequence) {
                readSome(gather<boost::asio::mutable_buffer>(sequence), IoHandler(std::move(handler)));
            },
            token, buffers);
    }

    template<class ConstBuffers, class Token>
    auto async_write_some(const ConstBuffers& buffers, Token&& token)
    {
        return boost::asio::async_initiate<Token, void(boost::system::error_code, size_t)>(
            [this](auto handler, const ConstBuffers& sequence) {
                writeSome(gather<boost::asio::const_buffer>(sequence), IoHandler(std::move(handler)));
            },
            token, buffers);
    }

    // The TLS handshake of a stream made with TLS.
    template<class Token>
    auto async_handshake(boost::asio::ssl::stream_base::handshake_type type, Token&& token)
    {
        return boost::asio::async_initiate<Token, void(boost::system::error_code)>(
            [this](auto handler, boost::asio::ssl::stream_base::handshake_type side) {
                handshake(side, HandshakeHandler(std::move(handler)));
            },
            token, type);
    }

    // The web socket's closing: TLS close_notify first where there is TLS,
    // then the TCP shutdown.
    void asyncTeardown(boost::beast::role_type role, TeardownHandler handler);

    friend void beast_close_socket(NetStream& stream)
    {
        boost::system::error_code ignored;
        stream.tcp().socket().close(ignored);
    }

private:
    template<class Buffer, class Sequence>
    static Buffers<Buffer> gather(const Sequence& sequence)
    {
        Buffers<Buffer> out;
        const auto end = boost::asio::buffer_sequence_end(sequence);
        for (auto it = boost::asio::buffer_sequence_begin(sequence); it != end && out.count < MaxBuffers; ++it) {
            const Buffer buffer(*it);
            if (buffer.size() > 0)
                out.items[out.count++] = buffer;
        }
        return out;
    }

    void readSome(const Buffers<boost::asio::mutable_buffer>& buffers, IoHandler handler);
    void writeSome(const Buffers<boost::asio::const_buffer>& buffers, IoHandler handler);
    void handshake(boost::asio::ssl::stream_base::handshake_type type, HandshakeHandler handler);

    std::optional<boost::beast::tcp_stream> m_plain;
    std::optional<TlsStream> m_tls;
};

template<class Handler>
void async_teardown(boost::beast::role_type role, NetStream& stream, Handler&& handler)
{
    stream.asyncTeardown(role, NetStream::TeardownHandler(std::forward<Handler>(handler)));
}

}
