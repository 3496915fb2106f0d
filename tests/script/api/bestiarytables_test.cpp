#include "script/api/recordtabletest.h"
#include "script/api/game/thingsapi.h"

#include "game/luavalues/bestiaryluavalues.h"
#include "game/luavalues/questluavalues.h"
#include "script/api/records/raceluavalues.h"
#include "game/luavalues/trackerluavalues.h"
#include "game/things/types/thingtypemanager.h"
#include "script/luavaluecasts.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr uint64_t TwoTo40 = uint64_t{ 1 } << 40;

BestiaryMonsterData monster(uint8_t level)
{
    BestiaryMonsterData data;
    data.id = 78;
    data.className = "Bats";
    data.currentLevel = level;
    data.AnimusMasteryPoints = 10;
    data.AnimusMasteryBonus = 20;
    data.killCounter = 2147483653u;
    data.thirdDifficulty = 500;
    data.secondUnlock = 250;
    data.lastProgressKillCount = 25;
    data.difficulty = 2;
    data.ocorrence = 3;
    data.loot = { { 3031, 1, 0, "gold coin", 30 } };
    data.charmValue = 15;
    data.attackMode = 1;
    data.maxHealth = 4294967295u;
    data.experience = 3000000000u;
    data.speed = 220;
    data.armor = 12;
    data.mitigation = 1.5;
    data.combat = { { 0, 5 }, { 3, 7 } };
    data.location = "caves";
    return data;
}

const std::string MonsterKeys = R"(id = 78, class = "Bats", AnimusMasteryPoints = 10, AnimusMasteryBonus = 20,
    killCounter = 2147483653, thirdDifficulty = 500, secondUnlock = 250, lastProgressKillCount = 25,
    difficulty = 2, ocorrence = 3,
    loot = { { itemId = 3031, diffculty = 1, specialEvent = 0, name = "gold coin", amount = 30 } })";
const std::string CombatKeys = R"(charmValue = 15, attackMode = 1, maxHealth = 4294967295, experience = 3000000000,
    speed = 220, armor = 12, mitigation = 1.5)";

std::string monsterTable(int level)
{
    std::string table = "{ currentLevel = " + std::to_string(level) + ", " + MonsterKeys;
    if (level > 1)
        table += ", " + CombatKeys;
    if (level > 2)
        table += R"(, combat = { [1] = 5, [4] = 7 }, location = "caves")";
    return table + " }";
}

BossSlotData slotData(uint8_t race)
{
    return { race, 4294967295u, 250, 25, 1, 2147483648u, 1 };
}

const std::string SlotTable = "{ killCount = 4294967295, lootBonus = 250, killBonus = 25, bossRaceRepeat = 1, "
                              "removePrice = 2147483648, inactive = 1, bossRace = ";

BosstiarySlots slots(bool slotTwo)
{
    BosstiarySlots data;
    data.playerPoints = 3000000000u;
    data.totalPointsNextBonus = 100;
    data.currentBonus = 25;
    data.nextBonus = 30;
    data.isSlotOneUnlocked = true;
    data.bossIdSlotOne = 2147483650u;
    data.slotOneData = slotData(1);
    data.isSlotTwoUnlocked = true;
    data.bossIdSlotTwo = 7;
    if (slotTwo)
        data.slotTwoData = slotData(2);
    data.isTodaySlotUnlocked = false;
    data.boostedBossId = 9;
    data.todaySlotData = slotData(3);
    data.bossesUnlocked = true;
    data.bossesUnlockedData = { { 2147483651u, 4 } };
    return data;
}

std::string slotsTable(bool slotTwo)
{
    return "{ playerPoints = 3000000000, totalPointsNextBonus = 100, currentBonus = 25, nextBonus = 30, "
           "isSlotOneUnlocked = true, bossIdSlotOne = 2147483650, slotOneData = " +
           SlotTable + "1 }, isSlotTwoUnlocked = true, bossIdSlotTwo = 7, " +
           (slotTwo ? "slotTwoData = " + SlotTable + "2 }, " : std::string()) +
           "isTodaySlotUnlocked = false, boostedBossId = 9, todaySlotData = " + SlotTable +
           "3 }, bossesUnlocked = true, bossesUnlockedData = { { bossId = 2147483651, bossRace = 4 } } }";
}

RaceType race()
{
    RaceType race;
    race.raceId = 2147483649u;
    race.name = "Dragon";
    race.outfit.type = 34;
    race.outfit.addons = 3;
    race.outfit.head = 1;
    race.outfit.body = 2;
    race.outfit.legs = 3;
    race.outfit.feet = 4;
    race.category = 5;
    race.hasCategory = true;
    return race;
}

std::string raceTable(const std::string& featureKeys)
{
    return R"({ raceId = 2147483649, name = "Dragon", category = 5, hasCategory = true, boss = false,
        outfit = { type = 34, auxType = 0, head = 1, body = 2, legs = 3, feet = 4)" +
           featureKeys + " } }";
}

class BestiaryTablesTest : public RecordTableTest
{};

TEST_F(BestiaryTablesTest, BestiaryAndCharmRecords)
{
    BestiaryCharmsData charms;
    charms.points = 2147483648u;
    charms.resetAllCharmsCost = TwoTo40;
    charms.availableCharmSlots = 2;
    charms.charms = { { 1, "Wound", "Deals damage.", 600, true, false, 78, 3000000000u, 1, 2 } };
    charms.finishedMonsters = { 78, 65535 };
    BestiaryCharmsData noCharms;
    noCharms.resetAllCharmsCost = 5;

    BestiaryMonsterData noCombat = monster(3);
    noCombat.combat.clear();

    expectRows({
        { "race entry", pushing(BestiaryClass{ 1, "Amphibic", 60, 3 }),
          R"({ race = 1, bestClass = "Amphibic", count = 60, unlockedCount = 3 })" },
        { "overview entry", pushing(BestiaryOverviewMonster{ 78, 4, 2, 30 }),
          "{ id = 78, currentLevel = 4, occurrence = 2, creatureAnimusMasteryBonus = 30 }" },
        { "loot item", pushing(BestiaryLootItem{ 3031, 4, 1, "gold coin", 255 }),
          R"({ itemId = 3031, diffculty = 4, specialEvent = 1, name = "gold coin", amount = 255 })" },
        { "monster at level 0", pushing(monster(0)), monsterTable(0) },
        { "monster at level 1", pushing(monster(1)), monsterTable(1) },
        { "monster at level 2", pushing(monster(2)), monsterTable(2) },
        { "monster at level 3", pushing(monster(3)), monsterTable(3) },
        { "monster without combat values", pushing(noCombat),
          "{ currentLevel = 3, " + MonsterKeys + ", " + CombatKeys + R"(, combat = {}, location = "caves" })" },
        { "charms", pushing(charms),
          R"({ points = 2147483648, resetAllCharmsCost = 1099511627776, availableCharmSlots = 2,
               charms = { { id = 1, name = "Wound", description = "Deals damage.", unlockPrice = 600, unlocked = true,
                            asignedStatus = false, raceId = 78, removeRuneCost = 3000000000,
                            availableCharmSlots = 1, tier = 2 } },
               finishedMonsters = { 78, 65535 } })" },
        { "no charms", pushing(noCharms),
          "{ points = 0, resetAllCharmsCost = 5, availableCharmSlots = 0, charms = {}, finishedMonsters = {} }" },
    });
}

TEST_F(BestiaryTablesTest, BossAndSoulsealRecords)
{
    BosstiarySlots none = slots(false);
    none.slotOneData.reset();
    none.todaySlotData.reset();
    none.bossesUnlockedData.clear();

    SoulsealEntry soulseal;
    soulseal.name = "Dragon";
    soulseal.raceId = 65535;
    soulseal.soulsealPoints = 60;
    soulseal.category = 5;
    soulseal.done = true;
    soulseal.outfit.setId(34);
    soulseal.outfit.setHead(1);

    expectRows({
        { "bosstiary entry", pushing(BosstiaryEntry{ 3000000000u, 2, 2147483648u, 1 }),
          "{ raceId = 3000000000, category = 2, kills = 2147483648, isTrackerActived = 1 }" },
        { "inactive tracker", pushing(BosstiaryEntry{ 1, 0, 0, 0 }),
          "{ raceId = 1, category = 0, kills = 0, isTrackerActived = 0 }" },
        { "slot data", pushing(slotData(6)), SlotTable + "6 }" },
        { "unlocked boss", pushing(UnlockedBoss{ 4294967295u, 255 }), "{ bossId = 4294967295, bossRace = 255 }" },
        { "slots with slot two", pushing(slots(true)), slotsTable(true) },
        { "slots without slot two", pushing(slots(false)), slotsTable(false) },
        { "slots without any data",
          pushing(none),
          "{ playerPoints = 3000000000, totalPointsNextBonus = 100, currentBonus = 25, nextBonus = 30, "
          "isSlotOneUnlocked = true, bossIdSlotOne = 2147483650, isSlotTwoUnlocked = true, bossIdSlotTwo = 7, "
          "isTodaySlotUnlocked = false, boostedBossId = 9, bossesUnlocked = true, bossesUnlockedData = {} }" },
        { "cooldown", pushing(BossCooldownEntry{ 3000000000u, TwoTo40 }),
          "{ bossRaceId = 3000000000, cooldownTime = 1099511627776 }" },
        { "soulseal", pushing(soulseal),
          R"({ name = "Dragon", raceId = 65535, soulsealPoints = 60, category = 5, done = true,
               outfit = { type = 34, auxType = 0, head = 1, body = 0, legs = 0, feet = 0 } })" },
    });
}

// Soulseal lists are made several entries a call: every length around
// those batches gives each entry its own table, in order. A race id whose
// name changed between two lists shows the new name, and outfits follow
// the features in every batch.
TEST_F(BestiaryTablesTest, SoulsealListsOfEveryLength)
{
    const auto list = [](int length, const std::string& prefix) {
        std::vector<SoulsealEntry> entries(static_cast<size_t>(length));
        for (int i = 0; i < length; ++i) {
            SoulsealEntry& entry = entries[static_cast<size_t>(i)];
            entry.name = prefix + std::to_string(i + 1);
            entry.raceId = static_cast<uint16_t>(i + 1);
            entry.soulsealPoints = static_cast<uint16_t>(10 * (i % 5 + 1));
            entry.category = static_cast<uint8_t>(i % 5);
            entry.done = i % 3 == 0;
            entry.outfit.setId(static_cast<uint16_t>(100 + i));
            entry.outfit.setAddons(static_cast<uint8_t>(i % 4));
        }
        return entries;
    };
    const auto table = [](int length, const std::string& prefix, const std::string& featureKeys) {
        std::string rows;
        for (int i = 0; i < length; ++i) {
            rows += std::string(rows.empty() ? "" : ", ") + "{ name = \"" + prefix + std::to_string(i + 1) +
                    "\", raceId = " + std::to_string(i + 1) + ", soulsealPoints = " + std::to_string(10 * (i % 5 + 1)) +
                    ", category = " + std::to_string(i % 5) + ", done = " + (i % 3 == 0 ? "true" : "false") +
                    ", outfit = { type = " + std::to_string(100 + i) + ", auxType = 0, head = 0, body = 0, legs = 0, feet = 0" +
                    (featureKeys.empty() ? "" : ", addons = " + std::to_string(i % 4) + featureKeys) + " } }";
        }
        return "{ " + rows + " }";
    };

    std::vector<RecordRow> rows;
    for (int length = 0; length <= 25; ++length)
        rows.push_back({ std::to_string(length) + " entries", pushing(list(length, "Race ")), table(length, "Race ", "") });
    rows.push_back({ "renamed races", pushing(list(19, "Case ")), table(19, "Case ", "") });
    expectRows(rows);

    g_game.enableFeature(Kvc::GamePlayerAddons);
    g_game.enableFeature(Kvc::GameWingsAurasEffectsShader);
    expectRows({ { "entries with every outfit key", pushing(list(21, "Race ")),
                   table(21, "Race ", R"(, wings = 0, effects = 0, auras = 0, shaders = "")") } });
}

TEST_F(BestiaryTablesTest, RaceOutfitKeysFollowTheFeatures)
{
    RaceType item;
    item.raceId = 12;
    item.name = "Mimic";
    item.outfit.type = 0;
    item.outfit.auxType = 3031;
    item.boss = true;
    const std::string wingKeys = R"(, wings = 0, effects = 0, auras = 0, shaders = "")";

    expectRows({ { "race, features off", pushing(race()), raceTable("") },
                 { "race seen by its item", pushing(item),
                   R"({ raceId = 12, name = "Mimic", category = 0, hasCategory = false, boss = true,
                        outfit = { type = 0, auxType = 3031, head = 0, body = 0, legs = 0, feet = 0 } })" } });

    g_game.enableFeature(Kvc::GamePlayerAddons);
    expectRows({ { "race, addons on", pushing(race()), raceTable(", addons = 3") } });

    g_game.disableFeature(Kvc::GamePlayerAddons);
    g_game.enableFeature(Kvc::GameWingsAurasEffectsShader);
    expectRows({ { "race, wings on", pushing(race()), raceTable(wingKeys) } });

    g_game.enableFeature(Kvc::GamePlayerAddons);
    expectRows({ { "race, both on", pushing(race()), raceTable(", addons = 3" + wingKeys) },
                 { "races", pushing(std::vector<RaceType>{ race() }), "{ " + raceTable(", addons = 3" + wingKeys) + " }" } });
}

TEST_F(BestiaryTablesTest, UnknownRaceNameGivesAnEmptyList)
{
    expectRows({ { "races by an unknown name", pushing(g_things.getRacesByName("no such race")), "{}" } });
}

TEST_F(BestiaryTablesTest, ScriptsAskingForAnUnknownRaceNameGetAnEmptyList)
{
    script::registerThingStoresApi();
    run("return g_things.getRacesByName('no such race')");
    EXPECT_TRUE(luaDeepEqual(g_lua.getCurrentState(), -1, "{}"));
}

TEST_F(BestiaryTablesTest, MonsterDataAtItsLimits)
{
    BestiaryMonsterData data = monster(255);
    data.className = std::string("Ba\0ts", 5);
    data.location = std::string("\0", 1);
    data.mitigation = std::nan("");
    for (int element = 0; element < 256; ++element)
        data.combat[static_cast<uint8_t>(element)] = static_cast<uint16_t>(65535 - element);
    data.loot.assign(10000, BestiaryLootItem{ 65535, 255, 255, std::string("a\0b", 3), 255 });

    lua_State* L = g_lua.getCurrentState();
    const int top = lua_gettop(L);
    push_luavalue(data);
    ASSERT_EQ(lua_gettop(L), top + 1);
    lua_setglobal(L, "monster");
    EXPECT_EQ(runString(R"(
        local m, problems = monster, {}
        if m.class ~= "Ba\0ts" or m.location ~= "\0" then problems[#problems + 1] = "texts" end
        if type(m.mitigation) ~= "number" or m.mitigation == m.mitigation then problems[#problems + 1] = "mitigation" end
        if m.currentLevel ~= 255 or m.charmValue ~= 15 then problems[#problems + 1] = "level" end
        local count = 0
        for k, v in pairs(m.combat) do
            count = count + 1
            if v ~= 65535 - (k - 1) then problems[#problems + 1] = "combat " .. k end
        end
        if count ~= 256 or m.combat[256] ~= 65280 or m.combat[0] ~= nil then problems[#problems + 1] = "combat" end
        if #m.loot ~= 10000 or m.loot[10000].name ~= "a\0b" then problems[#problems + 1] = "loot" end
        return table.concat(problems, ", ")
    )"),
              "");
    EXPECT_EQ(lua_gettop(L), top);
}

} // namespace
