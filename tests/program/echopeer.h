#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

// A peer on 127.0.0.1 that sends every frame it receives back unchanged: a
// frame is a two-byte little-endian body size and the body, as the client's
// framing writes it without checksum or cipher. stop() closes the listening
// socket, so later connections are refused.
class EchoPeer
{
public:
    EchoPeer()
    {
        // Close-on-exec: a program the test starts must not hold the port open.
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_listener < 0)
            return;
        const int on = 1;
        ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(m_listener, 4) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ::close(m_listener);
            m_listener = -1;
            return;
        }
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { run(); });
    }

    ~EchoPeer() { stop(); }
    EchoPeer(const EchoPeer&) = delete;
    EchoPeer& operator=(const EchoPeer&) = delete;

    uint16_t port() const { return m_port; }
    int framesEchoed() const { return m_frames.load(); }

    void stop()
    {
        m_stopping = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_listener >= 0)
            ::close(m_listener);
        m_listener = -1;
    }

private:
    void run()
    {
        std::vector<int> clients;
        std::vector<std::vector<uint8_t>> pending;
        while (!m_stopping) {
            std::vector<pollfd> fds{ { m_listener, POLLIN, 0 } };
            for (const int client : clients)
                fds.push_back({ client, POLLIN, 0 });
            if (::poll(fds.data(), fds.size(), 20) <= 0)
                continue;
            if (fds[0].revents & POLLIN) {
                const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (client >= 0) {
                    clients.push_back(client);
                    pending.emplace_back();
                }
            }
            for (size_t i = fds.size() - 1; i >= 1; --i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const size_t at = i - 1;
                uint8_t buffer[4096];
                const ssize_t got = ::recv(clients[at], buffer, sizeof(buffer), 0);
                if (got <= 0) {
                    ::close(clients[at]);
                    clients.erase(clients.begin() + static_cast<std::ptrdiff_t>(at));
                    pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(at));
                    continue;
                }
                auto& bytes = pending[at];
                bytes.insert(bytes.end(), buffer, buffer + got);
                while (bytes.size() >= 2) {
                    const size_t frame = 2 + (bytes[0] | (bytes[1] << 8));
                    if (bytes.size() < frame)
                        break;
                    ::send(clients[at], bytes.data(), frame, MSG_NOSIGNAL);
                    bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(frame));
                    ++m_frames;
                }
            }
        }
        for (const int client : clients)
            ::close(client);
    }

    int m_listener{ -1 };
    uint16_t m_port{ 0 };
    std::atomic<bool> m_stopping{ false };
    std::atomic<int> m_frames{ 0 };
    std::thread m_thread;
};
