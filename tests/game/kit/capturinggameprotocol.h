#pragma once

#include "game/gameprotocol.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qentest {

// A game protocol that records each call as one line ("sendPing",
// "sendChangeFightModes 2 1 1 0"), connected or not as the test says, and
// silent for as long as the test says.
class CapturingGameProtocol : public GameProtocol
{
public:
    void login(const std::string& account, const std::string& password, const std::string& host, uint16_t port,
               const std::string& characterName, const std::string& authenticatorToken, const std::string& sessionKey) override;
    // "attachRecorder" and "playRecord"; the last ones are kept.
    void attachRecorder(const PacketRecorderPtr& recorder) override;
    void playRecord(const std::shared_ptr<PacketPlayer>& player) override;
    void disconnect() override;
    bool isConnected() const override { return m_connected; }
    int64_t getElapsedTicksSinceLastRead() const override { return m_silentMillis; }
    uint32_t getReceivedPacketsCount() const override { return m_receivedPackets; }
    uint32_t getReceivedPacketsSize() const override { return m_receivedBytes; }

    void sendEnterGame() override { record("sendEnterGame"); }
    void sendLeaveGame() override { record("sendLeaveGame"); }
    void sendPing() override { record("sendPing"); }
    void sendPingBack() override { record("sendPingBack"); }
    void sendChangeFightModes(uint8_t fightMode, uint8_t chaseMode, bool safeFight, uint8_t pvpMode) override;

    void setConnected(bool connected) { m_connected = connected; }
    void setSilentMillis(int64_t millis) { m_silentMillis = millis; }
    void setReceived(uint32_t packets, uint32_t bytes)
    {
        m_receivedPackets = packets;
        m_receivedBytes = bytes;
    }

    const PacketRecorderPtr& recorder() const { return m_recorder; }
    const std::shared_ptr<PacketPlayer>& player() const { return m_player; }

    const std::vector<std::string>& calls() const { return m_calls; }
    // The calls so far, emptied.
    std::vector<std::string> takeCalls() { return std::exchange(m_calls, {}); }

    // Registers a factory that makes capturing protocols and keeps the last one.
    static void installFactory(std::shared_ptr<CapturingGameProtocol>* made);
    static void removeFactory();

protected:
    void record(std::string call) { m_calls.push_back(std::move(call)); }

private:
    std::vector<std::string> m_calls;
    PacketRecorderPtr m_recorder;
    std::shared_ptr<PacketPlayer> m_player;
    bool m_connected{ true };
    int64_t m_silentMillis{ 0 };
    uint32_t m_receivedPackets{ 0 };
    uint32_t m_receivedBytes{ 0 };
};

} // namespace qentest
