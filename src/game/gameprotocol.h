#pragma once

#include "game/declarations.h"
#include "net/packetplayer.h"
#include "net/packetrecorder.h"

#include <cstdint>
#include <functional>
#include <string>

// What the game model calls of the game protocol of a session, which lives
// above it; the protocol library registers the factory that makes one.
class GameProtocol
{
public:
    virtual ~GameProtocol() = default;

    virtual void login(const std::string& account, const std::string& password, const std::string& host, uint16_t port,
                       const std::string& characterName, const std::string& authenticatorToken, const std::string& sessionKey) = 0;
    // Every message from now on goes into the record, the login block left out.
    virtual void attachRecorder(const PacketRecorderPtr& recorder) = 0;
    // Replays the player's messages instead of talking to a server.
    virtual void playRecord(const std::shared_ptr<PacketPlayer>& player) = 0;
    virtual void disconnect() = 0;
    virtual bool isConnected() const = 0;
    virtual int64_t getElapsedTicksSinceLastRead() const = 0;
    virtual uint32_t getReceivedPacketsCount() const = 0;
    virtual uint32_t getReceivedPacketsSize() const = 0;

    virtual void sendEnterGame() = 0;
    virtual void sendLeaveGame() = 0;
    virtual void sendPing() = 0;
    virtual void sendPingBack() = 0;
    virtual void sendChangeFightModes(uint8_t fightMode, uint8_t chaseMode, bool safeFight, uint8_t pvpMode) = 0;
};

using GameProtocolFactory = std::function<GameProtocolPtr()>;

void setGameProtocolFactory(GameProtocolFactory factory);
// Null while no protocol library has registered.
GameProtocolPtr createGameProtocol();
