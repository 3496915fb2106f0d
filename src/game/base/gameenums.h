#pragma once

#include "net/gamefeature.h"

#include <cstdint>

// The game's small enumerations; scripts see them as plain numbers.
namespace Kvc {

enum FightModes : uint8_t
{
    FightOffensive = 1,
    FightBalanced = 2,
    FightDefensive = 3
};

enum ChaseModes : uint8_t
{
    DontChase = 0,
    ChaseOpponent = 1
};

enum PVPModes : uint8_t
{
    PVPWhiteDove = 0,
    PVPWhiteHand = 1,
    PVPYellowHand = 2,
    PVPRedFist = 3
};

// The id the login message carries: the game's own clients, then this one.
enum OperatingSystem_t : uint16_t
{
    Linux = 1,
    Windows = 2,
    Flash = 3,
    KVEngineLinux = 10,
    KVEngineWindows = 11,
    KVEngineMac = 12
};

enum class VipState : uint8_t
{
    Offline = 0,
    Online = 1,
    Pending = 2
};

enum class DeathType : uint8_t
{
    Regular = 0,
    Blessed = 1
};

enum GroupsEditInfoType_t : uint8_t
{
    VipGroupAdd = 1,
    VipGroupEdit = 2,
    VipGroupRemove = 3
};

enum InspectObjectTypes : uint8_t
{
    INSPECT_NORMALOBJECT = 0,
    INSPECT_NPCTRADE = 1,
    INSPECT_PLAYERTRADE = 2,
    INSPECT_CYCLOPEDIA = 3,
    INSPECT_PROFICIENCY = 4
};

enum CyclopediaCharacterInfoType_t : uint8_t
{
    BaseInformation = 0,
    GeneralStats = 1,
    CombatStats = 2,
    RecentDeaths = 3,
    RecentPVPKills = 4,
    Achievements = 5,
    ItemSummary = 6,
    OutfitsAndMounts = 7,
    StoreSummary = 8,
    Ispection = 9,
    Badges = 10,
    Titles = 11,
    Wheel = 12,
    Offencestats = 13,
    Defencestats = 14,
    Miscstats = 15
};

// Passed to the protocol unchanged; it picks the message layout by value,
// so the forge actions have no named values.
enum ForgeAction_t : uint8_t
{
};
using CyclopediaHouseAuctionType_t = uint8_t;

} // namespace Kvc
