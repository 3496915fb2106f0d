#include "game/server/peer/gamesession.h"

#include "game/server/peer/loopbackserver.h"

#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <openssl/crypto.h>

#include <algorithm>
#include <chrono>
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
constexpr auto StepJitter = std::chrono::milliseconds(40);

std::string hexByte(uint8_t value)
{
    char text[8];
    std::snprintf(text, sizeof(text), "0x%02X", value);
    return text;
}

std::string hexWord(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%08X", value);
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
    , m_creatures(world.creatures)
    , m_wanderTimer(m_socket.get_executor())
    , m_autoWalkTimer(m_socket.get_executor())
    , m_random(id)
{
    m_codec.setChecksum(world.checksum);
    for (const GameWorld::Creature& creature : m_creatures)
        m_homes.push_back(creature.position);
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
    m_wanderTimer.cancel();
    m_autoWalkTimer.cancel();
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
    if (!game) {
        // Like a server of the game's own: the three signatures in the clear,
        // then exactly the RSA block.
        for (uint32_t& signature : request.signatures)
            signature = in.u32();
        if (in.remaining() != m_key.size())
            throw MalformedMessage("account login holds " + std::to_string(in.remaining()) + " bytes after the signatures, not the " +
                                   std::to_string(m_key.size()) + " of the RSA block");
    }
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
    if (m_world.fault == GameWorld::Fault::CloseAccountLogin) {
        record(Kind::Dropped, "account login closed without an answer");
        close();
        return;
    }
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
        std::string detail = std::to_string(request.account) + " signatures";
        for (const uint32_t signature : request.signatures)
            detail += " " + hexWord(signature);
        record(Kind::AccountLogin, detail);
    }
    if (m_world.fault == GameWorld::Fault::CutCharacterList) {
        const std::string frame = m_codec.frame(answer.bytes());
        sendRawAndClose(frame.substr(0, frame.size() / 2));
        return;
    }
    sendAndClose(answer.bytes());
}

void GameSession::gameLogin(ByteReader& in)
{
    const LoginRequest request = readLogin(in, true);
    if (m_world.fault == GameWorld::Fault::CloseGameLogin) {
        record(Kind::Dropped, "game login closed without a word");
        close();
        return;
    }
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
    welcome(first);
    send(first.bytes());
    commitFault();
    scheduleWander();
}

void GameSession::welcome(ServerMessageBuilder& first) const
{
    if (const auto& stats = m_world.stats) {
        // The 772 layout: capacity in whole units, a one-byte level percent,
        // the magic level with its percent, then soul.
        first.u8(0xA0).u16(stats->health).u16(stats->maxHealth).u16(stats->capacity).u32(stats->experience).u16(stats->level).u8(0);
        first.u16(stats->mana).u16(stats->maxMana).u8(stats->magicLevel).u8(0).u8(stats->soul);
    }
    if (const auto& light = m_world.light)
        first.u8(0x82).u8(light->intensity).u8(light->color);
    if (!m_world.loginMessage.empty())
        first.textMessage(qentest::servermode772::Login, m_world.loginMessage);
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
        m_autoWalkSteps.clear();
        m_autoWalkTimer.cancel();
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
    // A step of the player's own ends an auto-walk.
    m_autoWalkSteps.clear();
    m_autoWalkTimer.cancel();
    takeStep(direction);
}

bool GameSession::takeStep(WireDirection direction)
{
    if (m_world.fault == GameWorld::Fault::IgnoreSteps) {
        m_events.add({ m_id, Kind::WalkBlocked, "ignored", m_player.position, static_cast<uint8_t>(direction) });
        return false;
    }
    const Step step = stepOf(direction);
    const WirePosition from = m_player.position;
    const int x = from.x + step.dx;
    const int y = from.y + step.dy;
    WirePosition to{ static_cast<uint16_t>(x), static_cast<uint16_t>(y), from.z };
    const bool inMap = x >= 0 && y >= 0 && x <= 0xFFFF && y <= 0xFFFF;
    const WirePosition* stairs = inMap ? m_world.stairsAt(to) : nullptr;
    ServerMessageBuilder answer = message();
    const auto now = std::chrono::steady_clock::now();
    // A step a little early is the network's jitter, not a client's haste.
    const bool tooSoon = m_world.pacedSteps && now + StepJitter < m_nextStepAt;
    if (tooSoon || !inMap || !isFree(to) || (stairs && !isFree(*stairs))) {
        // Recorded before the answer leaves, so a test that has the answer
        // finds the event.
        m_events.add({ m_id, Kind::WalkBlocked, tooSoon ? "too soon" : "", from, static_cast<uint8_t>(direction) });
        send(answer.cancelWalk(m_player.direction).bytes());
        return false;
    }
    // The step lasts as long as the client walks it: the ground it ends on
    // against the player's speed, twice that on a diagonal; stairs set the
    // player down on the other floor at once.
    m_nextStepAt = now;
    if (!stairs && m_player.speed != 0) {
        const int diagonal = step.dx != 0 && step.dy != 0 ? 2 : 1;
        m_nextStepAt += std::chrono::milliseconds(diagonal * 1000 * m_world.groundSpeedAt(to) / m_player.speed);
    }
    if (stairs)
        to = *stairs;
    answer.moveCreature(from, playerStackPos(), to);
    m_player.position = to;
    if (step.dx != 0)
        m_player.direction = step.dx > 0 ? WireDirection::East : WireDirection::West;
    else
        m_player.direction = direction;
    if (to.z != m_center.z)
        changeFloor(answer, to.z);
    scrollTo(answer, to);
    m_events.add({ m_id, Kind::Walk, {}, to, static_cast<uint8_t>(direction) });
    send(answer.bytes());
    return true;
}

void GameSession::changeFloor(ServerMessageBuilder& answer, uint8_t floor)
{
    // A floor up is seen one square further south-east, and the client
    // moves its central position so.
    if (floor < m_center.z) {
        answer.floorChangeUp(m_center, m_world.awareRange, tiles());
        m_center = { static_cast<uint16_t>(m_center.x + 1), static_cast<uint16_t>(m_center.y + 1), static_cast<uint8_t>(m_center.z - 1) };
    } else {
        answer.floorChangeDown(m_center, m_world.awareRange, tiles());
        m_center = { static_cast<uint16_t>(m_center.x - 1), static_cast<uint16_t>(m_center.y - 1), static_cast<uint8_t>(m_center.z + 1) };
    }
}

void GameSession::scrollTo(ServerMessageBuilder& answer, const WirePosition& target)
{
    // Each row is described from the central position the client holds
    // when it reads it.
    const auto row = [&](WireDirection side, int dx, int dy) {
        answer.mapRow(side, m_center, m_world.awareRange, tiles());
        m_center.x = static_cast<uint16_t>(m_center.x + dx);
        m_center.y = static_cast<uint16_t>(m_center.y + dy);
    };
    while (m_center.y > target.y)
        row(WireDirection::North, 0, -1);
    while (m_center.y < target.y)
        row(WireDirection::South, 0, 1);
    while (m_center.x < target.x)
        row(WireDirection::East, 1, 0);
    while (m_center.x > target.x)
        row(WireDirection::West, -1, 0);
}

void GameSession::autoWalk(ByteReader& in)
{
    const uint8_t count = in.u8();
    const std::string_view codes = in.take(count);
    m_autoWalkSteps.clear();
    m_autoWalkTimer.cancel();
    for (const char code : codes) {
        WireDirection direction;
        if (!directionOfStepCode(static_cast<uint8_t>(code), direction)) {
            record(Kind::WalkBlocked, "step code " + std::to_string(static_cast<uint8_t>(code)));
            break;
        }
        // Unpaced, each step is taken as it is read.
        if (!m_world.pacedSteps && !takeStep(direction))
            return;
        if (m_world.pacedSteps)
            m_autoWalkSteps.push_back(direction);
    }
    scheduleAutoWalkStep();
}

void GameSession::scheduleAutoWalkStep()
{
    if (m_autoWalkSteps.empty())
        return;
    m_autoWalkTimer.expires_at(std::max(m_nextStepAt, std::chrono::steady_clock::now()));
    m_autoWalkTimer.async_wait([self = shared_from_this()](const boost::system::error_code& error) {
        if (error || self->m_state != State::Playing || self->m_autoWalkSteps.empty())
            return;
        const WireDirection direction = self->m_autoWalkSteps.front();
        self->m_autoWalkSteps.pop_front();
        if (self->takeStep(direction))
            self->scheduleAutoWalkStep();
        else
            self->m_autoWalkSteps.clear();
    });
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
        answerNearby();
    } else if (isChannelMode(mode)) {
        echo.place = channel;
        send(message().talk(echo).bytes());
    }
}

void GameSession::answerNearby()
{
    const auto near = [this](const WirePosition& pos) {
        const int dx = pos.x - m_player.position.x;
        const int dy = pos.y - m_player.position.y;
        const int range = m_world.hearingRange;
        return pos.z == m_player.position.z && dx >= -range && dx <= range && dy >= -range && dy <= range;
    };
    for (const GameWorld::Creature& creature : m_creatures) {
        if (creature.reply.empty() || !near(creature.position))
            continue;
        ServerMessageBuilder::Talk reply;
        reply.statementId = m_nextStatement++;
        reply.name = creature.name;
        reply.mode = qentest::servermode772::Say;
        reply.place = creature.position;
        reply.text = creature.reply;
        send(message().talk(reply).bytes());
    }
}

void GameSession::scheduleWander()
{
    const bool anyWanders = std::any_of(m_creatures.begin(), m_creatures.end(), [](const GameWorld::Creature& c) { return c.wanders; });
    if (!anyWanders || m_world.wanderInterval.count() <= 0)
        return;
    // Each round is due an interval after the last was due, not after it
    // ran, so late wake-ups do not slow the pace; a session a whole interval
    // behind starts afresh rather than catching up in a burst.
    const auto now = std::chrono::steady_clock::now();
    const auto due = m_wanderTimer.expiry() + m_world.wanderInterval;
    m_wanderTimer.expires_at(due > now ? due : now + m_world.wanderInterval);
    m_wanderTimer.async_wait([self = shared_from_this()](const boost::system::error_code& error) {
        if (error || self->m_state != State::Playing)
            return;
        self->wanderStep();
        self->scheduleWander();
    });
}

void GameSession::wanderStep()
{
    static constexpr WireDirection sides[] = { WireDirection::North, WireDirection::East, WireDirection::South, WireDirection::West };
    const int range = m_world.wanderRange;
    for (size_t i = 0; i < m_creatures.size(); ++i) {
        GameWorld::Creature& creature = m_creatures[i];
        if (!creature.wanders)
            continue;
        const WirePosition& home = m_homes[i];
        const size_t first = m_random() % 4;
        for (size_t k = 0; k < 4; ++k) {
            const WireDirection side = sides[(first + k) % 4];
            const Step step = stepOf(side);
            const int x = creature.position.x + step.dx;
            const int y = creature.position.y + step.dy;
            if (x < home.x - range || x > home.x + range || y < home.y - range || y > home.y + range)
                continue;
            const WirePosition to{ static_cast<uint16_t>(x), static_cast<uint16_t>(y), creature.position.z };
            if (!isFree(to) || m_world.stairsAt(to))
                continue;
            moveCreature(creature, to, side);
            break;
        }
    }
}

void GameSession::moveCreature(GameWorld::Creature& creature, const WirePosition& to, WireDirection direction)
{
    const WirePosition from = creature.position;
    const uint8_t stackPos = itemsBelowCreatures(from);
    const bool wasSeen = inView(from);
    creature.position = to;
    creature.direction = direction;
    const bool seen = inView(to);
    ServerMessageBuilder update = message();
    if (wasSeen && seen)
        update.moveCreature(from, stackPos, to);
    else if (wasSeen)
        update.removeThing(from, stackPos);
    else if (seen)
        update.addThing(to, itemsBelowCreatures(to), describe(creature.id, creature.name, direction, creature.outfit, creature.speed));
    else
        return;
    send(update.bytes());
}

bool GameSession::inView(const WirePosition& pos) const
{
    const qentest::AwareRange& range = m_world.awareRange;
    const qentest::FloorLayout& floors = m_world.floors;
    const int z = m_center.z;
    if (z <= floors.seaFloor ? pos.z > floors.seaFloor : (pos.z < z - floors.awareUndergroundRange || pos.z > z + floors.awareUndergroundRange))
        return false;
    const int offset = z - pos.z;
    const int left = m_center.x - range.left + offset;
    const int top = m_center.y - range.top + offset;
    return pos.x >= left && pos.x < left + range.width() && pos.y >= top && pos.y < top + range.height();
}

const GameWorld::Creature* GameSession::creatureAt(const WirePosition& pos) const
{
    const auto it = std::find_if(m_creatures.begin(), m_creatures.end(), [&pos](const GameWorld::Creature& c) { return c.position == pos; });
    return it == m_creatures.end() ? nullptr : &*it;
}

bool GameSession::isFree(const WirePosition& pos) const
{
    if (m_state == State::Playing && pos == m_player.position)
        return false;
    return m_world.isOpenGround(pos) && !creatureAt(pos);
}

uint8_t GameSession::itemsBelowCreatures(const WirePosition& pos) const
{
    uint8_t below = 0;
    if (const GameWorld::Tile* tile = m_world.tile(pos)) {
        for (const GameWorld::Item& item : tile->items) {
            if (item.layer != GameWorld::Item::Layer::Common)
                ++below;
        }
    }
    return below;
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
        if (const GameWorld::Creature* creature = creatureAt(pos))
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
    // A creature the world put on the player's square stands below it.
    return static_cast<uint8_t>(itemsBelowCreatures(m_player.position) + (creatureAt(m_player.position) ? 1 : 0));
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

void GameSession::sendRawAndClose(std::string bytes)
{
    if (m_state == State::Closed)
        return;
    m_writes.push_back(std::move(bytes));
    m_closeAfterWrites = true;
    if (m_writes.size() == 1)
        writeNext();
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
