#pragma once

#include <cstdint>
#include <string>
#include <tuple>

// What the party analyzer, boss cooldown and quest tracker windows get.
// 64-bit values reach the scripts as numbers, exact below 2^53.

struct PartyMemberData
{
    uint32_t memberID{ 0 };
    uint8_t highlight{ 0 };
    uint64_t loot{ 0 };
    uint64_t supply{ 0 };
    uint64_t damage{ 0 };
    uint64_t healing{ 0 };
};

struct PartyMemberName
{
    uint32_t memberID{ 0 };
    std::string memberName;
};

struct BossCooldownEntry
{
    uint32_t bossRaceId{ 0 };
    uint64_t cooldownTime{ 0 };
};

// Quest id, mission id, quest name, mission name, mission description.
using TrackedMission = std::tuple<uint16_t, uint16_t, std::string, std::string, std::string>;
