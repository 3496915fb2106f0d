#include "capturinggameprotocol.h"

#include <fmt/format.h>

namespace qentest {

void CapturingGameProtocol::login(const std::string& account, const std::string& password, const std::string& host, uint16_t port,
                                  const std::string& characterName, const std::string& authenticatorToken,
                                  const std::string& sessionKey)
{
    record(fmt::format("login {} {} {} {} {} {} {}", account, password, host, port, characterName, authenticatorToken, sessionKey));
}

void CapturingGameProtocol::attachRecorder(const PacketRecorderPtr& recorder)
{
    record("attachRecorder");
    m_recorder = recorder;
}

void CapturingGameProtocol::playRecord(const std::shared_ptr<PacketPlayer>& player)
{
    record("playRecord");
    m_player = player;
}

void CapturingGameProtocol::disconnect()
{
    record("disconnect");
    m_connected = false;
}

void CapturingGameProtocol::sendChangeFightModes(uint8_t fightMode, uint8_t chaseMode, bool safeFight, uint8_t pvpMode)
{
    record(fmt::format("sendChangeFightModes {} {} {} {}", fightMode, chaseMode, safeFight ? 1 : 0, pvpMode));
}

void CapturingGameProtocol::installFactory(std::shared_ptr<CapturingGameProtocol>* made)
{
    setGameProtocolFactory([made]() -> GameProtocolPtr {
        auto protocol = std::make_shared<CapturingGameProtocol>();
        if (made)
            *made = protocol;
        return protocol;
    });
}

void CapturingGameProtocol::removeFactory()
{
    setGameProtocolFactory(nullptr);
}

} // namespace qentest
