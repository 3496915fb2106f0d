#include "net/server.h"

#include "app/core/logger.h"
#include "app/stdext/format.h"
#include "net/connection.h"
#include "net/scriptevent.h"

#include <boost/system/system_error.hpp>

#include <stdexcept>

namespace asio = boost::asio;
using boost::system::error_code;
using tcp = asio::ip::tcp;

namespace {

// The step and the system's text: the library's own text would add the
// source location of the failing call.
class StepError : public boost::system::system_error
{
public:
    StepError(const error_code& error, const char* step) :
        boost::system::system_error(error, step), m_text(stdext::format("{}: {}", step, error.message()))
    {
    }
    const char* what() const noexcept override { return m_text.c_str(); }

private:
    std::string m_text;
};

void check(const error_code& error, const char* step)
{
    if (error)
        throw StepError(error, step);
}

}

Server::Server(uint16_t port) : m_acceptor(Connection::getContext())
{
    // Only this machine may connect.
    const tcp::endpoint endpoint(asio::ip::address_v4::loopback(), port);
    error_code error;
    m_acceptor.open(endpoint.protocol(), error);
    check(error, "open");
    m_acceptor.set_option(tcp::acceptor::reuse_address(true), error);
    check(error, "set_option");
    m_acceptor.bind(endpoint, error);
    check(error, "bind");
    m_acceptor.listen(asio::socket_base::max_listen_connections, error);
    check(error, "listen");
}

Server::~Server()
{
    if (!m_acceptor.is_open())
        return;
    error_code ignored;
    m_acceptor.cancel(ignored);
    m_acceptor.close(ignored);
}

ServerPtr Server::create(int64_t port)
{
    try {
        if (port < 0 || port > 65535)
            throw std::out_of_range(stdext::format("port {} is outside 0 to 65535", port));
        return std::make_shared<Server>(static_cast<uint16_t>(port));
    } catch (const std::exception& e) {
        g_logger.error("Failed to initialize server: {}", e.what());
        return nullptr;
    }
}

void Server::acceptNext()
{
    auto connection = std::make_shared<Connection>();
    connection->setConnecting(true);
    auto self = std::static_pointer_cast<Server>(shared_from_this());
    // A closed acceptor completes at once with the bad-descriptor error.
    m_acceptor.async_accept(connection->getSocket(),
                            [self, connection](const error_code& error) { self->onAccept(connection, error); });
}

void Server::onAccept(const ConnectionPtr& connection, const error_code& error)
{
    if (!error) {
        connection->setConnected(true);
        connection->setConnecting(false);
    }
    raiseScriptEvent(*this, "onAccept", connection, error.message(), error.value());
}

void Server::close()
{
    m_isOpen = false;
    error_code error;
    m_acceptor.cancel(error);
    check(error, "cancel");
    m_acceptor.close(error);
    check(error, "close");
}

uint16_t Server::getLocalPort() const
{
    error_code error;
    const auto endpoint = m_acceptor.local_endpoint(error);
    return error ? 0 : endpoint.port();
}
