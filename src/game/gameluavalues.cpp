#include "game/gameluavalues.h"

#include "game/game.h"
#include "script/luainterface.h"
#include "script/luavaluecasts.h"

namespace {

int32_t integerField(int table, const char* key)
{
    g_lua.getField(key, table);
    int32_t value = 0;
    if (!luavalue::castInt(-1, value))
        value = 0;
    g_lua.pop();
    return value;
}

bool hasField(int table, const char* key)
{
    g_lua.getField(key, table);
    const bool present = !g_lua.isNil();
    g_lua.pop();
    return present;
}

void setIntegerField(const char* key, int value)
{
    g_lua.pushInteger(value);
    g_lua.setField(key);
}

} // namespace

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
    out.x = integerField(index, "x");
    out.y = integerField(index, "y");
    out.z = static_cast<uint8_t>(integerField(index, "z"));
    return true;
}

int push_luavalue(const Outfit& outfit)
{
    g_lua.createTable(0, 8);
    setIntegerField("type", outfit.getId());
    setIntegerField("auxType", outfit.getAuxId());
    if (g_game.getFeature(Kvc::GamePlayerAddons))
        setIntegerField("addons", outfit.getAddons());
    setIntegerField("head", outfit.getHead());
    setIntegerField("body", outfit.getBody());
    setIntegerField("legs", outfit.getLegs());
    setIntegerField("feet", outfit.getFeet());
    if (g_game.getFeature(Kvc::GamePlayerMounts))
        setIntegerField("mount", outfit.getMount());
    if (g_game.getFeature(Kvc::GamePlayerFamiliars))
        setIntegerField("familiar", outfit.getFamiliar());
    if (g_game.getFeature(Kvc::GameWingsAurasEffectsShader)) {
        setIntegerField("wings", outfit.getWing());
        setIntegerField("effects", outfit.getEffect());
        setIntegerField("auras", outfit.getAura());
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
    out.setId(static_cast<uint16_t>(integerField(index, "type")));
    out.setAuxId(static_cast<uint16_t>(integerField(index, "auxType")));
    if (g_game.getFeature(Kvc::GamePlayerAddons))
        out.setAddons(static_cast<uint8_t>(integerField(index, "addons")));
    out.setHead(static_cast<uint8_t>(integerField(index, "head")));
    out.setBody(static_cast<uint8_t>(integerField(index, "body")));
    out.setLegs(static_cast<uint8_t>(integerField(index, "legs")));
    out.setFeet(static_cast<uint8_t>(integerField(index, "feet")));
    if (g_game.getFeature(Kvc::GamePlayerMounts))
        out.setMount(static_cast<uint16_t>(integerField(index, "mount")));
    if (g_game.getFeature(Kvc::GamePlayerFamiliars))
        out.setFamiliar(static_cast<uint16_t>(integerField(index, "familiar")));
    if (g_game.getFeature(Kvc::GameWingsAurasEffectsShader)) {
        out.setWing(static_cast<uint16_t>(integerField(index, "wings")));
        out.setEffect(static_cast<uint16_t>(integerField(index, "effects")));
        out.setAura(static_cast<uint16_t>(integerField(index, "auras")));
        if (hasField(index, "shaders")) {
            g_lua.getField("shaders", index);
            out.setShader(std::string(g_lua.toStringView()));
            g_lua.pop();
        }
    }
    return true;
}
