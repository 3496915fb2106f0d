// The compiled parts of Asio (event loop, sockets, TLS engine) and Beast
// (HTTP parser, web-socket framing, test streams), built once here instead
// of in every source that includes them.
#include <boost/asio/impl/src.hpp>
#include <boost/asio/ssl/impl/src.hpp>
#include <boost/beast/src.hpp>
