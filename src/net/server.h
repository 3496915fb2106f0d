#pragma once

#include "net/declarations.h"
#include "script/luaobject.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>

#include <cstdint>
#include <memory>

class Server;
using ServerPtr = std::shared_ptr<Server>;

// A listener on the loopback address for scripts: each acceptNext accepts
// one connection, reported through "onAccept".
class Server : public LuaObject
{
public:
    // Throws a system error naming the failed step.
    explicit Server(uint16_t port);
    ~Server() override;
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Nil, after an error line, when the port cannot be listened on.
    static ServerPtr create(int64_t port);

    void acceptNext();
    // A second close fails: the socket is no longer open.
    void close();
    bool isOpen() const { return m_isOpen; }
    uint16_t getLocalPort() const;

private:
    void onAccept(const ConnectionPtr& connection, const boost::system::error_code& error);

    bool m_isOpen{ true };
    boost::asio::ip::tcp::acceptor m_acceptor;
};
