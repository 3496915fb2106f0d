#include "game/luavalues/outfitfields.h"

#include "game/session/game.h"
#include "script/luainterface.h"
#include "script/luatableshape.h"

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
    g_lua.pushInteger(outfit.getId());
    g_lua.pushInteger(outfit.getAuxId());
    if (fields & Addons)
        g_lua.pushInteger(outfit.getAddons());
    g_lua.pushInteger(outfit.getHead());
    g_lua.pushInteger(outfit.getBody());
    g_lua.pushInteger(outfit.getLegs());
    g_lua.pushInteger(outfit.getFeet());
    if (fields & Mounts)
        g_lua.pushInteger(outfit.getMount());
    if (fields & Familiars)
        g_lua.pushInteger(outfit.getFamiliar());
    if (fields & Extras) {
        g_lua.pushInteger(outfit.getWing());
        g_lua.pushInteger(outfit.getEffect());
        g_lua.pushInteger(outfit.getAura());
        g_lua.pushString(outfit.getShader());
    }
}

}
