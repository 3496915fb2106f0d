#include "game/game.h"

#include "app/stdext/exception.h"
#include "app/stdext/format.h"
#include "game/gameconfig.h"
#include "game/messagemode.h"
#include "net/gamefeature.h"
#include "net/gamehook.h"
#include "script/luaglobalfield.h"

#include <stdexcept>

namespace {

bool isSupportedVersion(uint16_t version)
{
    return version == 0 || (version >= 740 && version <= g_gameConfig.getLastSupportedVersion());
}

// The system this build reports at login: the one whose id the servers
// know, whatever g_app.getOs says.
constexpr const char* ReportedOs = "windows";

} // namespace

void Game::setProtocolVersion(uint16_t version)
{
    if (version == m_protocolVersion)
        return;
    if (isOnline())
        throw stdext::exception("Unable to change protocol version while online");
    if (!isSupportedVersion(version))
        throw stdext::exception(stdext::format("Protocol version {} not supported", version));
    m_protocolVersion = version;
    g_gameHook.setProtocolVersion(version);
    buildMessageModesMap(version);
    g_lua.callGlobalField("g_game", "onProtocolVersionChange", version);
}

void Game::setClientVersion(uint16_t version)
{
    if (version == m_clientVersion)
        return;
    if (isOnline())
        throw stdext::exception("Unable to change client version while online");
    if (!isSupportedVersion(version))
        throw stdext::exception(stdext::format("Client version {} not supported", version));
    m_clientVersion = version;
    g_gameHook.setClientVersion(version);
    m_features.reset();
    for (int feature = 0; feature < FeatureCount; ++feature)
        g_gameHook.setFeature(feature, false);
    g_lua.callGlobalField("g_game", "onClientVersionChange", version);
}

void Game::checkFeature(uint8_t feature)
{
    if (feature >= FeatureCount)
        throw std::out_of_range(stdext::format("invalid game feature {}", feature));
}

bool Game::getFeature(uint8_t feature) const
{
    checkFeature(feature);
    return m_features.test(feature);
}

void Game::setFeature(uint8_t feature, bool enabled)
{
    checkFeature(feature);
    m_features.set(feature, enabled);
    g_gameHook.setFeature(feature, enabled);
}

bool Game::isUsingProtobuf() const
{
    return m_protocolVersion > 1280 && !m_features.test(Kvc::GameLoadSprInsteadProtobuf);
}

uint16_t Game::getOs() const
{
    return m_customOs != 0 ? m_customOs : osIdOf(ReportedOs);
}

uint16_t Game::osIdOf(const std::string& osName)
{
    if (osName == "windows")
        return Kvc::KVEngineWindows;
    if (osName == "mac")
        return Kvc::KVEngineMac;
    return Kvc::KVEngineLinux;
}
