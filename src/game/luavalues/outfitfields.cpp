#include "game/luavalues/outfitfields.h"

#include "game/session/game.h"
#include "script/luainterface.h"
#include "script/luatableshape.h"

#include <lua.hpp>

#include <array>
#include <utility>
#include <vector>

namespace outfitfields {

namespace {

constexpr int Addons = 1;
constexpr int Mounts = 2;
constexpr int Familiars = 4;
constexpr int Extras = 8;
constexpr size_t Combinations = 16;

LuaTableShape shapeOf(int fields)
{
    std::vector<const char*> keys{ "type", "auxType" };
    if (fields & Addons)
        keys.push_back("addons");
    keys.insert(keys.end(), { "head", "body", "legs", "feet" });
    if (fields & Mounts)
        keys.push_back("mount");
    if (fields & Familiars)
        keys.push_back("familiar");
    if (fields & Extras)
        keys.insert(keys.end(), { "wings", "effects", "auras", "shaders" });
    return LuaTableShape(std::move(keys));
}

} // namespace

int current()
{
    return (g_game.getFeature(Kvc::GamePlayerAddons) ? Addons : 0) | (g_game.getFeature(Kvc::GamePlayerMounts) ? Mounts : 0) |
           (g_game.getFeature(Kvc::GamePlayerFamiliars) ? Familiars : 0) |
           (g_game.getFeature(Kvc::GameWingsAurasEffectsShader) ? Extras : 0);
}

const LuaTableShape& shape(int fields)
{
    static const auto shapes = []<size_t... I>(std::index_sequence<I...>) {
        return std::array<LuaTableShape, Combinations>{ shapeOf(static_cast<int>(I))... };
    }(std::make_index_sequence<Combinations>());
    return shapes[static_cast<size_t>(fields) % Combinations];
}

void push(const Outfit& outfit, int fields)
{
    lua_State* L = g_lua.getCurrentState();
    lua_pushinteger(L, outfit.getId());
    lua_pushinteger(L, outfit.getAuxId());
    if (fields & Addons)
        lua_pushinteger(L, outfit.getAddons());
    lua_pushinteger(L, outfit.getHead());
    lua_pushinteger(L, outfit.getBody());
    lua_pushinteger(L, outfit.getLegs());
    lua_pushinteger(L, outfit.getFeet());
    if (fields & Mounts)
        lua_pushinteger(L, outfit.getMount());
    if (fields & Familiars)
        lua_pushinteger(L, outfit.getFamiliar());
    if (fields & Extras) {
        lua_pushinteger(L, outfit.getWing());
        lua_pushinteger(L, outfit.getEffect());
        lua_pushinteger(L, outfit.getAura());
        const std::string& shader = outfit.getShader();
        lua_pushlstring(L, shader.data(), shader.size());
    }
}

}
