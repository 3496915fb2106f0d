#include "game/server/peer/loopbackserver.h"

#include "game/server/peer/gamesession.h"

#include <boost/asio/post.hpp>

#include <vector>

namespace loopback {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

std::string logintext::wrongVersion(uint16_t protocolVersion)
{
    return "Only clients with protocol " + std::to_string(protocolVersion) + " are allowed.";
}

LoopbackServer::LoopbackServer(GameWorld world, std::shared_ptr<const RsaKeyPair> key, uint16_t port)
    : m_world(std::move(world))
    , m_key(key ? std::move(key) : RsaKeyPair::generate())
    , m_acceptor(m_context, tcp::endpoint(asio::ip::address_v4::loopback(), port))
{
    m_port = m_acceptor.local_endpoint().port();
    accept();
    m_thread = std::thread([this] { m_context.run(); });
}

LoopbackServer::~LoopbackServer()
{
    stop();
}

void LoopbackServer::accept()
{
    m_acceptor.async_accept([this](const boost::system::error_code& error, tcp::socket socket) {
        if (error)
            return;
        const uint32_t id = m_nextSession++;
        auto session = std::make_shared<GameSession>(std::move(socket), id, m_world, *m_key, m_events, m_port,
                                                     [this](uint32_t closed) { m_sessions.erase(closed); });
        m_sessions.emplace(id, session);
        session->start();
        accept();
    });
}

void LoopbackServer::pingPlayers()
{
    asio::post(m_context, [this] {
        for (const auto& [id, session] : m_sessions)
            session->ping();
    });
}

void LoopbackServer::stop()
{
    if (m_stopped.exchange(true))
        return;
    asio::post(m_context, [this] {
        boost::system::error_code ignored;
        m_acceptor.close(ignored);
        std::vector<std::shared_ptr<GameSession>> open;
        for (const auto& [id, session] : m_sessions)
            open.push_back(session);
        for (const auto& session : open)
            session->close();
    });
    if (m_thread.joinable())
        m_thread.join();
    m_sessions.clear();
}

}
