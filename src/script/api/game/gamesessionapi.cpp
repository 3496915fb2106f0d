#include "script/api/game/gameapi.h"
#include "script/api/game/listedgamebinding.h"

#include "game/session/game.h"
#include "script/luabinder.h"
#include "script/luainterface.h"
#include "script/luavaluecasts.h"

#include <string>
#include <string_view>

namespace script {

void registerGameSessionApi()
{
    Game* const game = &g_game;
    const char* const G = "g_game";
    using Login = void(std::string_view, std::string_view, std::string_view, std::string_view, int, std::string_view, std::string_view,
                       std::string_view, std::string_view);
    g_lua.registerSingletonClass(G);
    listed::Listed<Login>::call<&Game::loginWorld>("loginWorld");
    listed::Listed<void(std::string_view)>::call<&Game::playRecord>("playRecord");
    g_lua.bindSingletonFunction<void()>(G, "cancelLogin", &Game::cancelLogin, game);
    g_lua.bindSingletonFunction<void()>(G, "forceLogout", &Game::forceLogout, game);
    g_lua.bindSingletonFunction<void()>(G, "safeLogout", &Game::safeLogout, game);
}

} // namespace script
