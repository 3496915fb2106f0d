#include "game/luavalues/bestiaryluavalues.h"

#include "script/luainterface.h"
#include "script/luavaluecasts.h"

using luavalue::setField;

int push_luavalue(const BestiaryClass& entry)
{
    g_lua.createTable(0, 4);
    setField("race", entry.race);
    setField("bestClass", entry.bestClass);
    setField("count", entry.count);
    setField("unlockedCount", entry.unlockedCount);
    return 1;
}

int push_luavalue(const BestiaryOverviewMonster& monster)
{
    g_lua.createTable(0, 4);
    setField("id", monster.id);
    setField("currentLevel", monster.currentLevel);
    setField("occurrence", monster.occurrence);
    setField("creatureAnimusMasteryBonus", monster.creatureAnimusMasteryBonus);
    return 1;
}

int push_luavalue(const BestiaryLootItem& item)
{
    g_lua.createTable(0, 5);
    setField("itemId", item.itemId);
    setField("diffculty", item.diffculty);
    setField("specialEvent", item.specialEvent);
    setField("name", item.name);
    setField("amount", item.amount);
    return 1;
}

int push_luavalue(const BestiaryMonsterData& data)
{
    g_lua.createTable(0, 21);
    setField("id", data.id);
    setField("class", data.className);
    setField("currentLevel", data.currentLevel);
    setField("AnimusMasteryPoints", data.AnimusMasteryPoints);
    setField("AnimusMasteryBonus", data.AnimusMasteryBonus);
    setField("killCounter", data.killCounter);
    setField("thirdDifficulty", data.thirdDifficulty);
    setField("secondUnlock", data.secondUnlock);
    setField("lastProgressKillCount", data.lastProgressKillCount);
    setField("difficulty", data.difficulty);
    setField("ocorrence", data.ocorrence);
    setField("loot", data.loot);
    if (data.currentLevel > 1) {
        setField("charmValue", data.charmValue);
        setField("attackMode", data.attackMode);
        setField("maxHealth", data.maxHealth);
        setField("experience", data.experience);
        setField("speed", data.speed);
        setField("armor", data.armor);
        setField("mitigation", data.mitigation);
    }
    if (data.currentLevel > 2) {
        g_lua.createTable(static_cast<int>(data.combat.size()), 0);
        for (const auto& [element, value] : data.combat) {
            push_luavalue(value);
            g_lua.rawSeti(element + 1);
        }
        g_lua.setField("combat");
        setField("location", data.location);
    }
    return 1;
}

int push_luavalue(const CharmData& charm)
{
    g_lua.createTable(0, 10);
    setField("id", charm.id);
    setField("name", charm.name);
    setField("description", charm.description);
    setField("unlockPrice", charm.unlockPrice);
    setField("unlocked", charm.unlocked);
    setField("asignedStatus", charm.asignedStatus);
    setField("raceId", charm.raceId);
    setField("removeRuneCost", charm.removeRuneCost);
    setField("availableCharmSlots", charm.availableCharmSlots);
    setField("tier", charm.tier);
    return 1;
}

int push_luavalue(const BestiaryCharmsData& data)
{
    g_lua.createTable(0, 5);
    setField("points", data.points);
    setField("resetAllCharmsCost", data.resetAllCharmsCost);
    setField("availableCharmSlots", data.availableCharmSlots);
    setField("charms", data.charms);
    setField("finishedMonsters", data.finishedMonsters);
    return 1;
}
