#include "game/luavalues/questluavalues.h"

#include "game/luavalues/gameluavalues.h"
#include "game/luavalues/outfitfields.h"
#include "script/luainterface.h"
#include "script/luastringcache.h"
#include "script/luatableshape.h"
#include "script/luavaluecasts.h"

#include <lua.hpp>

#include <array>
#include <utility>

using luavalue::setField;

namespace {

void setSlotData(const char* key, const std::optional<BossSlotData>& data)
{
    if (data)
        setField(key, *data);
}

} // namespace

int push_luavalue(const BosstiaryEntry& entry)
{
    g_lua.createTable(0, 4);
    setField("raceId", entry.raceId);
    setField("category", entry.category);
    setField("kills", entry.kills);
    setField("isTrackerActived", entry.isTrackerActived);
    return 1;
}

int push_luavalue(const BossSlotData& data)
{
    g_lua.createTable(0, 7);
    setField("bossRace", data.bossRace);
    setField("killCount", data.killCount);
    setField("lootBonus", data.lootBonus);
    setField("killBonus", data.killBonus);
    setField("bossRaceRepeat", data.bossRaceRepeat);
    setField("removePrice", data.removePrice);
    setField("inactive", data.inactive);
    return 1;
}

int push_luavalue(const UnlockedBoss& boss)
{
    g_lua.createTable(0, 2);
    setField("bossId", boss.bossId);
    setField("bossRace", boss.bossRace);
    return 1;
}

int push_luavalue(const BosstiarySlots& slots)
{
    g_lua.createTable(0, 16);
    setField("playerPoints", slots.playerPoints);
    setField("totalPointsNextBonus", slots.totalPointsNextBonus);
    setField("currentBonus", slots.currentBonus);
    setField("nextBonus", slots.nextBonus);
    setField("isSlotOneUnlocked", slots.isSlotOneUnlocked);
    setField("bossIdSlotOne", slots.bossIdSlotOne);
    setSlotData("slotOneData", slots.slotOneData);
    setField("isSlotTwoUnlocked", slots.isSlotTwoUnlocked);
    setField("bossIdSlotTwo", slots.bossIdSlotTwo);
    setSlotData("slotTwoData", slots.slotTwoData);
    setField("isTodaySlotUnlocked", slots.isTodaySlotUnlocked);
    setField("boostedBossId", slots.boostedBossId);
    setSlotData("todaySlotData", slots.todaySlotData);
    setField("bossesUnlocked", slots.bossesUnlocked);
    setField("bossesUnlockedData", slots.bossesUnlockedData);
    return 1;
}

namespace {

// A soulseal list holds every race of the table: an entry and its outfit
// are made in one call, a shape for each set of outfit fields.
const LuaTableShape& soulsealShape(int outfitFields)
{
    static const auto shapes = []<size_t... I>(std::index_sequence<I...>) {
        return std::array<LuaTableShape, sizeof...(I)>{ LuaTableShape(
            { "name", "raceId", "soulsealPoints", "category", "done" }, "outfit", outfitfields::shape(static_cast<int>(I)))... };
    }(std::make_index_sequence<16>());
    return shapes[static_cast<size_t>(outfitFields) % shapes.size()];
}

// Race names come back in every list.
const LuaStringCache& soulsealNames()
{
    static const LuaStringCache names;
    return names;
}

// The entry's values in the shape's order, on a stack with room for them;
// the name is kept in the table of names at `names`.
void pushValues(const SoulsealEntry& entry, int outfitFields, int names)
{
    lua_State* L = g_lua.getCurrentState();
    soulsealNames().push(names, entry.raceId, entry.name);
    lua_pushinteger(L, entry.raceId);
    lua_pushinteger(L, entry.soulsealPoints);
    lua_pushinteger(L, entry.category);
    lua_pushboolean(L, entry.done ? 1 : 0);
    outfitfields::push(entry.outfit, outfitFields);
}

} // namespace

int push_luavalue(const SoulsealEntry& entry)
{
    const int outfitFields = outfitfields::current();
    const LuaTableShape& shape = soulsealShape(outfitFields);
    lua_State* L = g_lua.getCurrentState();
    const int names = soulsealNames().open();
    shape.begin();
    pushValues(entry, outfitFields, names);
    shape.end();
    lua_remove(L, names);
    return 1;
}

int push_luavalue(const std::vector<SoulsealEntry>& entries)
{
    const int outfitFields = outfitfields::current();
    const LuaTableShape& shape = soulsealShape(outfitFields);
    lua_State* L = g_lua.getCurrentState();
    luavalue::checkStack(2);
    lua_createtable(L, static_cast<int>(entries.size()), 0);
    const int list = lua_gettop(L);
    const int names = soulsealNames().open();
    const size_t rows = static_cast<size_t>(shape.rows());
    size_t next = 0;
    for (; entries.size() - next >= rows; next += rows) {
        shape.beginRows(list, static_cast<int>(next) + 1);
        for (size_t row = 0; row < rows; ++row)
            pushValues(entries[next + row], outfitFields, names);
        shape.endRows();
    }
    for (; next < entries.size(); ++next) {
        shape.begin();
        pushValues(entries[next], outfitFields, names);
        shape.end();
        lua_rawseti(L, list, static_cast<int>(next) + 1);
    }
    lua_settop(L, list);
    return 1;
}

int push_luavalue(const BlessEntry& entry)
{
    g_lua.createTable(0, 3);
    setField("blessBitwise", entry.blessBitwise);
    setField("playerBlessCount", entry.playerBlessCount);
    setField("store", entry.store);
    return 1;
}

int push_luavalue(const BlessLogEntry& entry)
{
    g_lua.createTable(0, 3);
    setField("timestamp", entry.timestamp);
    setField("colorMessage", entry.colorMessage);
    setField("historyMessage", entry.historyMessage);
    return 1;
}

int push_luavalue(const BlessDialogData& data)
{
    g_lua.createTable(0, 13);
    setField("totalBless", data.totalBless);
    setField("blesses", data.blesses);
    setField("premium", data.premium);
    setField("promotion", data.promotion);
    setField("pvpMinXpLoss", data.pvpMinXpLoss);
    setField("pvpMaxXpLoss", data.pvpMaxXpLoss);
    setField("pveExpLoss", data.pveExpLoss);
    setField("equipPvpLoss", data.equipPvpLoss);
    setField("equipPveLoss", data.equipPveLoss);
    setField("skull", data.skull);
    setField("aol", data.aol);
    setField("logs", data.logs);
    return 1;
}
