#include "capturinggameprotocol.h"

#include <fmt/format.h>

namespace qentest {

void CapturingGameProtocol::login(const std::string& account, const std::string& password, const std::string& host, uint16_t port,
                                  const std::string& characterName, const std::string& authenticatorToken,
                                  const std::string& sessionKey)
{
    record(fmt::format("login {} {} {} {} {} {} {}", account, password, host, port, characterName, authenticatorToken, sessionKey));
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
