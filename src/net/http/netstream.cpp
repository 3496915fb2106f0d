#include "net/http/netstream.h"

#include <boost/asio/bind_executor.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/beast/websocket/teardown.hpp>

namespace qen::net {

// The stream's operations post completions to their handler's executor, which
// must be one that can be told never to block; an erased handler's executor
// cannot, so each handler is bound to the stream's own.

NetStream::NetStream(boost::beast::tcp_stream socket) : m_plain(std::in_place, std::move(socket)) {}

NetStream::NetStream(boost::beast::tcp_stream socket, boost::asio::ssl::context& tls) :
    m_tls(std::in_place, std::move(socket), tls)
{
}

void NetStream::readSome(const Buffers<boost::asio::mutable_buffer>& buffers, IoHandler handler)
{
    if (m_tls)
        m_tls->async_read_some(buffers, boost::asio::bind_executor(get_executor(), std::move(handler)));
    else
        m_plain->async_read_some(buffers, boost::asio::bind_executor(get_executor(), std::move(handler)));
}

void NetStream::writeSome(const Buffers<boost::asio::const_buffer>& buffers, IoHandler handler)
{
    if (m_tls)
        m_tls->async_write_some(buffers, boost::asio::bind_executor(get_executor(), std::move(handler)));
    else
        m_plain->async_write_some(buffers, boost::asio::bind_executor(get_executor(), std::move(handler)));
}

void NetStream::handshake(boost::asio::ssl::stream_base::handshake_type type, HandshakeHandler handler)
{
    m_tls->async_handshake(type, boost::asio::bind_executor(get_executor(), std::move(handler)));
}

void NetStream::asyncTeardown(boost::beast::role_type role, TeardownHandler handler)
{
    auto bound = boost::asio::bind_executor(get_executor(), std::move(handler));
    using boost::beast::websocket::async_teardown;
    if (m_tls)
        async_teardown(role, *m_tls, std::move(bound));
    else
        async_teardown(role, *m_plain, std::move(bound));
}

}
