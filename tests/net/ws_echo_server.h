#pragma once

#include "http_support.h"

#include <boost/asio/ssl/context.hpp>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace httptest {

// A Beast web-socket server on 127.0.0.1 that echoes what it gets (text as
// text, binary as binary) and obeys a few commands: "close4000" closes with
// that code, "binary" answers with a binary message, "push:N" sends N
// numbered messages, "reset" breaks off in the middle of a frame, "huge:N"
// starts a frame that announces N bytes and then holds the connection open
// without a word more.
class WsEchoServer
{
public:
    WsEchoServer();
    explicit WsEchoServer(const TestCertificate& certificate);
    ~WsEchoServer();

    std::string url(const std::string& path = "/") const;
    int pings() const { return m_pings.load(); }
    // How long the server sits on each opening handshake before it answers.
    void setHandshakeDelay(std::chrono::milliseconds delay) { m_handshakeDelay.store(delay); }
    int accepted() const { return m_accepted.load(); }
    // Close codes and reasons that clients sent.
    std::vector<std::pair<int, std::string>> closes() const;
    // The handshake headers of the last client, "name: value" per line.
    std::string lastHeaders() const;

    class Impl;

private:
    std::unique_ptr<Impl> m_impl;
    std::atomic<int> m_pings{ 0 };
    std::atomic<std::chrono::milliseconds> m_handshakeDelay{ std::chrono::milliseconds(0) };
    std::atomic<int> m_accepted{ 0 };
    mutable std::mutex m_mutex;
    std::vector<std::pair<int, std::string>> m_closes;
    std::string m_lastHeaders;
    bool m_secure{ false };
    int m_port{ 0 };
};

}
