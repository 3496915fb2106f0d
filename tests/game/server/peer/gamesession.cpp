#include "game/server/peer/gamesession.h"

#include "game/server/peer/loopbackserver.h"

#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <openssl/crypto.h>

#include <cstdio>
#include <utility>

namespace loopback {

namespace asio = boost::asio;
using qentest::ServerMessageBuilder;
using qentest::WireCreature;
using qentest::WireDirection;
using qentest::WirePosition;
using Kind = ServerEvent::Kind;

namespace {

constexpr uint8_t GameLoginOpcode = 0x0A;

std::string hexByte(uint8_t value)
{
    char text[8];
    std::snprintf(text, sizeof(text), "0x%02X", value);
    return text;
}

struct Step
{
    int dx;
    int dy;
};

Step stepOf(WireDirection direction)
{
    switch (direction) {
    case WireDirection::North: return { 0, -1 };
    case WireDirection::East: return { 1, 0 };
    case WireDirection::South: return { 0, 1 };
    case WireDirection::West: return { -1, 0 };
    case WireDirection::NorthEast: return { 1, -1 };
    case WireDirection::SouthEast: return { 1, 1 };
    case WireDirection::SouthWest: return { -1, 1 };
    case WireDirection::NorthWest: return { -1, -1 };
    }
    return { 0, 0 };
}

// Step codes of the auto-walk request; 0 for a code no direction has.
bool directionOfStepCode(uint8_t code, WireDirection& direction)
{
    static constexpr WireDirection byCode[] = { WireDirection::East,      WireDirection::NorthEast, WireDirection::North,
                                                WireDirection::NorthWest, WireDirection::West,      WireDirection::SouthWest,
                                                WireDirection::South,     WireDirection::SouthEast };
    if (code < 1 || code > 8)
        return false;
    direction = byCode[code - 1];
    return true;
}

bool isChannelMode(uint8_t mode)
{
    using namespace qentest::servermode772;
    return mode == Channel || mode == ChannelHighlight || mode == GamemasterChannel;
}

bool isReceiverMode(uint8_t mode)
{
    using namespace qentest::servermode772;
    return mode == Private || mode == GamemasterPrivate || mode == ReportAnswer;
}

bool isSpokenMode(uint8_t mode)
{
    using namespace qentest::servermode772;
    return mode == Say || mode == Whisper || mode == Yell;
}

}

GameSession::GameSession(asio::ip::tcp::socket socket, uint32_t id, const GameWorld& world, const RsaKeyPair& key, EventLog& events,
                         uint16_t gamePort, std::function<void(uint32_t)> onClosed)
    : m_socket(std::move(socket))
    , m_id(id)
    , m_world(world)
    , m_key(key)
    , m_events(events)
    , m_gamePort(gamePort)
    , m_onClosed(std::move(onClosed))
{
    m_codec.setChecksum(world.checksum);
}

void GameSession::start()
{
    readHeader();
}

void GameSession::close()
{
    if (m_state == State::Closed)
        return;
    m_state = State::Closed;
    boost::system::error_code ignored;
    m_socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    m_socket.close(ignored);
    if (m_onClosed)
        std::exchange(m_onClosed, nullptr)(m_id);
}

void GameSession::readHeader()
{
    asio::async_read(m_socket, asio::buffer(m_header), [self = shared_from_this()](const boost::system::error_code& error, size_t) {
        if (error) {
            self->close();
            return;
        }
        const size_t size = self->m_header[0] | (static_cast<size_t>(self->m_header[1]) << 8);
        if (size == 0 || size > self->m_world.maxFrameSize) {
            self->drop("frame size " + std::to_string(size) + " outside 1 to " + std::to_string(self->m_world.maxFrameSize));
            return;
        }
        self->readBody(size);
    });
}

void GameSession::readBody(size_t size)
{
    m_body.resize(size);
    asio::async_read(m_socket, asio::buffer(m_body), [self = shared_from_this()](const boost::system::error_code& error, size_t) {
        if (error) {
            self->close();
            return;
        }
        self->handleFrame(self->m_body);
        if (self->m_state != State::Closed && !self->m_closeAfterWrites)
            self->readHeader();
    });
}

void GameSession::handleFrame(std::string_view content)
{
    const FrameCodec::Opened opened = m_codec.open(content);
    if (!opened.ok) {
        drop(opened.error);
        return;
    }
    try {
        ByteReader in(opened.body);
        if (m_state == State::New)
            handleFirst(in);
        else
            handleRequest(in);
    } catch (const std::exception& error) {
        // Malformed input, or an answer too large for a frame.
        drop(error.what());
    }
}

void GameSession::handleFirst(ByteReader& in)
{
    const uint8_t opcode = in.u8();
    if (opcode == accountlogin::Request)
        accountLogin(in);
    else if (opcode == GameLoginOpcode)
        gameLogin(in);
    else
        throw MalformedMessage("first message opens with " + hexByte(opcode));
}

std::string GameSession::openLoginBlock(ByteReader& in)
{
    const size_t keySize = m_key.size();
    const std::string_view rest = in.take(in.remaining());
    if (rest.size() < keySize)
        throw MalformedMessage("login packet of " + std::to_string(rest.size()) + " bytes after its header is shorter than the RSA block");
    std::string block(rest);
    if (!m_key.decrypt(reinterpret_cast<uint8_t*>(block.data()) + block.size() - keySize, keySize))
        throw MalformedMessage("RSA block is not below the modulus");
    if (block[0] != 0) {
        OPENSSL_cleanse(block.data(), block.size());
        throw MalformedMessage("RSA block does not open with a zero byte");
    }
    return block;
}

GameSession::LoginRequest GameSession::readLogin(ByteReader& in, bool game)
{
    LoginRequest request;
    in.u16(); // operating system
    request.version = in.u16();
    std::string plain = openLoginBlock(in);
    ByteReader block(plain);
    block.u8();
    FrameCodec::Key key;
    for (uint32_t& word : key)
        word = block.u32();
    m_codec.setKey(key);
    if (game)
        block.u8(); // game-master flag
    request.account = block.u32();
    if (game)
        request.character = block.string();
    request.password = block.string();
    OPENSSL_cleanse(plain.data(), plain.size());
    return request;
}

std::string GameSession::refusalOf(const LoginRequest& request, const GameWorld::Account*& account) const
{
    account = m_world.findAccount(request.account);
    if (request.version != m_world.protocolVersion)
        return logintext::wrongVersion(m_world.protocolVersion);
    if (!account || account->password != request.password)
        return logintext::WrongPassword;
    return {};
}

void GameSession::accountLogin(ByteReader& in)
{
    const LoginRequest request = readLogin(in, false);
    const GameWorld::Account* account = nullptr;
    const std::string refusal = refusalOf(request, account);
    ServerMessageBuilder answer = message();
    if (!refusal.empty()) {
        answer.u8(accountlogin::Error).string(refusal);
        record(Kind::AccountLoginRefused, refusal);
    } else {
        answer.u8(accountlogin::CharacterList).u8(static_cast<uint8_t>(account->characters.size()));
        for (const GameWorld::Character& character : account->characters)
            answer.string(character.name).string(m_world.name).u32(0x0100007F).u16(m_gamePort);
        answer.u16(account->premiumDays);
        record(Kind::AccountLogin, std::to_string(request.account));
    }
    sendAndClose(answer.bytes());
}

void GameSession::gameLogin(ByteReader& in)
{
    const LoginRequest request = readLogin(in, true);
    const GameWorld::Account* account = nullptr;
    std::string refusal = refusalOf(request, account);
    const GameWorld::Character* character = nullptr;
    if (refusal.empty()) {
        for (const GameWorld::Character& each : account->characters) {
            if (each.name == request.character)
                character = &each;
        }
        if (!character)
            refusal = logintext::UnknownCharacter;
    }
    if (!refusal.empty()) {
        record(Kind::GameLoginRefused, refusal);
        sendAndClose(message().loginError(refusal).bytes());
        return;
    }

    m_player = { 0x10000000 + m_id, character->name, character->start, character->direction, character->outfit, character->speed };
    m_center = m_player.position;
    m_state = State::Playing;
    record(Kind::GameLogin, m_player.name);

    ServerMessageBuilder::LoginSuccess login;
    login.playerId = m_player.id;
    login.serverBeat = m_world.serverBeat;
    ServerMessageBuilder first = message();
    first.login(login).fullMap(m_center, m_world.awareRange, tiles());
    send(first.bytes());
}

void GameSession::handleRequest(ByteReader& in)
{
    const uint8_t opcode = in.u8();
    switch (opcode) {
    case 0x14:
        record(Kind::Logout);
        close();
        return;
    case 0x1D:
        record(Kind::Ping);
        send(message().pingAnswer().bytes());
        return;
    case 0x1E:
        record(Kind::PingAnswer);
        return;
    case 0x64:
        autoWalk(in);
        return;
    case 0x65: walk(WireDirection::North); return;
    case 0x66: walk(WireDirection::East); return;
    case 0x67: walk(WireDirection::South); return;
    case 0x68: walk(WireDirection::West); return;
    case 0x69:
        record(Kind::Stop);
        return;
    case 0x6A: walk(WireDirection::NorthEast); return;
    case 0x6B: walk(WireDirection::SouthEast); return;
    case 0x6C: walk(WireDirection::SouthWest); return;
    case 0x6D: walk(WireDirection::NorthWest); return;
    case 0x6F: turn(WireDirection::North); return;
    case 0x70: turn(WireDirection::East); return;
    case 0x71: turn(WireDirection::South); return;
    case 0x72: turn(WireDirection::West); return;
    case 0x96:
        talk(in);
        return;
    default:
        record(Kind::Unhandled, hexByte(opcode));
        return;
    }
}

void GameSession::walk(WireDirection direction)
{
    const Step step = stepOf(direction);
    const WirePosition from = m_player.position;
    const int x = from.x + step.dx;
    const int y = from.y + step.dy;
    const WirePosition to{ static_cast<uint16_t>(x), static_cast<uint16_t>(y), from.z };
    ServerMessageBuilder answer = message();
    if (x < 0 || y < 0 || x > 0xFFFF || y > 0xFFFF || !m_world.isWalkable(to)) {
        // Recorded before the answer leaves, so a test that has the answer
        // finds the event.
        m_events.add({ m_id, Kind::WalkBlocked, {}, from, static_cast<uint8_t>(direction) });
        send(answer.cancelWalk(m_player.direction).bytes());
        return;
    }
    answer.moveCreature(from, playerStackPos(), to);
    m_player.position = to;
    if (step.dx != 0)
        m_player.direction = step.dx > 0 ? WireDirection::East : WireDirection::West;
    else
        m_player.direction = direction;
    // Each row is described from the central position the client holds
    // when it reads it.
    const auto row = [&](WireDirection side, int dx, int dy) {
        answer.mapRow(side, m_center, m_world.awareRange, tiles());
        m_center.x = static_cast<uint16_t>(m_center.x + dx);
        m_center.y = static_cast<uint16_t>(m_center.y + dy);
    };
    if (step.dy < 0)
        row(WireDirection::North, 0, -1);
    else if (step.dy > 0)
        row(WireDirection::South, 0, 1);
    if (step.dx > 0)
        row(WireDirection::East, 1, 0);
    else if (step.dx < 0)
        row(WireDirection::West, -1, 0);
    m_events.add({ m_id, Kind::Walk, {}, to, static_cast<uint8_t>(direction) });
    send(answer.bytes());
}

void GameSession::autoWalk(ByteReader& in)
{
    const uint8_t count = in.u8();
    const std::string_view codes = in.take(count);
    for (const char code : codes) {
        WireDirection direction;
        if (!directionOfStepCode(static_cast<uint8_t>(code), direction)) {
            record(Kind::WalkBlocked, "step code " + std::to_string(static_cast<uint8_t>(code)));
            return;
        }
        const WirePosition before = m_player.position;
        walk(direction);
        if (m_player.position == before)
            return;
    }
}

void GameSession::turn(WireDirection direction)
{
    m_player.direction = direction;
    m_events.add({ m_id, Kind::Turn, {}, m_player.position, static_cast<uint8_t>(direction) });
    send(message().turnCreature(m_player.position, playerStackPos(), m_player.id, direction).bytes());
}

void GameSession::talk(ByteReader& in)
{
    const uint8_t mode = in.u8();
    uint16_t channel = 0;
    std::string receiver;
    if (isChannelMode(mode))
        channel = in.u16();
    else if (isReceiverMode(mode))
        receiver = in.string();
    const std::string text = in.string();
    m_events.add({ m_id, Kind::Talk, text, m_player.position, 0, mode });

    ServerMessageBuilder::Talk echo;
    echo.statementId = m_nextStatement++;
    echo.name = m_player.name;
    echo.mode = mode;
    echo.text = text;
    if (isSpokenMode(mode)) {
        echo.place = m_player.position;
        send(message().talk(echo).bytes());
    } else if (isChannelMode(mode)) {
        echo.place = channel;
        send(message().talk(echo).bytes());
    }
}

ServerMessageBuilder GameSession::message() const
{
    return ServerMessageBuilder(qentest::ProtocolShape::client772(), m_world.floors);
}

ServerMessageBuilder::TileSource GameSession::tiles()
{
    return [this](const WirePosition& pos, std::vector<qentest::WireThing>& things) {
        const auto addItem = [&things](const GameWorld::Item& item) { things.push_back(qentest::WireItem{ item.id, item.count, {}, {} }); };
        const GameWorld::Tile* tile = m_world.tile(pos);
        if (tile) {
            for (const GameWorld::Item& item : tile->items) {
                if (item.layer != GameWorld::Item::Layer::Common)
                    addItem(item);
            }
        }
        if (const GameWorld::Creature* creature = m_world.creatureAt(pos))
            things.push_back(describe(creature->id, creature->name, creature->direction, creature->outfit, creature->speed));
        if (m_state == State::Playing && pos == m_player.position)
            things.push_back(describe(m_player.id, m_player.name, m_player.direction, m_player.outfit, m_player.speed));
        if (tile) {
            for (const GameWorld::Item& item : tile->items) {
                if (item.layer == GameWorld::Item::Layer::Common)
                    addItem(item);
            }
        }
    };
}

WireCreature GameSession::describe(uint32_t id, const std::string& name, WireDirection direction, const qentest::WireOutfit& outfit, uint16_t speed)
{
    WireCreature creature;
    creature.form = m_knownCreatures.insert(id).second ? WireCreature::Form::Unknown : WireCreature::Form::Known;
    creature.id = id;
    creature.name = name;
    creature.direction = direction;
    creature.outfit = outfit;
    creature.speed = speed;
    return creature;
}

uint8_t GameSession::playerStackPos() const
{
    uint8_t below = 0;
    if (const GameWorld::Tile* tile = m_world.tile(m_player.position)) {
        for (const GameWorld::Item& item : tile->items) {
            if (item.layer != GameWorld::Item::Layer::Common)
                ++below;
        }
    }
    if (m_world.creatureAt(m_player.position))
        ++below;
    return below;
}

void GameSession::ping()
{
    if (m_state == State::Playing)
        send(message().serverPing().bytes());
}

void GameSession::send(const std::string& body)
{
    if (m_state == State::Closed)
        return;
    m_writes.push_back(m_codec.frame(body));
    if (m_writes.size() == 1)
        writeNext();
}

void GameSession::sendAndClose(const std::string& body)
{
    send(body);
    m_closeAfterWrites = true;
}

void GameSession::writeNext()
{
    asio::async_write(m_socket, asio::buffer(m_writes.front()), [self = shared_from_this()](const boost::system::error_code& error, size_t) {
        if (error) {
            self->close();
            return;
        }
        self->m_writes.pop_front();
        if (!self->m_writes.empty())
            self->writeNext();
        else if (self->m_closeAfterWrites)
            self->close();
    });
}

void GameSession::drop(const std::string& reason)
{
    record(Kind::Dropped, reason);
    close();
}

void GameSession::record(Kind kind, std::string detail)
{
    ServerEvent event;
    event.session = m_id;
    event.kind = kind;
    event.detail = std::move(detail);
    event.position = m_player.position;
    event.direction = static_cast<uint8_t>(m_player.direction);
    m_events.add(std::move(event));
}

}
