#include "net/http/websocketsession.h"

#include "net/http/failfaststream.h"
#include "net/http/httptransport.h"
#include "net/http/httpurl.h"
#include "net/http/netstream.h"
#include "net/http/tcpconnect.h"
#include "net/http/tlsverify.h"
#include "net/http/watchdog.h"

#include "app/stdext/format.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <deque>

namespace qen::net {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using tcp = asio::ip::tcp;

namespace {

constexpr auto Tuple = asio::as_tuple(asio::use_awaitable);
constexpr size_t MaxMessage = 64u << 20;

// Plain or TLS, one socket type: the web socket's operations compile once.
// The client never offers per-message compression, so its code is left out.
using Socket = websocket::stream<FailFastStream<NetStream>, false>;

}

class WebSocketSession::Connection : public std::enable_shared_from_this<Connection>
{
public:
    Connection(HttpTransport& transport, Settings settings, Callback callback) :
        m_transport(transport), m_settings(std::move(settings)), m_callback(std::move(callback))
    {
    }

    void start()
    {
        asio::co_spawn(m_transport.context(), run(shared_from_this()), asio::detached);
    }

    bool send(std::string text)
    {
        if (!m_open.load())
            return false;
        asio::post(m_transport.context(), [self = shared_from_this(), text = std::move(text)]() mutable {
            self->queue({ Outgoing::Text, std::make_shared<std::string>(std::move(text)), 0, {} });
        });
        return true;
    }

    void close(uint16_t code, std::string reason)
    {
        if (m_closeRequested.exchange(true))
            return;
        m_open.store(false);
        asio::post(m_transport.context(), [self = shared_from_this(), code, reason = std::move(reason)] {
            if (self->m_established)
                self->queue({ Outgoing::Close, nullptr, code, reason });
        });
    }

    bool isOpen() const { return m_open.load(); }

private:
    struct Outgoing
    {
        enum Kind { Text, Ping, Close } kind;
        std::shared_ptr<std::string> text;
        uint16_t code;
        std::string reason;
    };

    void emit(Event event, std::string text)
    {
        if (m_ended)
            return;
        if (event == Event::Error || event == Event::Close) {
            m_ended = true;
            m_open.store(false);
        }
        m_callback(event, std::move(text));
    }

    static asio::awaitable<void> run(std::shared_ptr<Connection> self)
    {
        self->m_transport.retain();
        try {
            co_await self->connectAndRead();
        } catch (const std::exception& e) {
            // A bad header or an allocation failure ends this socket, not the transport's thread.
            self->emit(Event::Error, e.what());
        }
        co_await self->drain();
        self->m_transport.release();
    }

    asio::awaitable<void> connectAndRead()
    {
        HttpUrl::ParseError parseError;
        const auto url = HttpUrl::parse(m_settings.url, &parseError);
        if (!url || (url->scheme != "ws" && url->scheme != "wss")) {
            emit(Event::Error, stdext::format("Invalid URL: {}", m_settings.url));
            co_return;
        }

        const auto executor = co_await asio::this_coro::executor;
        auto watch = std::make_shared<Watchdog>(executor, &m_closeRequested);
        Watchdog::Guard guard{ *watch };
        watch->setDeadline(Watchdog::Clock::now() + m_settings.handshakeTimeout, HttpError::ConnectTimeout);
        watch->start();

        beast::tcp_stream socket(executor);
        const ConnectFailure failure = co_await connectTcp(*url, *watch, socket);
        if (failure.error != HttpError::None) {
            failBeforeOpen(*watch, failure.message);
            co_return;
        }

        if (url->secure()) {
            m_socket = std::make_unique<Socket>(std::move(socket), m_transport.tls());
            watch->setAbort([this] { closeLowest(); });
            NetStream& stream = m_socket->next_layer().next_layer();
            if (!prepareTlsClient(stream.tls()->native_handle(), url->host)) {
                emit(Event::Error, "TLS set-up failed");
                co_return;
            }
            auto [handshakeError] = co_await stream.async_handshake(asio::ssl::stream_base::client, Tuple);
            if (handshakeError) {
                failBeforeOpen(*watch, stdext::format("TLS handshake failed: {}", handshakeError.message()));
                co_return;
            }
        } else {
            m_socket = std::make_unique<Socket>(std::move(socket));
            watch->setAbort([this] { closeLowest(); });
        }
        co_await session(*m_socket, *url, *watch);
    }

    void failBeforeOpen(const Watchdog& watch, std::string reason)
    {
        if (watch.reason() == HttpError::Canceled)
            emit(Event::Close, {});
        else if (watch.reason() == HttpError::ConnectTimeout)
            emit(Event::Error, "Handshake timed out");
        else
            emit(Event::Error, std::move(reason));
    }

    asio::awaitable<void> session(Socket& ws, const HttpUrl& url, Watchdog& watch)
    {
        ws.set_option(websocket::stream_base::decorator([headers = m_settings.headers](websocket::request_type& request) {
            for (const auto& [name, value] : headers)
                request.set(name, value);
        }));
        websocket::stream_base::timeout timeouts{};
        // The watchdog bounds the opening handshake with the script's time-out.
        timeouts.handshake_timeout = websocket::stream_base::none();
        timeouts.idle_timeout = websocket::stream_base::none();
        timeouts.keep_alive_pings = false;
        ws.set_option(timeouts);
        ws.read_message_max(MaxMessage);

        auto [handshakeError] = co_await ws.async_handshake(url.hostHeader(), url.target, Tuple);
        if (handshakeError) {
            failBeforeOpen(watch, stdext::format("Handshake failed: {}", handshakeError.message()));
            co_return;
        }
        watch.finish();
        // From here the same option bounds the closing handshake.
        timeouts.handshake_timeout = m_settings.closeTimeout;
        ws.set_option(timeouts);
        m_established = true;
        if (m_closeRequested.load()) {
            emit(Event::Open, {});
            queue({ Outgoing::Close, nullptr, 1000, "Normal closure" });
        } else {
            m_open.store(true);
            emit(Event::Open, {});
        }
        schedulePing();

        beast::flat_buffer buffer;
        while (true) {
            auto [readError, bytes] = co_await ws.async_read(buffer, Tuple);
            (void)bytes;
            if (readError) {
                m_open.store(false);
                if (readError == websocket::error::closed || m_closing)
                    emit(Event::Close, {});
                else
                    emit(Event::Error, readError.message());
                break;
            }
            emit(Event::Message, beast::buffers_to_string(buffer.data()));
            buffer.consume(buffer.size());
        }
    }

    void queue(Outgoing item)
    {
        if (m_ended || m_closing)
            return;
        if (item.kind == Outgoing::Close) {
            m_closing = true;
            m_socket->next_layer().setOrderlyClose();
        }
        m_out.push_back(std::move(item));
        pump();
    }

    // One write at a time: text, pings and the close frame share the stream.
    void pump()
    {
        if (m_writing || m_out.empty())
            return;
        Outgoing item = std::move(m_out.front());
        m_out.pop_front();
        m_writing = true;
        auto done = [self = shared_from_this(), text = item.text](const boost::system::error_code&, size_t = 0) {
            self->m_writing = false;
            self->pump();
        };
        Socket& ws = *m_socket;
        switch (item.kind) {
            case Outgoing::Text:
                ws.text(true);
                ws.async_write(asio::buffer(*item.text), done);
                break;
            case Outgoing::Ping:
                ws.async_ping({}, [done](const boost::system::error_code& ec) { done(ec); });
                break;
            case Outgoing::Close:
                ws.async_close(websocket::close_reason(static_cast<websocket::close_code>(item.code), item.reason),
                               [done](const boost::system::error_code& ec) { done(ec); });
                break;
        }
    }

    void schedulePing()
    {
        if (m_ended)
            return;
        if (!m_pingTimer)
            m_pingTimer = std::make_unique<asio::steady_timer>(m_transport.context());
        m_pingTimer->expires_after(m_settings.pingInterval);
        m_pingWaiting = true;
        m_pingTimer->async_wait([self = shared_from_this()](const boost::system::error_code& ec) {
            self->m_pingWaiting = false;
            if (ec || self->m_ended || self->m_closing)
                return;
            self->queue({ Outgoing::Ping, nullptr, 0, {} });
            self->schedulePing();
        });
    }

    void closeLowest()
    {
        if (!m_socket)
            return;
        boost::system::error_code ignored;
        m_socket->next_layer().next_layer().tcp().socket().close(ignored);
    }

    // Lets pending writes and the ping timer finish, then releases the
    // sockets here, on the context's thread, while the context still lives.
    asio::awaitable<void> drain()
    {
        m_ended = true;
        m_open.store(false);
        closeLowest();
        if (m_pingTimer)
            m_pingTimer->cancel();
        asio::steady_timer wait(m_transport.context());
        while (m_writing || m_pingWaiting) {
            wait.expires_after(std::chrono::milliseconds(1));
            co_await wait.async_wait(Tuple);
        }
        m_out.clear();
        m_pingTimer.reset();
        m_socket.reset();
    }

    HttpTransport& m_transport;
    const Settings m_settings;
    const Callback m_callback;
    std::atomic<bool> m_open{ false };
    std::atomic<bool> m_closeRequested{ false };

    // Touched only on the transport's thread.
    std::unique_ptr<Socket> m_socket;
    std::unique_ptr<asio::steady_timer> m_pingTimer;
    std::deque<Outgoing> m_out;
    bool m_established{ false };
    bool m_writing{ false };
    bool m_pingWaiting{ false };
    bool m_closing{ false };
    bool m_ended{ false };
};

WebSocketSession::WebSocketSession(HttpTransport& transport, Settings settings, Callback callback) :
    m_connection(std::make_shared<Connection>(transport, std::move(settings), std::move(callback)))
{
}

WebSocketSession::~WebSocketSession() = default;

void WebSocketSession::start()
{
    m_connection->start();
}

bool WebSocketSession::send(std::string text)
{
    return m_connection->send(std::move(text));
}

void WebSocketSession::close(uint16_t code, std::string reason)
{
    m_connection->close(code, std::move(reason));
}

bool WebSocketSession::isOpen() const
{
    return m_connection->isOpen();
}

}
