#include "game/protocol/core/protocolgame.h"

#include "app/core/crypt.h"
#include "app/core/logger.h"
#include "app/stdext/exception.h"
#include "game/session/game.h"
#include "game/creatures/localplayer.h"
#include "game/things/types/thingtypemanager.h"
#include "net/gamefeature.h"
#include "net/inputmessage.h"
#include "net/outputmessage.h"
#include "resources/config/configmanager.h"
#include "script/luaglobalfield.h"
#include "script/luaobjectfield.h"

#include <boost/asio/error.hpp>
#include <openssl/crypto.h>

#include <charconv>
#include <string>
#include <vector>

namespace {

namespace clientop {
constexpr uint8_t PendingGame = 0x0A;
constexpr uint8_t EnterGame = 0x0F;
constexpr uint8_t LeaveGame = 0x14;
constexpr uint8_t Ping = 0x1D;
constexpr uint8_t PingBack = 0x1E;
constexpr uint8_t ExtendedOpcode = 0x32;
constexpr uint8_t ChangeFightModes = 0xA0;
}

constexpr uint8_t ExtendedOpcodeEnable = 0;
constexpr uint8_t ExtendedOpcodePing = 2;

constexpr const char* UnencryptedLoginRefused =
    "The login was not sent: without login encryption the password would cross the network in the clear.";

void wipe(std::string& text)
{
    if (!text.empty())
        OPENSSL_cleanse(text.data(), text.size());
    text.clear();
}

}

uint32_t ProtocolGame::parseAccountNumber(std::string_view account)
{
    size_t start = 0;
    while (start < account.size() && (account[start] == ' ' || (account[start] >= '\t' && account[start] <= '\r')))
        ++start;
    const char* const first = account.data() + start;
    const char* const last = account.data() + account.size();
    uint32_t number = 0;
    const auto [end, error] = std::from_chars(first, last, number);
    if (first == last || error != std::errc() || end != last)
        return 0;
    return number;
}

void ProtocolGame::login(const std::string& account, const std::string& password, const std::string& host, uint16_t port,
                         const std::string& characterName, const std::string& authenticatorToken, const std::string& sessionKey)
{
    m_accountName = account;
    m_accountPassword = password;
    m_authenticatorToken = authenticatorToken;
    m_sessionKey = sessionKey;
    m_characterName = characterName;
    connect(host, port);
}

void ProtocolGame::wipeSecrets()
{
    wipe(m_accountPassword);
    wipe(m_authenticatorToken);
    wipe(m_sessionKey);
}

void ProtocolGame::sendLoginPacket(uint32_t challengeTimestamp, uint8_t challengeRandom)
{
    try {
        if (!g_game.getFeature(Kvc::GameLoginPacketEncryption) && !g_configs.getPublicConfig().allowUnencryptedLogin)
            throw stdext::exception(UnencryptedLoginRefused);
        buildAndSendLoginPacket(challengeTimestamp, challengeRandom);
    } catch (const stdext::exception& e) {
        refuseLogin(e.what());
    }
    wipeSecrets();
}

void ProtocolGame::refuseLogin(const std::string& reason)
{
    const LuaObjectPtr keepAlive = shared_from_this();
    g_logger.error("Unable to send the login packet: {}", reason);
    if (isSessionProtocol()) {
        g_game.processLoginError(reason);
        // The login cannot go on: the session ends without a connection error.
        if (isSessionProtocol())
            g_game.processConnectionError(boost::asio::error::eof);
    }
    Protocol::disconnect();
}

void ProtocolGame::buildAndSendLoginPacket(uint32_t challengeTimestamp, uint8_t challengeRandom)
{
    const uint16_t version = g_game.getClientVersion();
    const auto message = std::make_shared<OutputMessage>();
    // The message is freed as soon as this returns; the clear credentials go first.
    struct Wiper
    {
        OutputMessage& message;
        ~Wiper()
        {
            const uint16_t size = message.getMessageSize();
            message.reset();
            message.addPaddingBytes(size, 0);
            message.reset();
        }
    } wiper{ *message };

    message->addU8(clientop::PendingGame);
    message->addU16(g_game.getOs());
    message->addU16(g_game.getProtocolVersion());
    if (g_game.getFeature(Kvc::GameClientVersion))
        message->addU32(version);
    if (version >= 1281) {
        message->addString(std::to_string(version));
        if (version >= 1334)
            message->addString(g_things.getAppearancesHash());
    }
    if (version < 1334 && g_game.getFeature(Kvc::GameContentRevision))
        message->addU16(g_things.getContentRevision());
    if (g_game.getFeature(Kvc::GamePreviewState))
        message->addU8(0);

    const uint16_t blockStart = message->getMessageSize();
    const bool encrypted = g_game.getFeature(Kvc::GameLoginPacketEncryption);
    if (encrypted) {
        message->addU8(0);
        generateXteaKey();
        for (const uint32_t word : getXteaKey())
            message->addU32(word);
    }
    message->addU8(0);

    if (g_game.getFeature(Kvc::GameSessionKey)) {
        message->addString(m_sessionKey);
        message->addString(m_characterName);
    } else {
        if (g_game.getFeature(Kvc::GameAccountNames))
            message->addString(m_accountName);
        else
            message->addU32(parseAccountNumber(m_accountName));
        message->addString(m_characterName);
        message->addString(m_accountPassword);
        if (g_game.getFeature(Kvc::GameAuthenticator))
            message->addString(m_authenticatorToken);
    }

    if (g_game.getFeature(Kvc::GameChallengeOnLogin)) {
        message->addU32(challengeTimestamp);
        message->addU8(challengeRandom);
    }

    std::string extended = callLuaField<std::string>("getLoginExtendedData");
    if (!extended.empty())
        message->addString(extended);
    wipe(extended);

    const int rsaSize = g_crypt.rsaGetSize();
    const int blockSize = message->getMessageSize() - blockStart;
    if (blockSize < rsaSize)
        message->addPaddingBytes(rsaSize - blockSize);
    if (encrypted)
        message->encryptRsa();

    if (g_game.getFeature(Kvc::GameProtocolChecksum))
        enableChecksum();
    const uint16_t sentSize = message->getMessageSize();
    send(message);
    // Framing reset the message; the wiper must cover the whole body.
    message->setMessageSize(sentSize);
    if (encrypted)
        enableXteaEncryption();
    if (g_game.getFeature(Kvc::GameSequencedPackets))
        enabledSequencedPackets();
}

void ProtocolGame::sendEnterGame() { send(requestOf(clientop::EnterGame)); }

void ProtocolGame::sendLeaveGame() { send(requestOf(clientop::LeaveGame)); }

void ProtocolGame::sendPing()
{
    if (g_game.getFeature(Kvc::GameExtendedClientPing))
        sendExtendedOpcode(ExtendedOpcodePing, {});
    else if (g_game.getFeature(Kvc::GameClientPing))
        send(requestOf(clientop::Ping));
}

void ProtocolGame::sendPingBack() { send(requestOf(clientop::PingBack)); }

void ProtocolGame::sendChangeFightModes(uint8_t fightMode, uint8_t chaseMode, bool safeFight, uint8_t pvpMode)
{
    const auto message = requestOf(clientop::ChangeFightModes);
    const bool tactics = g_game.getFeature(Kvc::GameTacticsWithoutFightMode);
    if (!tactics)
        message->addU8(fightMode);
    message->addU8(chaseMode);
    message->addU8(safeFight ? 1 : 0);
    if (tactics || g_game.getFeature(Kvc::GamePVPMode))
        message->addU8(pvpMode);
    send(message);
}

void ProtocolGame::sendExtendedOpcode(uint8_t opcode, const std::string& buffer)
{
    if (!m_extendedOpcodesEnabled) {
        g_logger.error("Unable to send extended opcode {}, extended opcodes are not enabled", opcode);
        return;
    }
    const auto message = requestOf(clientop::ExtendedOpcode);
    message->addU8(opcode);
    message->addString(buffer);
    send(message);
}

void ProtocolGame::parseChallenge(const InputMessagePtr& message)
{
    const uint32_t timestamp = message->getU32();
    const uint8_t random = message->getU8();
    if (g_game.getClientVersion() >= 1405)
        skip(message, 1);
    // One login per connection: a second challenge would send the credentials again.
    if (m_challengeAnswered) {
        g_logger.warning("a second login challenge was ignored");
        return;
    }
    m_challengeAnswered = true;
    sendLoginPacket(timestamp, random);
}

void ProtocolGame::parsePendingGame(const InputMessagePtr&) { g_game.processPendingGame(); }

void ProtocolGame::parseLogin(const InputMessagePtr& message)
{
    const uint32_t playerId = message->getU32();
    const uint16_t serverBeat = message->getU16();
    Game::SpeedFormula formula = g_game.getSpeedFormula();
    const bool newSpeedLaw = g_game.getFeature(Kvc::GameNewSpeedLaw);
    if (newSpeedLaw) {
        formula.a = message->getDouble();
        formula.b = message->getDouble();
        formula.c = message->getDouble();
    }
    bool canReportBugs = false;
    if (!g_game.getFeature(Kvc::GameDynamicBugReporter))
        canReportBugs = message->getU8() != 0;
    const uint16_t version = g_game.getClientVersion();
    if (version >= 1054)
        message->getU8();
    if (version >= 1058)
        message->getU8();

    if (g_game.getFeature(Kvc::GameIngameStore)) {
        const std::string address = message->getString();
        const uint16_t packageSize = message->getU16();
        g_lua.callGlobalField("g_game", "onStoreInit", address, packageSize);
    }
    bool exivaOptions = g_game.canExivaOptions();
    if (version >= 1281) {
        exivaOptions = message->getU8() != 0;
        if (g_game.getFeature(Kvc::GameTournamentPackets))
            message->getU8();
    }

    if (newSpeedLaw)
        g_game.setSpeedFormula(formula);
    g_game.setExivaOptions(exivaOptions);
    if (m_localPlayer)
        m_localPlayer->setCreatureId(playerId);
    g_game.setServerBeat(serverBeat);
    g_game.setCanReportBugs(canReportBugs);
    g_game.processLogin();
}

void ProtocolGame::parseGMActions(const InputMessagePtr& message)
{
    const uint16_t version = g_game.getClientVersion();
    if (version >= 1200) {
        message->getString();
        return;
    }
    const int count = version < 840 ? 32 : version < 850 ? 23 : 20;
    message->requireBytes(static_cast<uint32_t>(count));
    std::vector<uint8_t> actions;
    actions.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        actions.push_back(message->getU8());
    g_game.processGMActions(actions);
}

void ProtocolGame::parseEnterGame(const InputMessagePtr&)
{
    g_game.processEnterGame();
    if (!m_gameInitialized && !isDisconnected())
        startGame();
}

void ProtocolGame::parseUpdateNeeded(const InputMessagePtr& message) { g_game.processUpdateNeeded(message->getString()); }

void ProtocolGame::parseLoginError(const InputMessagePtr& message)
{
    const std::string error = message->getString();
    if (g_game.getClientVersion() >= 1523 && message->getUnreadSize() > 0)
        skip(message, 1);
    g_game.processLoginError(error);
}

void ProtocolGame::parseLoginAdvice(const InputMessagePtr& message) { g_game.processLoginAdvice(message->getString()); }

void ProtocolGame::parseLoginWait(const InputMessagePtr& message)
{
    const std::string text = message->getString();
    const uint8_t seconds = message->getU8();
    g_game.processLoginWait(text, seconds);
}

void ProtocolGame::parseSessionEnd(const InputMessagePtr& message) { g_game.processSessionEnd(message->getU8()); }

void ProtocolGame::parseDeath(const InputMessagePtr& message)
{
    uint8_t deathType = 0;
    uint8_t penalty = 100;
    const bool penaltyOnDeath = g_game.getFeature(Kvc::GamePenalityOnDeath);
    if (g_game.getFeature(Kvc::GameDeathType)) {
        deathType = message->getU8();
        if (penaltyOnDeath && deathType == 0)
            penalty = message->getU8();
    } else if (penaltyOnDeath) {
        penalty = message->getU8();
    }
    if (g_game.getClientVersion() >= 1281)
        message->getU8();
    g_game.processDeath(deathType, penalty);
}

void ProtocolGame::parseExtendedOpcode(const InputMessagePtr& message)
{
    const uint8_t opcode = message->getU8();
    const std::string buffer = message->getString();
    if (opcode == ExtendedOpcodeEnable)
        m_extendedOpcodesEnabled = true;
    else if (opcode == ExtendedOpcodePing)
        g_game.processPingBack();
    else
        callLuaField("onExtendedOpcode", opcode, buffer);
}
