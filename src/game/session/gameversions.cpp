#include "game/session/game.h"

#include "app/stdext/exception.h"
#include "app/stdext/format.h"
#include "game/base/gameconfig.h"
#include "game/records/messagemode.h"
#include "net/gamefeature.h"
#include "net/gamehook.h"
#include "script/luaglobalfield.h"

#include <cctype>
#include <stdexcept>
#include <string_view>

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
    if (!acceptVersion(m_protocolVersion, version, "protocol"))
        return;
    m_protocolVersion = version;
    g_gameHook.setProtocolVersion(version);
    buildMessageModesMap(version);
    g_lua.callGlobalField("g_game", "onProtocolVersionChange", version);
}

void Game::setClientVersion(uint16_t version)
{
    if (!acceptVersion(m_clientVersion, version, "client"))
        return;
    m_clientVersion = version;
    g_gameHook.setClientVersion(version);
    m_features.reset();
    for (int feature = 0; feature < FeatureCount; ++feature)
        g_gameHook.setFeature(feature, false);
    g_lua.callGlobalField("g_game", "onClientVersionChange", version);
}

bool Game::acceptVersion(uint16_t current, uint16_t version, std::string_view kind) const
{
    if (version == current)
        return false;
    if (isOnline())
        throw stdext::exception(stdext::format("Unable to change {} version while online", kind));
    if (!isSupportedVersion(version)) {
        std::string message = stdext::format("{} version {} not supported", kind, version);
        message[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(message[0])));
        throw stdext::exception(message);
    }
    return true;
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
