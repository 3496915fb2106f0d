#pragma once

#include <boost/asio/post.hpp>
#include <boost/beast/core/bind_handler.hpp>
#include <boost/beast/core/role.hpp>
#include <boost/beast/core/stream_traits.hpp>
#include <boost/beast/websocket/teardown.hpp>
#include <boost/system/error_code.hpp>

#include <utility>

namespace qen::net {

// The layer under a web socket. Its teardown waits for the peer to hang up
// only after a close this side asked for (bounded by the close time-out);
// a connection failed for a fault, such as a frame over the size limit, is
// dropped at once rather than when the peer gets round to closing TCP.
template<class Next>
class FailFastStream
{
public:
    using next_layer_type = Next;
    using executor_type = typename Next::executor_type;

    template<class... Args>
    explicit FailFastStream(Args&&... args) : m_next(std::forward<Args>(args)...)
    {
    }

    executor_type get_executor() noexcept { return m_next.get_executor(); }
    Next& next_layer() noexcept { return m_next; }
    const Next& next_layer() const noexcept { return m_next; }

    template<class Buffers, class Token>
    auto async_read_some(const Buffers& buffers, Token&& token)
    {
        return m_next.async_read_some(buffers, std::forward<Token>(token));
    }

    template<class Buffers, class Token>
    auto async_write_some(const Buffers& buffers, Token&& token)
    {
        return m_next.async_write_some(buffers, std::forward<Token>(token));
    }

    void setOrderlyClose() { m_orderly = true; }
    bool orderlyClose() const { return m_orderly; }

    void drop()
    {
        boost::beast::close_socket(boost::beast::get_lowest_layer(m_next));
    }

private:
    Next m_next;
    bool m_orderly{ false };
};

template<class Next>
void teardown(boost::beast::role_type role, FailFastStream<Next>& stream, boost::system::error_code& ec)
{
    if (stream.orderlyClose()) {
        using boost::beast::websocket::teardown;
        teardown(role, stream.next_layer(), ec);
        return;
    }
    stream.drop();
    ec = {};
}

template<class Next, class Handler>
void async_teardown(boost::beast::role_type role, FailFastStream<Next>& stream, Handler&& handler)
{
    if (stream.orderlyClose()) {
        using boost::beast::websocket::async_teardown;
        async_teardown(role, stream.next_layer(), std::forward<Handler>(handler));
        return;
    }
    stream.drop();
    boost::asio::post(stream.get_executor(),
                      boost::beast::bind_front_handler(std::forward<Handler>(handler), boost::system::error_code{}));
}

}
