#pragma once

#include <cstdint>

// The character sheet's enumerations; scripts see them as plain numbers.
namespace Kvc {

enum class Skill : uint8_t
{
    Fist = 0,
    Club = 1,
    Sword = 2,
    Axe = 3,
    Distance = 4,
    Shielding = 5,
    Fishing = 6,
    CriticalChance = 7,
    CriticalDamage = 8,
    LifeLeechChance = 9,
    LifeLeechAmount = 10,
    ManaLeechChance = 11,
    ManaLeechAmount = 12,
    Fatal = 13,
    Dodge = 14,
    Momentum = 15,
    Transcendence = 16,
    LastSkill = Transcendence
};

enum InventorySlot : uint8_t
{
    InventorySlotOther = 0,
    InventorySlotHead = 1,
    InventorySlotNeck = 2,
    InventorySlotBack = 3,
    InventorySlotBody = 4,
    InventorySlotRight = 5,
    InventorySlotLeft = 6,
    InventorySlotLeg = 7,
    InventorySlotFeet = 8,
    InventorySlotFinger = 9,
    InventorySlotAmmo = 10,
    InventorySlotPurse = 11,
    // The inventory holds slots 0 to 15, beyond the named ones.
    LastInventorySlot = 15
};

enum ResourceTypes_t : uint8_t
{
    BANK_BALANCE = 0,
    GOLD_EQUIPPED = 1,
    NPC_TRADE = 2,
    PREY_WILDCARDS = 10,
    DAILYREWARD_STREAK = 20,
    DAILYREWARD_JOKERS = 21,
    CHARM = 30,
    MINOR_CHARM = 31,
    MAX_CHARM = 32,
    MAX_MINOR_CHARM = 33,
    TASK_HUNTING = 50,
    NPC_STORAGE_TRADE = 60,
    FORGE_DUST = 70,
    FORGE_SLIVER = 71,
    FORGE_CORES = 72,
    WHEEL_POINTS = 80,
    LESSER_GEMS = 81,
    REGULAR_GEMS = 82,
    GREATER_GEMS = 83,
    LESSER_FRAGMENT = 84,
    GREATER_FRAGMENT = 85,
    BOUNTY_POINTS = 86,
    SOULSEALS = 87,
    COIN_NORMAL = 90,
    COIN_TRANSFERRABLE = 91,
    COIN_AUCTION = 92,
    COIN_TOURNAMENT = 93
};

// The kinds of experience rate the server reports.
enum ExperienceRate : uint8_t
{
    ExperienceRateBase = 0,
    ExperienceRateVoucher = 1,
    ExperienceRateLowLevel = 2,
    ExperienceRateXpBoost = 3,
    ExperienceRateStaminaMultiplier = 4
};

// Condition bits of the player's states; the engine itself tests only Paralyze.
enum PlayerStates : uint64_t
{
    PlayerStatePoison = 1,
    PlayerStateBurn = uint64_t{ 1 } << 1,
    PlayerStateEnergy = uint64_t{ 1 } << 2,
    PlayerStateDrunk = uint64_t{ 1 } << 3,
    PlayerStateManaShield = uint64_t{ 1 } << 4,
    PlayerStateParalyze = uint64_t{ 1 } << 5,
    PlayerStateHaste = uint64_t{ 1 } << 6,
    PlayerStateSwords = uint64_t{ 1 } << 7,
    PlayerStateDrowning = uint64_t{ 1 } << 8,
    PlayerStateFreezing = uint64_t{ 1 } << 9,
    PlayerStateDazzled = uint64_t{ 1 } << 10,
    PlayerStateCursed = uint64_t{ 1 } << 11,
    PlayerStatePartyBuff = uint64_t{ 1 } << 12,
    PlayerStateRedSwords = uint64_t{ 1 } << 13,
    PlayerStatePigeon = uint64_t{ 1 } << 14,
    PlayerStateBleeding = uint64_t{ 1 } << 15,
    PlayerStateLesserHex = uint64_t{ 1 } << 16,
    PlayerStateIntenseHex = uint64_t{ 1 } << 17,
    PlayerStateGreaterHex = uint64_t{ 1 } << 18,
    PlayerStateRooted = uint64_t{ 1 } << 19,
    PlayerStateFeared = uint64_t{ 1 } << 20,
    PlayerStateTaint1 = uint64_t{ 1 } << 21,
    PlayerStateTaint2 = uint64_t{ 1 } << 22,
    PlayerStateTaint3 = uint64_t{ 1 } << 23,
    PlayerStateTaint4 = uint64_t{ 1 } << 24,
    PlayerStateTaint5 = uint64_t{ 1 } << 25,
    PlayerStateNewManaShield = uint64_t{ 1 } << 26,
    PlayerStateAgony = uint64_t{ 1 } << 27,
    PlayerStatePowerless = uint64_t{ 1 } << 28,
    PlayerStateMentored = uint64_t{ 1 } << 29
};

} // namespace Kvc
