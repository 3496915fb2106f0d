#include "game/gameluavalues.h"

#include "game/game.h"
#include "script/luainterface.h"
#include "script/luavaluecasts.h"

int push_luavalue(const Position& position)
{
    if (position == Position()) {
        g_lua.pushNil();
        return 1;
    }
    g_lua.createTable(0, 3);
    g_lua.pushInteger(position.x);
    g_lua.setField("x");
    g_lua.pushInteger(position.y);
    g_lua.setField("y");
    g_lua.pushInteger(position.z);
    g_lua.setField("z");
    return 1;
}

bool luavalue_cast(int index, Position& out)
{
    if (!g_lua.isTable(index))
        return false;
    index = luavalue::absoluteIndex(index);
    out.x = luavalue::intField(index, "x");
    out.y = luavalue::intField(index, "y");
    out.z = static_cast<uint8_t>(luavalue::intField(index, "z"));
    return true;
}

int push_luavalue(const Outfit& outfit)
{
    g_lua.createTable(0, 8);
    luavalue::setIntField("type", outfit.getId());
    luavalue::setIntField("auxType", outfit.getAuxId());
    if (g_game.getFeature(Kvc::GamePlayerAddons))
        luavalue::setIntField("addons", outfit.getAddons());
    luavalue::setIntField("head", outfit.getHead());
    luavalue::setIntField("body", outfit.getBody());
    luavalue::setIntField("legs", outfit.getLegs());
    luavalue::setIntField("feet", outfit.getFeet());
    if (g_game.getFeature(Kvc::GamePlayerMounts))
        luavalue::setIntField("mount", outfit.getMount());
    if (g_game.getFeature(Kvc::GamePlayerFamiliars))
        luavalue::setIntField("familiar", outfit.getFamiliar());
    if (g_game.getFeature(Kvc::GameWingsAurasEffectsShader)) {
        luavalue::setIntField("wings", outfit.getWing());
        luavalue::setIntField("effects", outfit.getEffect());
        luavalue::setIntField("auras", outfit.getAura());
        g_lua.pushString(outfit.getShader());
        g_lua.setField("shaders");
    }
    return 1;
}

bool luavalue_cast(int index, Outfit& out)
{
    if (!g_lua.isTable(index))
        return false;
    index = luavalue::absoluteIndex(index);
    out.setId(static_cast<uint16_t>(luavalue::intField(index, "type")));
    out.setAuxId(static_cast<uint16_t>(luavalue::intField(index, "auxType")));
    if (g_game.getFeature(Kvc::GamePlayerAddons))
        out.setAddons(static_cast<uint8_t>(luavalue::intField(index, "addons")));
    out.setHead(static_cast<uint8_t>(luavalue::intField(index, "head")));
    out.setBody(static_cast<uint8_t>(luavalue::intField(index, "body")));
    out.setLegs(static_cast<uint8_t>(luavalue::intField(index, "legs")));
    out.setFeet(static_cast<uint8_t>(luavalue::intField(index, "feet")));
    if (g_game.getFeature(Kvc::GamePlayerMounts))
        out.setMount(static_cast<uint16_t>(luavalue::intField(index, "mount")));
    if (g_game.getFeature(Kvc::GamePlayerFamiliars))
        out.setFamiliar(static_cast<uint16_t>(luavalue::intField(index, "familiar")));
    if (g_game.getFeature(Kvc::GameWingsAurasEffectsShader)) {
        out.setWing(static_cast<uint16_t>(luavalue::intField(index, "wings")));
        out.setEffect(static_cast<uint16_t>(luavalue::intField(index, "effects")));
        out.setAura(static_cast<uint16_t>(luavalue::intField(index, "auras")));
        if (luavalue::hasField(index, "shaders")) {
            g_lua.getField("shaders", index);
            out.setShader(std::string(g_lua.toStringView()));
            g_lua.pop();
        }
    }
    return true;
}
