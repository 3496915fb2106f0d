#pragma once

#include "net/http/httprequest.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace qen::net {

class HttpTransport;

// One web socket of the scripts on the HTTP transport's context. This is
// the handle kept in the client's tables: it is released wherever its last
// holder lets go, never inside the socket's own completions, which hold
// only the connection behind it.
class WebSocketSession
{
public:
    enum class Event
    {
        Open,
        Message,
        Error,
        Close,
    };
    // Runs on the transport's thread; Error and Close come once, last.
    using Callback = std::function<void(Event event, std::string text)>;

    struct Settings
    {
        std::string url;
        HttpHeaders headers;
        std::chrono::milliseconds handshakeTimeout{ std::chrono::seconds(2) };
        std::chrono::milliseconds pingInterval{ std::chrono::seconds(10) };
        std::chrono::milliseconds closeTimeout{ std::chrono::seconds(1) };
    };

    WebSocketSession(HttpTransport& transport, Settings settings, Callback callback);
    ~WebSocketSession();

    WebSocketSession(const WebSocketSession&) = delete;
    WebSocketSession& operator=(const WebSocketSession&) = delete;

    void start();
    // False while the socket is not open (or already closing).
    bool send(std::string text);
    void close(uint16_t code, std::string reason);
    bool isOpen() const;

    class Connection;

private:
    std::shared_ptr<Connection> m_connection;
};

}
