#pragma once

#include "net/proxy/proxyframe.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <cstring>
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace proxytest {

// The far side of the proxies on its own thread: a game server on 127.0.0.1
// that answers every message with a numbered reply, and proxy servers that
// answer pings and relay sessions to it. The proxies of one relay share their
// sessions, as relays that meet behind the proxies do: each client message
// reaches the game server once, in order, and each reply goes out through
// every proxy that has the session open.
class FakeRelay
{
public:
    using Bytes = std::vector<uint8_t>;
    using tcp = boost::asio::ip::tcp;

    explicit FakeRelay(size_t proxyCount) : m_game(m_context, tcp::endpoint(boost::asio::ip::address_v4::loopback(), 0))
    {
        acceptGame();
        for (size_t i = 0; i < proxyCount; ++i) {
            m_proxies.emplace_back(std::make_unique<tcp::acceptor>(m_context, tcp::endpoint(boost::asio::ip::address_v4::loopback(), 0)));
            acceptProxy(*m_proxies.back());
        }
        m_thread = std::thread([this] { m_context.run(); });
    }
    ~FakeRelay()
    {
        onLoop([this] {
            boost::system::error_code ignored;
            m_game.close(ignored);
            for (auto& acceptor : m_proxies)
                acceptor->close(ignored);
            for (auto& link : m_links)
                link->socket.close(ignored);
            for (auto& [id, session] : m_sessions)
                if (session.game)
                    session.game->close(ignored);
        });
        m_work.reset();
        m_context.stop();
        m_thread.join();
    }

    uint16_t gamePort() const { return m_game.local_endpoint().port(); }
    uint16_t proxyPort(size_t index) const { return m_proxies[index]->local_endpoint().port(); }

    // Bodies of the messages the game server got, in arrival order.
    std::vector<std::string> received()
    {
        std::lock_guard lock(m_mutex);
        return m_received;
    }
    size_t sessionsOpened()
    {
        std::lock_guard lock(m_mutex);
        return m_opened;
    }

    // Runs on the relay thread and waits.
    template<typename F>
    auto onLoop(F&& job) -> decltype(job())
    {
        std::packaged_task<decltype(job())()> task(std::forward<F>(job));
        auto result = task.get_future();
        boost::asio::post(m_context, [&task] { task(); });
        return result.get();
    }

    // Sends count numbered frames of the session through every proxy that
    // has it open, as a flood of server messages.
    void flood(uint32_t sessionId, size_t count)
    {
        boost::asio::post(m_context, [this, sessionId, count] {
            for (size_t i = 0; i < count; ++i)
                reply(sessionId, "flood");
        });
    }
    std::set<uint32_t> openSessions()
    {
        return onLoop([this] {
            std::set<uint32_t> ids;
            for (const auto& [id, session] : m_sessions)
                if (!session.links.empty())
                    ids.insert(id);
            return ids;
        });
    }

private:
    // A proxy connection, or the game server's end of a session.
    struct Link
    {
        explicit Link(boost::asio::io_context& context) : socket(context) {}
        tcp::socket socket;
        uint8_t header[2];
        Bytes body;
        std::deque<std::shared_ptr<Bytes>> queue;
        int replies{ 0 };
    };
    struct RelaySession
    {
        std::set<std::shared_ptr<Link>> links;
        std::shared_ptr<tcp::socket> game;
        uint32_t nextFromClient{ 1 };
        std::map<uint32_t, Bytes> waiting;
        uint32_t nextToClient{ 1 };
        uint8_t gameHeader[2];
        std::shared_ptr<Bytes> gameBody;
    };
    static void write(const std::shared_ptr<Link>& peer, std::shared_ptr<Bytes> bytes)
    {
        peer->queue.push_back(std::move(bytes));
        if (peer->queue.size() == 1)
            writeFront(peer);
    }
    static void writeFront(const std::shared_ptr<Link>& peer)
    {
        boost::asio::async_write(peer->socket, boost::asio::buffer(*peer->queue.front()), [peer](const boost::system::error_code& error, size_t) {
            if (error)
                return;
            peer->queue.pop_front();
            if (!peer->queue.empty())
                writeFront(peer);
        });
    }

    void acceptGame()
    {
        auto peer = std::make_shared<Link>(m_context);
        m_game.async_accept(peer->socket, [this, peer](const boost::system::error_code& error) {
            if (error)
                return;
            readGame(peer);
            acceptGame();
        });
    }
    void readGame(const std::shared_ptr<Link>& peer)
    {
        boost::asio::async_read(peer->socket, boost::asio::buffer(peer->header), [this, peer](const boost::system::error_code& error, size_t) {
            if (error)
                return;
            uint16_t size;
            std::memcpy(&size, peer->header, 2);
            peer->body.resize(size);
            boost::asio::async_read(peer->socket, boost::asio::buffer(peer->body), [this, peer](const boost::system::error_code& bodyError, size_t) {
                if (bodyError)
                    return;
                {
                    std::lock_guard lock(m_mutex);
                    m_received.emplace_back(peer->body.begin(), peer->body.end());
                }
                const std::string text = "reply " + std::to_string(++peer->replies);
                auto frame = std::make_shared<Bytes>(2 + text.size());
                const auto size = static_cast<uint16_t>(text.size());
                std::memcpy(frame->data(), &size, 2);
                std::memcpy(frame->data() + 2, text.data(), text.size());
                write(peer, frame);
                readGame(peer);
            });
        });
    }

    void acceptProxy(tcp::acceptor& acceptor)
    {
        auto link = std::make_shared<Link>(m_context);
        acceptor.async_accept(link->socket, [this, link, &acceptor](const boost::system::error_code& error) {
            if (error)
                return;
            m_links.push_back(link);
            readLink(link);
            acceptProxy(acceptor);
        });
    }
    void readLink(const std::shared_ptr<Link>& link)
    {
        boost::asio::async_read(link->socket, boost::asio::buffer(link->header), [this, link](const boost::system::error_code& error, size_t) {
            if (error)
                return dropLink(link);
            uint16_t size;
            std::memcpy(&size, link->header, 2);
            link->body.resize(size);
            boost::asio::async_read(link->socket, boost::asio::buffer(link->body), [this, link](const boost::system::error_code& bodyError, size_t) {
                if (bodyError || link->body.size() < ProxyFrame::MinBodySize)
                    return dropLink(link);
                onFrame(link);
                readLink(link);
            });
        });
    }
    void dropLink(const std::shared_ptr<Link>& link)
    {
        for (auto& [id, session] : m_sessions)
            session.links.erase(link);
    }
    void onFrame(const std::shared_ptr<Link>& link)
    {
        const auto header = ProxyFrame::readHeader(link->body.data());
        if (header.sessionId == 0) {
            write(link, std::make_shared<Bytes>(Bytes{ 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }));
            return;
        }
        RelaySession& session = m_sessions[header.sessionId];
        if (header.packetId == 0) {
            session.links.insert(link);
            if (!session.game)
                openGame(header.sessionId, static_cast<uint16_t>(header.third));
            return;
        }
        if (header.packetId == ProxyFrame::ClosePacketId) {
            session.links.erase(link);
            return;
        }
        if (header.packetId < session.nextFromClient)
            return;
        session.waiting.emplace(header.packetId, Bytes(link->body.begin() + ProxyFrame::MinBodySize, link->body.end()));
        while (!session.waiting.empty() && session.waiting.begin()->first == session.nextFromClient) {
            ++session.nextFromClient;
            boost::asio::write(*session.game, boost::asio::buffer(session.waiting.begin()->second));
            session.waiting.erase(session.waiting.begin());
        }
    }
    void openGame(uint32_t sessionId, uint16_t port)
    {
        RelaySession& session = m_sessions[sessionId];
        session.game = std::make_shared<tcp::socket>(m_context);
        session.game->connect(tcp::endpoint(boost::asio::ip::address_v4::loopback(), port));
        {
            std::lock_guard lock(m_mutex);
            ++m_opened;
        }
        readReply(sessionId);
    }
    void readReply(uint32_t sessionId)
    {
        RelaySession& session = m_sessions[sessionId];
        auto game = session.game;
        boost::asio::async_read(*game, boost::asio::buffer(session.gameHeader), [this, sessionId, game](const boost::system::error_code& error, size_t) {
            if (error)
                return;
            RelaySession& current = m_sessions[sessionId];
            uint16_t size;
            std::memcpy(&size, current.gameHeader, 2);
            current.gameBody = std::make_shared<Bytes>(size);
            boost::asio::async_read(*game, boost::asio::buffer(*current.gameBody), [this, sessionId](const boost::system::error_code& bodyError, size_t) {
                if (bodyError)
                    return;
                RelaySession& again = m_sessions[sessionId];
                reply(sessionId, std::string(again.gameBody->begin(), again.gameBody->end()));
                readReply(sessionId);
            });
        });
    }
    // One numbered server message through every proxy of the session.
    void reply(uint32_t sessionId, const std::string& text)
    {
        RelaySession& session = m_sessions[sessionId];
        Bytes game(2 + text.size());
        const auto size = static_cast<uint16_t>(text.size());
        std::memcpy(game.data(), &size, 2);
        std::memcpy(game.data() + 2, text.data(), text.size());
        auto frame = ProxyFrame::data(sessionId, session.nextToClient++, session.nextFromClient - 1, game.data(), game.size());
        for (const auto& link : session.links)
            write(link, frame);
    }

    boost::asio::io_context m_context;
    std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> m_work{ boost::asio::make_work_guard(m_context) };
    tcp::acceptor m_game;
    std::vector<std::unique_ptr<tcp::acceptor>> m_proxies;
    std::vector<std::shared_ptr<Link>> m_links;
    std::map<uint32_t, RelaySession> m_sessions;
    std::mutex m_mutex;
    std::vector<std::string> m_received;
    size_t m_opened{ 0 };
    std::thread m_thread;
};

}
