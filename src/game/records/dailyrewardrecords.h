#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

// The daily reward window's plan and history, as the server sends them.

struct DailyRewardItem
{
    uint16_t itemId{ 0 };
    std::string name;
    uint32_t weight{ 0 };
};

// A bundle of an unknown type carries no id or count: both stay 0.
struct DailyRewardBundleItem
{
    uint8_t bundleType{ 0 };
    uint16_t itemId{ 0 };
    std::string name;
    uint8_t count{ 0 };
};

struct DailyRewardDay
{
    uint8_t redeemMode{ 0 };
    uint8_t itemsToSelect{ 0 };
    std::vector<DailyRewardItem> selectableItems;
    std::vector<DailyRewardBundleItem> bundleItems;
};

struct DailyRewardBonus
{
    std::string name;
    uint8_t id{ 0 };
};

struct DailyRewardData
{
    uint8_t days{ 0 };
    std::vector<DailyRewardDay> freeRewards;
    std::vector<DailyRewardDay> premiumRewards;
    std::vector<DailyRewardBonus> bonuses;
    uint8_t maxUnlockableDragons{ 0 };
};

// First value, flag, text, last value.
using RewardHistoryEntry = std::tuple<uint32_t, bool, std::string, uint16_t>;
