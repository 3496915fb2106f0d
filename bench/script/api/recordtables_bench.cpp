#include "../../scriptcompare.h"
#include "recordpushcompare.h"

#include "game/luavalues/bestiaryluavalues.h"
#include "game/luavalues/cyclopedialuavalues.h"
#include "script/luavaluecasts.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <string>

// Bestiary and character records beside hand-written pushes of the same
// tables (recordpushcompare.h).

namespace {

BestiaryMonsterData fullMonster()
{
    BestiaryMonsterData data;
    data.id = 78;
    data.className = "Bats";
    data.currentLevel = 4;
    data.AnimusMasteryPoints = 10;
    data.AnimusMasteryBonus = 20;
    data.killCounter = 3000000000u;
    data.thirdDifficulty = 500;
    data.secondUnlock = 250;
    data.lastProgressKillCount = 25;
    data.difficulty = 2;
    data.ocorrence = 3;
    for (int i = 0; i < 30; ++i)
        data.loot.push_back({ static_cast<uint16_t>(3000 + i), 1, 0, "item " + std::to_string(i), 5 });
    data.charmValue = 15;
    data.attackMode = 1;
    data.maxHealth = 1200;
    data.experience = 700;
    data.speed = 220;
    data.armor = 12;
    data.mitigation = 1.5;
    for (uint8_t element = 0; element < 8; ++element)
        data.combat[element] = static_cast<uint16_t>(100 + element);
    data.location = "In the caves below the city.";
    return data;
}

CyclopediaCharacterItemSummary summary()
{
    CyclopediaCharacterItemSummary data;
    for (auto* list : { &data.inventory, &data.store, &data.stash, &data.depot, &data.inbox })
        for (int i = 0; i < 200; ++i)
            list->push_back({ static_cast<uint16_t>(3000 + i), static_cast<uint8_t>(i % 10), static_cast<uint32_t>(i) });
    return data;
}

using recordpush::setInteger;
using recordpush::setNumber;
using recordpush::setString;

void handPush(lua_State* L, const BestiaryMonsterData& data)
{
    lua_createtable(L, 0, 21);
    setInteger(L, "id", data.id);
    setString(L, "class", data.className);
    setInteger(L, "currentLevel", data.currentLevel);
    setInteger(L, "AnimusMasteryPoints", data.AnimusMasteryPoints);
    setInteger(L, "AnimusMasteryBonus", data.AnimusMasteryBonus);
    setNumber(L, "killCounter", data.killCounter);
    setInteger(L, "thirdDifficulty", data.thirdDifficulty);
    setInteger(L, "secondUnlock", data.secondUnlock);
    setInteger(L, "lastProgressKillCount", data.lastProgressKillCount);
    setInteger(L, "difficulty", data.difficulty);
    setInteger(L, "ocorrence", data.ocorrence);
    lua_createtable(L, static_cast<int>(data.loot.size()), 0);
    int index = 1;
    for (const BestiaryLootItem& item : data.loot) {
        lua_createtable(L, 0, 5);
        setInteger(L, "itemId", item.itemId);
        setInteger(L, "diffculty", item.diffculty);
        setInteger(L, "specialEvent", item.specialEvent);
        setString(L, "name", item.name);
        setInteger(L, "amount", item.amount);
        lua_rawseti(L, -2, index++);
    }
    lua_setfield(L, -2, "loot");
    setInteger(L, "charmValue", data.charmValue);
    setInteger(L, "attackMode", data.attackMode);
    setNumber(L, "maxHealth", data.maxHealth);
    setNumber(L, "experience", data.experience);
    setInteger(L, "speed", data.speed);
    setInteger(L, "armor", data.armor);
    setNumber(L, "mitigation", data.mitigation);
    lua_createtable(L, static_cast<int>(data.combat.size()), 0);
    for (const auto& [element, value] : data.combat) {
        lua_pushinteger(L, value);
        lua_rawseti(L, -2, element + 1);
    }
    lua_setfield(L, -2, "combat");
    setString(L, "location", data.location);
}

void handPushList(lua_State* L, const char* key, const std::vector<CyclopediaCharacterItem>& items)
{
    lua_createtable(L, static_cast<int>(items.size()), 0);
    int index = 1;
    for (const CyclopediaCharacterItem& item : items) {
        lua_createtable(L, 0, 3);
        setInteger(L, "itemId", item.itemId);
        setInteger(L, "tier", item.tier);
        setNumber(L, "amount", item.amount);
        lua_rawseti(L, -2, index++);
    }
    lua_setfield(L, -2, key);
}

void handPush(lua_State* L, const CyclopediaCharacterItemSummary& data)
{
    lua_createtable(L, 0, 5);
    handPushList(L, "inventory", data.inventory);
    handPushList(L, "store", data.store);
    handPushList(L, "stash", data.stash);
    handPushList(L, "depot", data.depot);
    handPushList(L, "inbox", data.inbox);
}

template<typename Record>
void comparePushes(benchmark::State& state, const Record& record, int pushesPerRun)
{
    scriptcompare::ScriptState lua;
    lua_State* L = g_lua.getCurrentState();
    recordpush::compare(
        state, L, pushesPerRun, [&] { handPush(L, record); }, [&] { push_luavalue(record); });
}

} // namespace

static void BM_MonsterDataPush(benchmark::State& state)
{
    comparePushes(state, fullMonster(), 2000);
}
BENCHMARK(BM_MonsterDataPush)->Unit(benchmark::kMillisecond);

static void BM_ItemSummaryPush(benchmark::State& state)
{
    comparePushes(state, summary(), 100);
}
BENCHMARK(BM_ItemSummaryPush)->Unit(benchmark::kMillisecond);
