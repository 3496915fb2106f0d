#include "ws_echo_server.h"

#include "net/http/netstream.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <thread>

namespace httptest {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using tcp = asio::ip::tcp;

namespace {
constexpr auto Tuple = asio::as_tuple(asio::use_awaitable);
// Plain or TLS, one socket type: the server's web-socket code compiles once.
// Like the client, it never takes per-message compression.
using EchoSocket = websocket::stream<qen::net::NetStream, false>;
}

class WsEchoServer::Impl
{
public:
    Impl(WsEchoServer& owner, const TestCertificate* certificate) :
        owner(owner), acceptor(context, { asio::ip::make_address("127.0.0.1"), 0 }), tls(asio::ssl::context::tls_server)
    {
        if (certificate) {
            SSL_CTX_use_certificate(tls.native_handle(), certificate->cert);
            SSL_CTX_use_PrivateKey(tls.native_handle(), certificate->key);
        }
        asio::co_spawn(context, acceptLoop(certificate != nullptr), asio::detached);
        thread = std::thread([this] { context.run(); });
    }

    ~Impl()
    {
        context.stop();
        thread.join();
    }

    asio::awaitable<void> acceptLoop(bool secure)
    {
        while (true) {
            auto [ec, socket] = co_await acceptor.async_accept(Tuple);
            if (ec)
                co_return;
            if (secure)
                asio::co_spawn(context, serveTls(std::move(socket)), asio::detached);
            else
                asio::co_spawn(context, serve(EchoSocket(beast::tcp_stream(std::move(socket)))), asio::detached);
        }
    }

    asio::awaitable<void> serveTls(tcp::socket socket)
    {
        EchoSocket ws(beast::tcp_stream(std::move(socket)), tls);
        auto [ec] = co_await ws.next_layer().async_handshake(asio::ssl::stream_base::server, Tuple);
        if (ec)
            co_return;
        co_await serve(std::move(ws));
    }

    asio::awaitable<void> serve(EchoSocket ws)
    {
        beast::flat_buffer buffer;
        beast::http::request<beast::http::string_body> request;
        auto [readError, n] = co_await beast::http::async_read(ws.next_layer(), buffer, request, Tuple);
        (void)n;
        if (readError)
            co_return;
        {
            std::string headers;
            for (const auto& field : request)
                headers += std::string(field.name_string()) + ": " + std::string(field.value()) + "\n";
            std::lock_guard lock(owner.m_mutex);
            owner.m_lastHeaders = headers;
        }
        ws.control_callback([this](websocket::frame_type kind, beast::string_view) {
            if (kind == websocket::frame_type::ping)
                owner.m_pings.fetch_add(1);
        });
        if (const auto delay = owner.m_handshakeDelay.load(); delay.count() > 0) {
            asio::steady_timer wait(context, delay);
            co_await wait.async_wait(Tuple);
        }
        auto [acceptError] = co_await ws.async_accept(request, Tuple);
        if (acceptError)
            co_return;
        owner.m_accepted.fetch_add(1);

        beast::flat_buffer message;
        while (true) {
            auto [ec, bytes] = co_await ws.async_read(message, Tuple);
            (void)bytes;
            if (ec) {
                if (ec == websocket::error::closed) {
                    std::lock_guard lock(owner.m_mutex);
                    owner.m_closes.emplace_back(ws.reason().code, std::string(ws.reason().reason.c_str()));
                }
                co_return;
            }
            const std::string text = beast::buffers_to_string(message.data());
            message.consume(message.size());
            if (text == "close4000") {
                co_await ws.async_close(websocket::close_reason(static_cast<websocket::close_code>(4000), "bye"), Tuple);
                continue;
            }
            if (text == "reset") {
                // A text frame that announces 200 bytes and carries 3.
                static const char partial[] = "\x81\x7e\x00\xc8" "abc";
                co_await asio::async_write(ws.next_layer().tcp().socket(), asio::buffer(partial, 7), Tuple);
                ws.next_layer().tcp().socket().close();
                co_return;
            }
            if (text.rfind("huge:", 0) == 0) {
                // A binary frame header with a 64-bit length, a little payload, then silence.
                const uint64_t length = std::stoull(text.substr(5));
                std::string frame = "\x82\x7f";
                for (int shift = 56; shift >= 0; shift -= 8)
                    frame += static_cast<char>((length >> shift) & 0xff);
                frame += "xyz";
                auto& socket = ws.next_layer().tcp().socket();
                co_await asio::async_write(socket, asio::buffer(frame), Tuple);
                char sink[256];
                while (true) {
                    auto [sinkError, got] = co_await socket.async_read_some(asio::buffer(sink), Tuple);
                    (void)got;
                    if (sinkError)
                        co_return;
                }
            }
            if (text == "binary") {
                ws.binary(true);
                static const char bytes[] = "\x01\x02" "bin";
                co_await ws.async_write(asio::buffer(bytes, 5), Tuple);
                continue;
            }
            if (text.rfind("push:", 0) == 0) {
                const int count = std::stoi(text.substr(5));
                ws.text(true);
                for (int i = 0; i < count; ++i) {
                    const std::string item = "m" + std::to_string(i);
                    auto [writeError, written] = co_await ws.async_write(asio::buffer(item), Tuple);
                    (void)written;
                    if (writeError)
                        co_return;
                }
                if (text.find(":close") != std::string::npos)
                    co_await ws.async_close(websocket::close_reason(websocket::close_code::going_away, "done"), Tuple);
                continue;
            }
            ws.text(ws.got_text());
            auto [writeError, written] = co_await ws.async_write(asio::buffer(text), Tuple);
            (void)written;
            if (writeError)
                co_return;
        }
    }

    WsEchoServer& owner;
    asio::io_context context;
    tcp::acceptor acceptor;
    asio::ssl::context tls;
    std::thread thread;
};

WsEchoServer::WsEchoServer() : m_impl(std::make_unique<Impl>(*this, nullptr))
{
    m_port = m_impl->acceptor.local_endpoint().port();
}

WsEchoServer::WsEchoServer(const TestCertificate& certificate) :
    m_impl(std::make_unique<Impl>(*this, &certificate)), m_secure(true)
{
    m_port = m_impl->acceptor.local_endpoint().port();
}

WsEchoServer::~WsEchoServer() = default;

std::string WsEchoServer::url(const std::string& path) const
{
    return std::string(m_secure ? "wss" : "ws") + "://127.0.0.1:" + std::to_string(m_port) + path;
}

std::vector<std::pair<int, std::string>> WsEchoServer::closes() const
{
    std::lock_guard lock(m_mutex);
    return m_closes;
}

std::string WsEchoServer::lastHeaders() const
{
    std::lock_guard lock(m_mutex);
    return m_lastHeaders;
}

}
