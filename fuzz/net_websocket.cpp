// Outside bytes as the frames a server sends after a good opening
// handshake, read by a client web-socket stream set up as the session sets
// up its own (message cap, no compression), message after message until
// the stream fails or closes. The stream runs over an in-memory peer.
#include "app/core/logger.h"

#include <boost/asio/io_context.hpp>
#include <boost/beast/_experimental/test/stream.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/detail/hybi13.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;

// The server's answer to the request the client wrote, or empty.
std::string acceptResponse(std::string_view request)
{
    constexpr std::string_view Field = "Sec-WebSocket-Key: ";
    const size_t start = request.find(Field);
    if (start == std::string_view::npos)
        return {};
    const size_t end = request.find("\r\n", start);
    const std::string_view key = request.substr(start + Field.size(), end - start - Field.size());
    websocket::detail::sec_ws_accept_type accept;
    websocket::detail::make_sec_ws_accept(accept, key);
    return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " +
           std::string(accept.data(), accept.size()) + "\r\n\r\n";
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_logger.setLevel(Fw::LogFatal);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{

    boost::asio::io_context context;
    beast::test::stream server(context);
    // Without per-message compression, which the session never offers.
    websocket::stream<beast::test::stream, false> ws(context);
    ws.next_layer().connect(server);
    websocket::stream_base::timeout timeouts{};
    timeouts.handshake_timeout = websocket::stream_base::none();
    timeouts.idle_timeout = websocket::stream_base::none();
    timeouts.keep_alive_pings = false;
    ws.set_option(timeouts);
    ws.read_message_max(64u << 20);

    bool open = false;
    ws.async_handshake("127.0.0.1", "/", [&](beast::error_code ec) { open = !ec; });
    context.poll();
    const std::string response = acceptResponse(server.str());
    if (response.empty())
        __builtin_trap();
    ws.next_layer().append(response);
    ws.next_layer().append(std::string_view(reinterpret_cast<const char*>(data), size));
    server.close();
    context.run();
    context.restart();
    if (!open)
        __builtin_trap();

    // Every message is taken as the session takes it, until the stream ends.
    beast::flat_buffer buffer;
    const auto readNext = [&](auto& self) -> void {
        ws.async_read(buffer, [&, self](beast::error_code ec, size_t) {
            if (ec)
                return;
            (void)beast::buffers_to_string(buffer.data());
            buffer.consume(buffer.size());
            self(self);
        });
    };
    readNext(readNext);
    context.run();
    return 0;
}
