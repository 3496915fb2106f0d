#pragma once

#include "net/http/httperror.h"
#include "net/http/httpurl.h"

#include <boost/asio/awaitable.hpp>
#include <boost/beast/core/tcp_stream.hpp>

#include <string>

namespace qen::net {

class Watchdog;

struct ConnectFailure
{
    HttpError error{ HttpError::None };
    std::string message;
};

// Resolves the URL's host and connects the socket while the watchdog may
// abort either step; a failure carries its step and the system's text.
boost::asio::awaitable<ConnectFailure> connectTcp(const HttpUrl& url, Watchdog& watch,
                                                  boost::beast::tcp_stream& socket);

}
