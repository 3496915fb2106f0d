#pragma once

#include "net/http/httprequest.h"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ssl/context.hpp>

namespace qen::net {

// One request with its redirects, time-outs, cancel flag, progress and gzip
// decoding; a body (inflated, for gzip) larger than maxBody fails the
// request as soon as it passes the limit. Failures land in the response;
// nothing is thrown.
boost::asio::awaitable<void> performHttpRequest(boost::asio::ssl::context& tls, const HttpRequestArgs& args,
                                                HttpResponse& response, uint64_t maxBody = DefaultMaxBody);

}
