#pragma once

#include "game/server/peer/eventlog.h"
#include "game/server/peer/gameworld.h"
#include "game/server/peer/rsakeypair.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>

namespace loopback {

class GameSession;

// Account login. The client's first frame (no cipher yet):
//   uint8 0x01, uint16 operating system, uint16 protocol version, uint32
//   .dat signature, uint32 .spr signature, uint32 third signature (0 for
//   none), then exactly the RSA block: uint8 0, four uint32 XTEA words,
//   uint32 account number, string password, zero bytes to the key's size,
//   all RSA-enciphered. Any other size is dropped without an answer.
// The one answer is XTEA-framed under the sent key, and the server closes:
//   uint8 0x0A, string error text; or
//   uint8 0x64, uint8 character count, per character string name, string
//   world name, uint32 IPv4 address (first octet in the low byte), uint16
//   game port; then uint16 premium days.
namespace accountlogin {
inline constexpr uint8_t Request = 0x01;
inline constexpr uint8_t Error = 0x0A;
inline constexpr uint8_t CharacterList = 0x64;
}

// The texts of refused logins.
namespace logintext {
inline constexpr const char* WrongPassword = "Account number or password is not correct.";
inline constexpr const char* UnknownCharacter = "This character does not belong to the account.";
// The refusal of Fault::RefuseAndClose.
inline constexpr const char* UnknownPacket = "Unknown packet sent.";
std::string wrongVersion(uint16_t protocolVersion);
}

// A game server for client 772 that tests and the sample talk to: it
// listens on 127.0.0.1 (on a port of the system's choosing unless told) and serves every
// connection on a thread of its own. One port takes both logins; the first
// byte of a connection's first frame tells them apart. The game: login,
// the map around the player, walking, turning, talk echoed to the speaker,
// pings answered. Each connection plays alone: players do not see each other.
class LoopbackServer
{
public:
    // A key made elsewhere spares tests the key generation of each server;
    // port 0 lets the system choose.
    explicit LoopbackServer(GameWorld world = GameWorld::makeDefault(), std::shared_ptr<const RsaKeyPair> key = nullptr, uint16_t port = 0);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    uint16_t port() const { return m_port; }
    const RsaKeyPair& key() const { return *m_key; }
    const GameWorld& world() const { return m_world; }
    const EventLog& events() const { return m_events; }

    // The server's keep-alive ping to every player in the game.
    void pingPlayers();
    // Closes every connection and joins the thread; the destructor does it too.
    void stop();

private:
    void accept();

    const GameWorld m_world;
    const std::shared_ptr<const RsaKeyPair> m_key;
    EventLog m_events;
    boost::asio::io_context m_context;
    boost::asio::ip::tcp::acceptor m_acceptor;
    uint16_t m_port{ 0 };
    uint32_t m_nextSession{ 1 };
    std::map<uint32_t, std::shared_ptr<GameSession>> m_sessions;
    std::atomic<bool> m_stopped{ false };
    std::thread m_thread;
};

}
