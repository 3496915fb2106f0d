#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

// What the server's bestiary and charm pages carry, as the protocol reads
// them and the scripts receive them. Fields a message does not carry stay
// zero, false or empty.
struct BestiaryClass
{
    uint8_t race{ 0 };
    std::string bestClass;
    uint16_t count{ 0 };
    uint16_t unlockedCount{ 0 };
};

struct BestiaryOverviewMonster
{
    uint16_t id{ 0 };
    uint8_t currentLevel{ 0 };
    uint8_t occurrence{ 0 };
    uint16_t creatureAnimusMasteryBonus{ 0 };
};

struct BestiaryLootItem
{
    uint16_t itemId{ 0 };
    uint8_t diffculty{ 0 };
    uint8_t specialEvent{ 0 };
    std::string name;
    uint8_t amount{ 0 };
};

struct BestiaryMonsterData
{
    uint16_t id{ 0 };
    std::string className;
    uint8_t currentLevel{ 0 };
    uint16_t AnimusMasteryBonus{ 0 };
    uint16_t AnimusMasteryPoints{ 0 };
    uint32_t killCounter{ 0 };
    uint16_t thirdDifficulty{ 0 };
    uint16_t secondUnlock{ 0 };
    uint16_t lastProgressKillCount{ 0 };
    uint8_t difficulty{ 0 };
    uint8_t ocorrence{ 0 };
    std::vector<BestiaryLootItem> loot;
    uint16_t charmValue{ 0 };
    uint8_t attackMode{ 0 };
    uint32_t maxHealth{ 0 };
    uint32_t experience{ 0 };
    uint16_t speed{ 0 };
    uint16_t armor{ 0 };
    double mitigation{ 0 };
    // Element byte to its value.
    std::map<uint8_t, uint16_t> combat;
    std::string location;
};

struct CharmData
{
    uint8_t id{ 0 };
    std::string name;
    std::string description;
    uint16_t unlockPrice{ 0 };
    bool unlocked{ false };
    bool asignedStatus{ false };
    uint16_t raceId{ 0 };
    uint32_t removeRuneCost{ 0 };
    uint8_t availableCharmSlots{ 0 };
    uint8_t tier{ 0 };
};

struct BestiaryCharmsData
{
    uint64_t resetAllCharmsCost{ 0 };
    uint8_t availableCharmSlots{ 0 };
    uint32_t points{ 0 };
    std::vector<CharmData> charms;
    std::vector<uint16_t> finishedMonsters;
};

// Six values in wire order; their meaning is the scripts' business.
using BestiaryTrackerEntry = std::tuple<uint16_t, uint32_t, uint16_t, uint16_t, uint16_t, uint8_t>;
