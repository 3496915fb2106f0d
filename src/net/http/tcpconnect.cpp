#include "net/http/tcpconnect.h"

#include "net/http/watchdog.h"

#include "app/stdext/format.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace qen::net {

boost::asio::awaitable<ConnectFailure> connectTcp(const HttpUrl& url, Watchdog& watch,
                                                  boost::beast::tcp_stream& socket)
{
    constexpr auto Tuple = boost::asio::as_tuple(boost::asio::use_awaitable);
    // An address needs no lookup: the resolver would hand it to a thread of
    // its own and back.
    boost::system::error_code literalError;
    const auto address = boost::asio::ip::make_address(url.host, literalError);
    if (!literalError) {
        watch.setAbort([&socket] {
            boost::system::error_code ignored;
            socket.socket().close(ignored);
        });
        auto [connectError] = co_await socket.async_connect(boost::asio::ip::tcp::endpoint(address, url.port), Tuple);
        if (connectError)
            co_return ConnectFailure{ HttpError::ConnectFailed, stdext::format("Could not connect to {}: {}",
                                                                               url.hostHeader(), connectError.message()) };
        co_return ConnectFailure{};
    }
    boost::asio::ip::tcp::resolver resolver(socket.get_executor());
    watch.setAbort([&] {
        resolver.cancel();
        boost::system::error_code ignored;
        socket.socket().close(ignored);
    });
    auto [resolveError, endpoints] = co_await resolver.async_resolve(url.host, std::to_string(url.port), Tuple);
    if (resolveError)
        co_return ConnectFailure{ HttpError::ResolveFailed,
                                  stdext::format("Could not resolve {}: {}", url.host, resolveError.message()) };
    auto [connectError, endpoint] = co_await socket.async_connect(endpoints, Tuple);
    (void)endpoint;
    watch.setAbort([&socket] {
        boost::system::error_code ignored;
        socket.socket().close(ignored);
    });
    if (connectError)
        co_return ConnectFailure{ HttpError::ConnectFailed, stdext::format("Could not connect to {}: {}",
                                                                           url.hostHeader(), connectError.message()) };
    co_return ConnectFailure{};
}

}
