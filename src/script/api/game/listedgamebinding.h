#pragma once

#include "game/session/game.h"
#include "game/session/gameprotocol.h"
#include "script/luabinder.h"
#include "script/luainterface.h"

#include <type_traits>

namespace script::listed {

// Each argument as the engine takes it: a view becomes the string the engine
// keeps, a narrower number widens.
template<typename To, typename From>
std::decay_t<To> asEngine(const From& value)
{
    return static_cast<std::decay_t<To>>(value);
}

template<typename... Engine, typename... Args>
void sendAs(void (GameProtocol::*send)(Engine...), const Args&... args)
{
    g_game.request(send, asEngine<Engine>(args)...);
}

template<typename... Engine, typename... Args>
void callAs(void (Game::*member)(Engine...), const Args&... args)
{
    (g_game.*member)(asEngine<Engine>(args)...);
}

// A script function bound with the parameter types of its listing: text as a
// view (so it ends at a zero byte) and numbers at their listed width.
template<typename>
struct Listed;

template<typename... Params>
struct Listed<void(Params...)>
{
    template<auto Send>
    static void request(const char* name)
    {
        g_lua.bindSingletonFunction<void(Params...), Game>("g_game", name, +[](Params... args) { sendAs(Send, args...); });
    }
    template<auto Member>
    static void call(const char* name)
    {
        g_lua.bindSingletonFunction<void(Params...), Game>("g_game", name, +[](Params... args) { callAs(Member, args...); });
    }
};

}
