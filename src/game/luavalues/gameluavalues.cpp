#include "game/luavalues/gameluavalues.h"

#include "game/session/game.h"
#include "game/objects/item.h"
#include "game/luavalues/outfitfields.h"
#include "script/luainterface.h"
#include "script/luatableshape.h"
#include "script/luavaluecasts.h"

#include <iterator>
#include <utility>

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
    const int fields = outfitfields::current();
    const LuaTableShape& shape = outfitfields::shape(fields);
    luavalue::checkStack(shape.size() + 1);
    outfitfields::push(outfit, fields);
    shape.make();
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

namespace {

using UnjustifiedField = std::pair<const char*, uint8_t Game::UnjustifiedPoints::*>;

constexpr UnjustifiedField UnjustifiedFields[] = {
    { "killsDay", &Game::UnjustifiedPoints::killsDay },
    { "killsDayRemaining", &Game::UnjustifiedPoints::killsDayRemaining },
    { "killsWeek", &Game::UnjustifiedPoints::killsWeek },
    { "killsWeekRemaining", &Game::UnjustifiedPoints::killsWeekRemaining },
    { "killsMonth", &Game::UnjustifiedPoints::killsMonth },
    { "killsMonthRemaining", &Game::UnjustifiedPoints::killsMonthRemaining },
    { "skullTime", &Game::UnjustifiedPoints::skullTime },
};

} // namespace

int push_luavalue(const Game::UnjustifiedPoints& points)
{
    g_lua.createTable(0, static_cast<int>(std::size(UnjustifiedFields)));
    for (const auto& [key, field] : UnjustifiedFields) {
        g_lua.pushInteger(points.*field);
        g_lua.setField(key);
    }
    return 1;
}

bool luavalue_cast(int index, Game::UnjustifiedPoints& out)
{
    if (!g_lua.isTable(index) || !luavalue::hasStackRoom(1))
        return false;
    index = luavalue::absoluteIndex(index);
    for (const auto& [key, field] : UnjustifiedFields)
        out.*field = static_cast<uint8_t>(luavalue::intField(index, key));
    return true;
}

int push_luavalue(const Game::Vip& vip)
{
    g_lua.createTable(6, 0);
    int n = 0;
    const auto add = [&n](const auto& value) {
        push_luavalue(value);
        g_lua.rawSeti(++n);
    };
    add(vip.name);
    add(vip.status);
    add(vip.description);
    add(vip.iconId);
    add(vip.notifyLogin);
    add(vip.groups);
    return 1;
}

int push_luavalue(const Game::Channel& channel)
{
    g_lua.createTable(2, 0);
    g_lua.pushInteger(channel.id);
    g_lua.rawSeti(1);
    g_lua.pushString(channel.name);
    g_lua.rawSeti(2);
    return 1;
}

using luavalue::setField;

int push_luavalue(const InspectionDescription& description)
{
    g_lua.createTable(0, 2);
    setField("key", description.key);
    setField("value", description.value);
    return 1;
}

int push_luavalue(const InspectionInventoryItem& entry)
{
    g_lua.createTable(0, 5);
    setField("slot", entry.slot);
    setField("name", entry.name);
    setField("item", entry.item);
    setField("imbuements", entry.imbuements);
    setField("descriptions", entry.descriptions);
    return 1;
}

int push_luavalue(const CharacterInspectionData& data)
{
    g_lua.createTable(0, 6);
    setField("inspectionType", data.inspectionType);
    setField("creatureId", data.creatureId);
    setField("inventoryItems", data.inventoryItems);
    setField("playerName", data.playerName);
    setField("outfit", data.outfit);
    setField("playerDescriptions", data.playerDescriptions);
    return 1;
}

int push_luavalue(const ItemDetailData& data)
{
    g_lua.createTable(0, 6);
    setField("inspectionType", data.inspectionType);
    setField("creatureId", data.creatureId);
    setField("name", data.name);
    setField("item", data.item);
    setField("imbuements", data.imbuements);
    setField("descriptions", data.descriptions);
    return 1;
}

int push_luavalue(const ImbuementSource& source)
{
    g_lua.createTable(0, 2);
    setField("item", source.item);
    setField("description", source.description);
    return 1;
}

int push_luavalue(const Imbuement& imbuement)
{
    g_lua.createTable(0, 11);
    setField("id", imbuement.id);
    setField("name", imbuement.name);
    setField("description", imbuement.description);
    setField("group", imbuement.group);
    setField("imageId", imbuement.imageId);
    setField("duration", imbuement.duration);
    setField("premiumOnly", imbuement.premiumOnly);
    setField("sources", imbuement.sources);
    setField("cost", imbuement.cost);
    setField("successRate", imbuement.successRate);
    setField("protectionCost", imbuement.protectionCost);
    return 1;
}

int push_luavalue(const ImbuementTrackerItem& entry)
{
    g_lua.createTable(0, 4);
    setField("slot", entry.slot);
    setField("totalSlots", entry.totalSlots);
    setField("item", entry.item);
    g_lua.createTable(static_cast<int>(entry.slots.size()), 0);
    for (const auto& [index, slot] : entry.slots) {
        g_lua.createTable(0, 5);
        setField("id", index);
        setField("name", slot.name);
        setField("iconId", slot.iconId);
        setField("duration", slot.duration);
        setField("state", slot.state);
        g_lua.rawSeti(index + 1);
    }
    g_lua.setField("slots");
    return 1;
}
