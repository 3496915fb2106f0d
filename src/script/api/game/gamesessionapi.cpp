#include "script/api/game/gameapi.h"
#include "script/api/game/listedgamebinding.h"

#include "game/objects/container.h"
#include "game/session/game.h"
#include "game/luavalues/gameluavalues.h"
#include "game/creatures/localplayer.h"
#include "game/protocol/core/protocolgame.h"
#include "script/luabinder.h"
#include "script/luainterface.h"
#include "script/luavaluecasts.h"

#include <string>
#include <string_view>

namespace script {
namespace {

// Null while the game has no session or another kind of protocol runs it.
ProtocolGamePtr sessionProtocolGame() { return std::dynamic_pointer_cast<ProtocolGame>(g_game.getProtocolGame()); }

}

void registerGameSessionApi()
{
    Game* const game = &g_game;
    const char* const G = "g_game";
    using Flag = bool() const;
    using Text = const std::string&() const;
    using Count = uint32_t() const;
    using Feature = void(uint8_t);
    g_lua.registerSingletonClass(G);

    using Login = void(std::string_view, std::string_view, std::string_view, std::string_view, int, std::string_view, std::string_view,
                       std::string_view, std::string_view);
    using Containers = const boost::unordered_flat_map<int, ContainerPtr>&() const;
    using Vips = const boost::unordered_flat_map<uint32_t, Game::Vip>&() const;
    listed::Listed<Login>::call<&Game::loginWorld>("loginWorld");
    listed::Listed<void(std::string_view)>::call<&Game::playRecord>("playRecord");
    g_lua.bindSingletonFunction<void()>(G, "cancelLogin", &Game::cancelLogin, game);
    g_lua.bindSingletonFunction<void()>(G, "forceLogout", &Game::forceLogout, game);
    g_lua.bindSingletonFunction<void()>(G, "safeLogout", &Game::safeLogout, game);
    g_lua.bindSingletonFunction<Kvc::ChaseModes() const>(G, "getChaseMode", &Game::getChaseMode, game);
    g_lua.bindSingletonFunction<Kvc::FightModes() const>(G, "getFightMode", &Game::getFightMode, game);
    g_lua.bindSingletonFunction<Kvc::PVPModes() const>(G, "getPVPMode", &Game::getPVPMode, game);
    g_lua.bindSingletonFunction<const Game::UnjustifiedPoints&() const>(G, "getUnjustifiedPoints", &Game::getUnjustifiedPoints,
                                                                        game);
    g_lua.bindSingletonFunction<uint8_t() const>(G, "getOpenPvpSituations", &Game::getOpenPvpSituations, game);
    g_lua.bindSingletonFunction<Flag>(G, "isSafeFight", &Game::isSafeFight, game);
    g_lua.bindSingletonFunction<void()>(G, "ping", &Game::ping, game);
    g_lua.bindSingletonFunction<void(int)>(G, "setPingDelay", &Game::setPingDelay, game);
    g_lua.bindSingletonFunction<Flag>(G, "canReportBugs", &Game::canReportBugs, game);
    g_lua.bindSingletonFunction<Flag>(G, "canExivaOptions", &Game::canExivaOptions, game);
    g_lua.bindSingletonFunction<Flag>(G, "isOnline", &Game::isOnline, game);
    g_lua.bindSingletonFunction<Flag>(G, "isLogging", &Game::isLogging, game);
    g_lua.bindSingletonFunction<Flag>(G, "isDead", &Game::isDead, game);
    g_lua.bindSingletonFunction<bool() const>(G, "isAttacking", &Game::isAttacking, game);
    g_lua.bindSingletonFunction<bool() const>(G, "isFollowing", &Game::isFollowing, game);
    g_lua.bindSingletonFunction<Flag>(G, "isConnectionOk", &Game::isConnectionOk, game);
    g_lua.bindSingletonFunction<int64_t() const>(G, "getPing", &Game::getPing, game);
    g_lua.bindSingletonFunction<Count>(G, "getRecivedPacketsCount", &Game::getRecivedPacketsCount, game);
    g_lua.bindSingletonFunction<Count>(G, "getRecivedPacketsSize", &Game::getRecivedPacketsSize, game);
    g_lua.bindSingletonFunction<ContainerPtr(int) const>(G, "getContainer", &Game::getContainer, game);
    g_lua.bindSingletonFunction<Containers>(G, "getContainers", &Game::getContainers, game);
    g_lua.bindSingletonFunction<Vips>(G, "getVips", &Game::getVips, game);
    g_lua.bindSingletonFunction<const CreaturePtr&() const>(G, "getAttackingCreature", &Game::getAttackingCreature, game);
    g_lua.bindSingletonFunction<const CreaturePtr&() const>(G, "getFollowingCreature", &Game::getFollowingCreature, game);
    g_lua.bindSingletonFunction<uint16_t() const>(G, "getServerBeat", &Game::getServerBeat, game);
    g_lua.bindSingletonFunction<const LocalPlayerPtr&() const>(G, "getLocalPlayer", &Game::getLocalPlayer, game);
    g_lua.bindSingletonFunction<ProtocolGamePtr(), Game>(G, "getProtocolGame", &sessionProtocolGame);
    g_lua.bindSingletonFunction<uint16_t() const>(G, "getProtocolVersion", &Game::getProtocolVersion, game);
    g_lua.bindSingletonFunction<void(uint16_t)>(G, "setProtocolVersion", &Game::setProtocolVersion, game);
    g_lua.bindSingletonFunction<uint16_t() const>(G, "getClientVersion", &Game::getClientVersion, game);
    g_lua.bindSingletonFunction<void(uint16_t)>(G, "setClientVersion", &Game::setClientVersion, game);
    g_lua.bindSingletonFunction<void(uint16_t)>(G, "setCustomOs", &Game::setCustomOs, game);
    g_lua.bindSingletonFunction<uint16_t() const>(G, "getOs", &Game::getOs, game);
    g_lua.bindSingletonFunction<Text>(G, "getCharacterName", &Game::getCharacterName, game);
    g_lua.bindSingletonFunction<Text>(G, "getWorldName", &Game::getWorldName, game);
    g_lua.bindSingletonFunction<const std::vector<uint8_t>&() const>(G, "getGMActions", &Game::getGMActions, game);
    g_lua.bindSingletonFunction<bool(uint8_t) const>(G, "getFeature", &Game::getFeature, game);
    g_lua.bindSingletonFunction<void(uint8_t, bool)>(G, "setFeature", &Game::setFeature, game);
    g_lua.bindSingletonFunction<Feature>(G, "enableFeature", &Game::enableFeature, game);
    g_lua.bindSingletonFunction<Feature>(G, "disableFeature", &Game::disableFeature, game);
    g_lua.bindSingletonFunction<Flag>(G, "isGM", &Game::isGM, game);
    g_lua.bindSingletonFunction<Flag>(G, "isUsingProtobuf", &Game::isUsingProtobuf, game);
    g_lua.bindSingletonFunction<void(bool)>(G, "enableTileThingLuaCallback", &Game::setTileThingLuaCallback, game);
    g_lua.bindSingletonFunction<Flag>(G, "isTileThingLuaCallbackEnabled", &Game::isTileThingLuaCallback, game);
    g_lua.bindSingletonFunction<uint8_t() const>(G, "getWalkMaxSteps", &Game::getWalkMaxSteps, game);
    g_lua.bindSingletonFunction<void(uint8_t)>(G, "setWalkMaxSteps", &Game::setWalkMaxSteps, game);
}

} // namespace script
