#include "game/protocol/core/protocolgame.h"

#include "game/luavalues/dailyrewardluavalues.h"
#include "net/inputmessage.h"
#include "script/luaglobalfield.h"

namespace {

enum RedeemMode : uint8_t
{
    RedeemSelect = 1,
    RedeemBundle = 2,
};

enum BundleType : uint8_t
{
    BundleItem = 1,
    BundlePreyWildcards = 2,
    BundleXpBoost = 3,
};

DailyRewardBundleItem getBundle(const InputMessagePtr& message)
{
    DailyRewardBundleItem bundle;
    bundle.bundleType = message->getU8();
    switch (bundle.bundleType) {
        case BundleItem:
            bundle.itemId = message->getU16();
            bundle.name = message->getString();
            bundle.count = message->getU8();
            break;
        case BundlePreyWildcards:
            bundle.name = "Prey Wildcards";
            bundle.count = message->getU8();
            break;
        case BundleXpBoost:
            bundle.itemId = message->getU16();
            bundle.name = "XP Boost";
            break;
        default:
            break;
    }
    return bundle;
}

} // namespace

DailyRewardDay ProtocolGame::getDailyRewardDay(const InputMessagePtr& message)
{
    DailyRewardDay day;
    day.redeemMode = message->getU8();
    if (day.redeemMode == RedeemSelect) {
        day.itemsToSelect = message->getU8();
        const uint8_t count = message->getU8();
        for (uint8_t i = 0; i < count; ++i) {
            DailyRewardItem& item = day.selectableItems.emplace_back();
            item.itemId = message->getU16();
            item.name = message->getString();
            item.weight = message->getU32();
        }
    } else if (day.redeemMode == RedeemBundle) {
        const uint8_t count = message->getU8();
        for (uint8_t i = 0; i < count; ++i)
            day.bundleItems.push_back(getBundle(message));
    }
    return day;
}

void ProtocolGame::parseDailyReward(const InputMessagePtr& message)
{
    DailyRewardData data;
    data.days = message->getU8();
    // Free and premium days alternate on the wire.
    for (uint8_t i = 0; i < data.days; ++i) {
        data.freeRewards.push_back(getDailyRewardDay(message));
        data.premiumRewards.push_back(getDailyRewardDay(message));
    }
    const uint8_t bonusCount = message->getU8();
    for (uint8_t i = 0; i < bonusCount; ++i) {
        DailyRewardBonus& bonus = data.bonuses.emplace_back();
        bonus.name = message->getString();
        bonus.id = message->getU8();
    }
    data.maxUnlockableDragons = message->getU8();
    g_lua.callGlobalField("g_game", "onDailyReward", data);
}

void ProtocolGame::parseOpenRewardWall(const InputMessagePtr& message)
{
    const uint8_t first = message->getU8();
    const uint32_t second = message->getU32();
    const uint8_t third = message->getU8();
    const uint8_t flag = message->getU8();
    std::string text;
    uint16_t middleValue = 0;
    uint32_t middleTime = 0;
    uint8_t middleByte = 0;
    if (flag != 0) {
        text = message->getString();
        if (message->getU8() != 0)
            middleValue = message->getU16();
    } else {
        middleByte = message->getU8();
        middleTime = message->getU32();
        middleValue = message->getU16();
    }
    const uint16_t last = message->getU16();
    g_lua.callGlobalField("g_game", "onOpenRewardWall", first, second, third, flag, text, middleValue, middleTime, last,
                          middleByte);
}

void ProtocolGame::parseDailyRewardCollectionState(const InputMessagePtr& message)
{
    g_lua.callGlobalField("g_game", "onDailyRewardCollectionState", message->getU8());
}

void ProtocolGame::parseRewardHistory(const InputMessagePtr& message)
{
    const uint8_t count = message->getU8();
    std::vector<RewardHistoryEntry> entries;
    for (uint8_t i = 0; i < count; ++i) {
        const uint32_t value = message->getU32();
        const bool flag = message->getU8() != 0;
        std::string text = message->getString();
        const uint16_t last = message->getU16();
        entries.emplace_back(value, flag, std::move(text), last);
    }
    g_lua.callGlobalField("g_game", "onRewardHistory", entries);
}
