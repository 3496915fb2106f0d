#pragma once

#include "game/declarations.h"
#include "game/gameprotocol.h"
#include "game/outfit.h"
#include "game/position.h"
#include "net/declarations.h"
#include "net/protocol.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class Item;
class ProtocolGame;
using ItemPtr = std::shared_ptr<Item>;
using ProtocolGamePtr = std::shared_ptr<ProtocolGame>;

// The game connection: sends the login when the connection opens, reads
// every server message opcode by opcode through the opcode table and
// reports connection errors to g_game. Processing thread only.
class ProtocolGame : public Protocol, public GameProtocol
{
public:
    using Handler = void (ProtocolGame::*)(const InputMessagePtr&);
    static constexpr int OpcodeCount = 256;
    // Opcodes above this one start the game unless the server sends a pending state.
    static constexpr int FirstGameOpcode = 0x32;

    ProtocolGame() = default;
    ~ProtocolGame() override;

    // Makes g_game log in through a new ProtocolGame.
    static void installFactory();

    void login(const std::string& account, const std::string& password, const std::string& host, uint16_t port,
               const std::string& characterName, const std::string& authenticatorToken, const std::string& sessionKey) override;
    void attachRecorder(const PacketRecorderPtr& recorder) override { setRecorder(recorder); }
    void playRecord(const std::shared_ptr<PacketPlayer>& player) override { Protocol::playRecord(player); }
    void disconnect() override { Protocol::disconnect(); }
    bool isConnected() const override { return Protocol::isConnected(); }
    using Protocol::getElapsedTicksSinceLastRead;
    int64_t getElapsedTicksSinceLastRead() const override { return Protocol::getElapsedTicksSinceLastRead(); }
    uint32_t getReceivedPacketsCount() const override { return m_receivedPacketsCount; }
    uint32_t getReceivedPacketsSize() const override { return m_receivedPacketsSize; }

    void sendLoginPacket(uint32_t challengeTimestamp, uint8_t challengeRandom);
    void sendEnterGame() override;
    void sendLeaveGame() override;
    void sendPing() override;
    void sendPingBack() override;
    void sendChangeFightModes(uint8_t fightMode, uint8_t chaseMode, bool safeFight, uint8_t pvpMode) override;
    void sendExtendedOpcode(uint8_t opcode, const std::string& buffer);

    bool isExtendedOpcodesEnabled() const { return m_extendedOpcodesEnabled; }
    bool isGameInitialized() const { return m_gameInitialized; }
    bool isMapKnown() const { return m_mapKnown; }
    const LocalPlayerPtr& getLocalPlayer() const { return m_localPlayer; }

    // The account number a text names: 0 unless it is wholly an unsigned
    // 32-bit decimal number after leading blanks.
    static uint32_t parseAccountNumber(std::string_view account);
    // The table row of an opcode; null for one the client does not read (yet).
    static Handler handlerOf(uint8_t opcode);

protected:
    void onConnect() override;
    void onRecv(const InputMessagePtr& message) override;
    void onError(const boost::system::error_code& error) override;

    void parseMessage(const InputMessagePtr& message);

private:
    friend struct ProtocolGameTable;

    // Steps the read position over bytes that must be there.
    static void skip(const InputMessagePtr& message, uint32_t bytes);
    bool isSessionProtocol() const;
    bool offerToScript(uint8_t opcode, const InputMessagePtr& message);
    void logUnhandled(int opcode, int previous, const InputMessagePtr& message) const;
    void logUnreadable(int opcode, int previous, const InputMessagePtr& message, const char* what) const;
    void refuseLogin(const std::string& reason);
    void buildAndSendLoginPacket(uint32_t challengeTimestamp, uint8_t challengeRandom);
    void wipeSecrets();

    // Login phase and the connection's life.
    void parseInitGame(const InputMessagePtr& message);
    void parsePendingGame(const InputMessagePtr& message);
    void parseLogin(const InputMessagePtr& message);
    void parseGMActions(const InputMessagePtr& message);
    void parseEnterGame(const InputMessagePtr& message);
    void parseUpdateNeeded(const InputMessagePtr& message);
    void parseLoginError(const InputMessagePtr& message);
    void parseLoginAdvice(const InputMessagePtr& message);
    void parseLoginWait(const InputMessagePtr& message);
    void parseSessionEnd(const InputMessagePtr& message);
    void parsePingBack(const InputMessagePtr& message);
    void parsePing(const InputMessagePtr& message);
    void parseChallenge(const InputMessagePtr& message);
    void parseDeath(const InputMessagePtr& message);
    void parseExtendedOpcode(const InputMessagePtr& message);
    void parseCloseDepotSearch(const InputMessagePtr& message);

    void startGame();

public:
    // Readers of the shared layouts: each consumes exactly its description
    // and makes game objects of it (protocolgamereaders.cpp,
    // protocolgamecreatures.cpp). An empty result is a missing creature or
    // thing, already logged.
    static Position getPosition(const InputMessagePtr& message);
    ThingPtr getThing(const InputMessagePtr& message);
    ItemPtr getItem(const InputMessagePtr& message, int id = 0);
    CreaturePtr getCreature(const InputMessagePtr& message, int type = 0);
    Outfit getOutfit(const InputMessagePtr& message, bool parseMount = true);
    void addCreatureIcon(const InputMessagePtr& message, uint32_t creatureId);
    PaperdollPtr getPaperdoll(const InputMessagePtr& message);
    ThingPtr getMappedThing(const InputMessagePtr& message);

private:
    void parseCreatureData(const InputMessagePtr& message);
    CreaturePtr newCreature(const InputMessagePtr& message, uint32_t& creatureId);
    void readCreatureState(const InputMessagePtr& message, const CreaturePtr& creature, uint32_t creatureId, bool isNew);

    bool m_extendedOpcodesEnabled{ false };
    bool m_gameInitialized{ false };
    bool m_mapKnown{ false };
    bool m_firstRecv{ true };
    bool m_challengeAnswered{ false };
    int64_t m_lastPartyAnalyzerTime{ 0 };
    uint32_t m_receivedPacketsCount{ 0 };
    uint32_t m_receivedPacketsSize{ 0 };
    std::string m_accountName;
    std::string m_accountPassword;
    std::string m_authenticatorToken;
    std::string m_sessionKey;
    std::string m_characterName;
    LocalPlayerPtr m_localPlayer;
};
