#include "game/protocol/core/protocolgame.h"

#include "app/core/logger.h"
#include "app/core/stats.h"
#include "app/core/statsscope.h"
#include "app/stdext/exception.h"
#include "app/stdext/format.h"
#include "game/session/game.h"
#include "game/protocol/core/packetlog.h"
#include "net/gamefeature.h"
#include "net/inputmessage.h"
#include "script/luainterface.h"
#include "script/luaobjectfield.h"

#include <algorithm>
#include <cerrno>

namespace {

constexpr int StatsTypeProtocol = 6;
constexpr int MaxUnhandledDumpBytes = 32;
// A hostile server sends unreadable messages as fast as it likes: the log
// shows the head of each ("packet.log" keeps them whole).
constexpr int MaxUnreadableDumpBytes = 64;

// Formatted once: the loop names its statistics scope for every opcode.
const std::array<std::string, ProtocolGame::OpcodeCount>& opcodeStatsNames()
{
    static const auto names = [] {
        std::array<std::string, ProtocolGame::OpcodeCount> made;
        for (int opcode = 0; opcode < ProtocolGame::OpcodeCount; ++opcode)
            made[static_cast<size_t>(opcode)] = stdext::format("{} (0x{:02X})", opcode, opcode);
        return made;
    }();
    return names;
}

// A skip may move the read position without a check; past the message end
// the next opcode would be read from bytes that are not the message's.
void requireInsideMessage(const InputMessagePtr& message)
{
    if (message->getUnreadSize() < 0)
        throw stdext::exception("InputMessage eof reached");
}

// "{:02X} " per byte of the run, which may be empty.
std::string hexDump(const uint8_t* bytes, int count)
{
    std::string text;
    text.reserve(static_cast<size_t>(std::max(count, 0)) * 3);
    for (int i = 0; i < count; ++i)
        text += stdext::format("{:02X} ", bytes[i]);
    return text;
}

}

ProtocolGame::~ProtocolGame() { wipeSecrets(); }

void ProtocolGame::installFactory()
{
    setGameProtocolFactory([]() -> GameProtocolPtr { return std::make_shared<ProtocolGame>(); });
}

bool ProtocolGame::isSessionProtocol() const
{
    return g_game.getProtocolGame().get() == static_cast<const GameProtocol*>(this);
}

void ProtocolGame::skip(const InputMessagePtr& message, uint32_t bytes)
{
    message->requireBytes(bytes);
    message->setReadPos(message->getReadPos() + bytes);
}

void ProtocolGame::onConnect()
{
    m_firstRecv = true;
    Protocol::onConnect();
    m_localPlayer = g_game.getLocalPlayer();
    if (g_game.getFeature(Kvc::GameProtocolChecksum))
        enableChecksum();
    if (!g_game.getFeature(Kvc::GameChallengeOnLogin))
        sendLoginPacket(0, 0);
    if (!isDisconnected())
        recv();
}

void ProtocolGame::onRecv(const InputMessagePtr& message)
{
    // A script hook may end the session and drop the game's reference.
    const LuaObjectPtr keepAlive = shared_from_this();
    ++m_receivedPacketsCount;
    m_receivedPacketsSize += message->getMessageSize();

    if (m_firstRecv) {
        m_firstRecv = false;
        if (g_game.getClientVersion() >= 1405) {
            if (message->hasBytes(1))
                message->getU8();
        } else if (g_game.getFeature(Kvc::GameMessageSizeCheck)) {
            const bool sized = message->hasBytes(2) && message->getU16() == message->getUnreadSize();
            if (!sized) {
                g_logger.traceError("invalid message size");
                // Nothing more would arrive: the connection ends rather than stalls.
                const boost::system::error_code error{ EPROTO, boost::system::system_category() };
                if (isSessionProtocol())
                    g_game.processConnectionError(error);
                Protocol::disconnect();
                return;
            }
        }
    }

    parseMessage(message);
    if (!isDisconnected())
        recv();
}

void ProtocolGame::onError(const boost::system::error_code& error)
{
    const LuaObjectPtr keepAlive = shared_from_this();
    // A bare protocol of a script must not end the game's session.
    if (isSessionProtocol())
        g_game.processConnectionError(error);
    Protocol::disconnect();
}

bool ProtocolGame::offerToScript(uint8_t opcode, const InputMessagePtr& message)
{
    // No field table, no hook: the common case costs nothing.
    if (getFieldsTableRef() == -1)
        return false;
    const int results = luaCallLuaField("onOpcode", static_cast<int>(opcode), message);
    if (results <= 0)
        return false;
    const bool consumed = g_lua.toBoolean(-1);
    g_lua.pop(results);
    return consumed;
}

void ProtocolGame::parseMessage(const InputMessagePtr& message)
{
    int opcode = -1;
    int previous = -1;
    try {
        while (!message->eof() && !isDisconnected()) {
            opcode = message->getU8();
            const std::string_view statsName =
                g_stats.isPaused() ? std::string_view{} : std::string_view(opcodeStatsNames()[static_cast<size_t>(opcode)]);
            StatsScope scope(StatsTypeProtocol, statsName);

            if (!g_game.getFeature(Kvc::GameLoginPending) && !m_gameInitialized && opcode > FirstGameOpcode)
                startGame();
            if (isDisconnected())
                break;

            const uint32_t handlerStart = message->getReadPos();
            if (offerToScript(static_cast<uint8_t>(opcode), message)) {
                requireInsideMessage(message);
                continue;
            }
            if (isDisconnected())
                break;
            message->setReadPos(handlerStart);

            const Handler handler = handlerOf(static_cast<uint8_t>(opcode));
            if (!handler) {
                logUnhandled(opcode, previous, message);
                skipRest(message);
                break;
            }
            (this->*handler)(message);
            requireInsideMessage(message);
            previous = opcode;
        }
    } catch (const stdext::exception& e) {
        logUnreadable(opcode, previous, message, e.what());
    }
}

void ProtocolGame::skipRest(const InputMessagePtr& message)
{
    message->setReadPos(message->getHeaderPos() + message->getSize());
}

void ProtocolGame::startGame()
{
    m_gameInitialized = true;
    g_game.processGameStart();
}

void ProtocolGame::logUnhandled(int opcode, int previous, const InputMessagePtr& message) const
{
    const int unread = std::max(message->getUnreadSize(), 0);
    const int shown = std::min(unread, MaxUnhandledDumpBytes);
    const std::string next = hexDump(message->data() + message->getReadPos(), shown);
    g_logger.log(Fw::LogWarning,
                 stdext::format("[{}] Unhandled opcode 0x{:02X} ({}) with {} unread bytes; previous opcode: 0x{:02X} ({}); next bytes: {}",
                                g_game.getClientVersion(), opcode, opcode, unread, previous, previous, next));
}

void ProtocolGame::logUnreadable(int opcode, int previous, const InputMessagePtr& message, const char* what)
{
    // A skip may have left the read position past the end: the dump stays inside the message.
    const int unread = std::max(message->getUnreadSize(), 0);
    const uint32_t position = message->getReadPos();
    const uint8_t* next = message->data() + std::min<uint32_t>(position, InputMessage::BufferSize);
    const uint16_t protocolVersion = g_game.getProtocolVersion();
    if (m_unreadableLines.take()) {
        const int shown = std::min(unread, MaxUnreadableDumpBytes);
        std::string head = hexDump(next, shown);
        if (unread > shown)
            head += stdext::format("and {} more bytes", unread - shown);
        g_logger.log(Fw::LogError,
                     stdext::format("ProtocolGame parse message exception ({} bytes, {} unread at pos {}, last opcode: 0x{:02X} ({:d}), "
                                    "prev opcode: 0x{:02X} ({:d}), protocol: {}): {}\nNext unread bytes: {}\n",
                                    message->getMessageSize(), unread, position, opcode, opcode, previous, previous, protocolVersion,
                                    what, head));
    }
    appendPacketLog(stdext::format("[EXCEPTION] {} unread bytes at pos: {}, protocol: {}, current: 0x{:02X} ({:d}), "
                                   "prev: 0x{:02X} ({:d}), error: {}\nBytes: {}\n",
                                   unread, position, protocolVersion, opcode, opcode, previous, previous, what, hexDump(next, unread)));
}
