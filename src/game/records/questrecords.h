#pragma once

#include "game/base/outfit.h"

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

// What the server's quest, bosstiary, soulseal and blessing windows carry,
// as the protocol reads them and the scripts receive them.

// {id, name, completed}.
using QuestEntry = std::tuple<uint16_t, std::string, bool>;
// {name, description, mission id}; the id is 0 where the server sends none.
using QuestMission = std::tuple<std::string, std::string, uint16_t>;
// Two values whose meaning is the scripts' business.
using ProficiencyPerk = std::tuple<uint8_t, uint8_t>;

struct BosstiaryEntry
{
    uint32_t raceId{ 0 };
    uint8_t category{ 0 };
    uint32_t kills{ 0 };
    uint8_t isTrackerActived{ 0 };
};

struct BossSlotData
{
    uint8_t bossRace{ 0 };
    uint32_t killCount{ 0 };
    uint16_t lootBonus{ 0 };
    uint8_t killBonus{ 0 };
    uint8_t bossRaceRepeat{ 0 };
    uint32_t removePrice{ 0 };
    uint8_t inactive{ 0 };
};

struct UnlockedBoss
{
    uint32_t bossId{ 0 };
    uint8_t bossRace{ 0 };
};

// A slot's data is there only when the slot is unlocked with a boss in it.
struct BosstiarySlots
{
    uint32_t playerPoints{ 0 };
    uint32_t totalPointsNextBonus{ 0 };
    uint16_t currentBonus{ 0 };
    uint16_t nextBonus{ 0 };
    bool isSlotOneUnlocked{ false };
    uint32_t bossIdSlotOne{ 0 };
    std::optional<BossSlotData> slotOneData;
    bool isSlotTwoUnlocked{ false };
    uint32_t bossIdSlotTwo{ 0 };
    std::optional<BossSlotData> slotTwoData;
    bool isTodaySlotUnlocked{ false };
    uint32_t boostedBossId{ 0 };
    std::optional<BossSlotData> todaySlotData;
    bool bossesUnlocked{ false };
    std::vector<UnlockedBoss> bossesUnlockedData;
};

struct SoulsealEntry
{
    std::string name;
    uint16_t raceId{ 0 };
    uint16_t soulsealPoints{ 0 };
    uint8_t category{ 0 };
    bool done{ false };
    Outfit outfit;
};

struct BlessEntry
{
    uint16_t blessBitwise{ 0 };
    uint8_t playerBlessCount{ 0 };
    uint8_t store{ 0 };
};

struct BlessLogEntry
{
    uint32_t timestamp{ 0 };
    uint8_t colorMessage{ 0 };
    std::string historyMessage;
};

struct BlessDialogData
{
    uint8_t totalBless{ 0 };
    std::vector<BlessEntry> blesses;
    uint8_t premium{ 0 };
    uint8_t promotion{ 0 };
    uint8_t pvpMinXpLoss{ 0 };
    uint8_t pvpMaxXpLoss{ 0 };
    uint8_t pveExpLoss{ 0 };
    uint8_t equipPvpLoss{ 0 };
    uint8_t equipPveLoss{ 0 };
    uint8_t skull{ 0 };
    uint8_t aol{ 0 };
    std::vector<BlessLogEntry> logs;
};
