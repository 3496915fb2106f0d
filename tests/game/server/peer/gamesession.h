#pragma once

#include "game/kit/servermessagebuilder.h"
#include "game/server/peer/bytereader.h"
#include "game/server/peer/eventlog.h"
#include "game/server/peer/framecodec.h"
#include "game/server/peer/gameworld.h"
#include "game/server/peer/rsakeypair.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace loopback {

// One connection of the loopback server: an account login answered once, or
// a game login and the game that follows. Runs on the server's thread only.
class GameSession : public std::enable_shared_from_this<GameSession>
{
public:
    GameSession(boost::asio::ip::tcp::socket socket, uint32_t id, const GameWorld& world, const RsaKeyPair& key, EventLog& events,
                uint16_t gamePort, std::function<void(uint32_t)> onClosed);

    void start();
    void close();
    // Does nothing before the game has started.
    void ping();

private:
    enum class State : uint8_t { New, Playing, Closed };

    struct Player
    {
        uint32_t id{ 0 };
        std::string name;
        qentest::WirePosition position;
        qentest::WireDirection direction{ qentest::WireDirection::South };
        qentest::WireOutfit outfit;
        uint16_t speed{ 220 };
    };

    void readHeader();
    void readBody(size_t size);
    void handleFrame(std::string_view content);
    void handleFirst(ByteReader& in);
    struct LoginRequest
    {
        uint16_t version{ 0 };
        uint32_t account{ 0 };
        std::string character;
        std::string password;
        // The account login's: the .dat's, the .spr's and a third (0 for none).
        std::array<uint32_t, 3> signatures{};
    };

    // The clear bytes and the deciphered RSA part of a login packet, from
    // the block's first byte on.
    std::string openLoginBlock(ByteReader& in);
    // Both logins' fields; the key they carry frames all that follows.
    LoginRequest readLogin(ByteReader& in, bool game);
    // The text a login is refused with, or nothing.
    std::string refusalOf(const LoginRequest& request, const GameWorld::Account*& account) const;
    void accountLogin(ByteReader& in);
    void gameLogin(ByteReader& in);
    void handleRequest(ByteReader& in);

    void walk(qentest::WireDirection direction);
    // A step's answer; false when the player stays.
    bool takeStep(qentest::WireDirection direction);
    void autoWalk(ByteReader& in);
    // The next step of a paced auto-walk, when the last one has been walked.
    void scheduleAutoWalkStep();
    void turn(qentest::WireDirection direction);
    void talk(ByteReader& in);
    void answerNearby();
    void commitFault();
    void welcome(qentest::ServerMessageBuilder& first) const;

    // Rows that bring the client's central position, on the target's
    // floor, to the target.
    void scrollTo(qentest::ServerMessageBuilder& answer, const qentest::WirePosition& target);
    void changeFloor(qentest::ServerMessageBuilder& answer, uint8_t floor);

    void scheduleWander();
    void wanderStep();
    void moveCreature(GameWorld::Creature& creature, const qentest::WirePosition& to, qentest::WireDirection direction);
    // Inside the area the client holds, drawn from its central position.
    bool inView(const qentest::WirePosition& pos) const;
    const GameWorld::Creature* creatureAt(const qentest::WirePosition& pos) const;
    // Ground, nothing in the way, no one standing there.
    bool isFree(const qentest::WirePosition& pos) const;
    uint8_t itemsBelowCreatures(const qentest::WirePosition& pos) const;

    qentest::ServerMessageBuilder message() const;
    qentest::ServerMessageBuilder::TileSource tiles();
    qentest::WireCreature describe(uint32_t id, const std::string& name, qentest::WireDirection direction, const qentest::WireOutfit& outfit,
                                   uint16_t speed);
    uint8_t playerStackPos() const;

    void send(const std::string& body);
    void sendAndClose(const std::string& body);
    // Bytes as they are, no frame around them, then the connection closes.
    void sendRawAndClose(std::string bytes);
    void writeNext();
    void drop(const std::string& reason);
    void record(ServerEvent::Kind kind, std::string detail = {});

    boost::asio::ip::tcp::socket m_socket;
    const uint32_t m_id;
    const GameWorld& m_world;
    const RsaKeyPair& m_key;
    EventLog& m_events;
    const uint16_t m_gamePort;
    std::function<void(uint32_t)> m_onClosed;

    State m_state{ State::New };
    FrameCodec m_codec;
    std::array<uint8_t, 2> m_header{};
    std::string m_body;
    std::deque<std::string> m_writes;
    bool m_closeAfterWrites{ false };

    Player m_player;
    qentest::WirePosition m_center;
    std::set<uint32_t> m_knownCreatures;
    uint32_t m_nextStatement{ 1 };
    // This connection's own copy: creatures wander for each player apart.
    std::vector<GameWorld::Creature> m_creatures;
    std::vector<qentest::WirePosition> m_homes;
    boost::asio::steady_timer m_wanderTimer;
    // Paced steps: when the player may step again, and what is left of an auto-walk.
    std::chrono::steady_clock::time_point m_nextStepAt{};
    std::deque<qentest::WireDirection> m_autoWalkSteps;
    boost::asio::steady_timer m_autoWalkTimer;
    std::minstd_rand m_random;
};

}
