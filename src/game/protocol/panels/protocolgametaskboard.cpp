#include "game/protocol/core/protocolgame.h"

#include "app/core/clock.h"
#include "game/creatures/localplayer.h"
#include "game/records/taskboardrules.h"
#include "net/inputmessage.h"
#include "script/luaglobalfield.h"
#include "app/stdext/exception.h"
#include "app/stdext/format.h"

#include <map>
#include <string>
#include <vector>

// The task board's weekly tasks and hunting shop, and the choice of board.
// The scripts get dictionaries: numbers for the weekly board, decimal texts
// for the shop.

namespace {

using Numbers = std::map<std::string, uint32_t>;
using Texts = std::map<std::string, std::string>;

enum TaskBoardSubtype : uint8_t
{
    TaskBoardBounty = 0,
    TaskBoardWeekly = 1,
    TaskBoardShop = 2,
};

enum ShopOfferType : uint8_t
{
    ShopOutfit = 1,
    ShopOutfitAddons = 2,
    ShopItemWithExtra = 3,
    ShopSlot = 4,
};

constexpr uint8_t ShopBought = 4;

Numbers killTask(uint16_t raceId, uint32_t current, uint32_t total)
{
    const bool completed = total >= 1 && current >= total;
    return { { "raceId", raceId }, { "current", current }, { "total", total }, { "state", completed ? 1u : 0u } };
}

Numbers deliveryTask(const InputMessagePtr& message)
{
    const uint8_t slotIndex = message->getU8();
    const uint16_t itemId = message->getU16();
    message->getU8();
    message->getU8();
    const uint32_t total = message->getU32();
    const uint32_t current = message->getU32();
    const uint8_t claimed = message->getU8();
    const bool completed = claimed != 0 || (total >= 1 && current >= total);
    return { { "slotIndex", slotIndex }, { "itemId", itemId },           { "current", current },
             { "total", total },         { "claimed", claimed },         { "state", completed ? 1u : 0u } };
}

std::string text(uint32_t value) { return std::to_string(value); }
std::string flag(bool value) { return value ? "1" : "0"; }

Texts shopOffer(const InputMessagePtr& message, uint8_t id)
{
    const uint8_t type = message->getU8();
    std::string title;
    std::string description;
    uint32_t price = 0;
    bool bought = false;
    uint32_t lookType = 0;
    uint8_t lookAddons = 0;
    uint32_t itemId = 0;
    uint16_t currentPurchases = 0;
    uint32_t nextCost = 0;
    if (type == ShopSlot) {
        const uint16_t purchases = message->getU16();
        const uint32_t cost = message->getU32();
        const uint8_t status = message->getU8();
        price = nextCost = cost;
        currentPurchases = purchases == 0 ? 0 : static_cast<uint16_t>(purchases - 1);
        bought = status == ShopBought || cost == 0;
    } else {
        title = message->getString();
        description = message->getString();
        if (type == ShopOutfit || type == ShopOutfitAddons) {
            lookType = message->getU32();
            if (type == ShopOutfitAddons)
                lookAddons = message->getU8();
        } else {
            itemId = message->getU32();
            if (type == ShopItemWithExtra)
                message->getU32();
        }
        price = message->getU32();
        bought = message->getU8() == ShopBought;
    }
    return { { "id", text(id) },
             { "offerType", text(type) },
             { "title", std::move(title) },
             { "description", std::move(description) },
             { "price", text(price) },
             { "bought", flag(bought) },
             { "lookType", text(lookType) },
             { "lookAddons", text(lookAddons) },
             { "itemId", text(itemId) },
             { "maxPurchases", "0" },
             { "currentPurchases", text(currentPurchases) },
             { "nextCost", text(nextCost) } };
}

} // namespace

void ProtocolGame::parseTaskBoardData(const InputMessagePtr& message)
{
    const uint8_t subtype = message->getU8();
    switch (subtype) {
        case TaskBoardBounty: parseBountyTaskData(message); break;
        case TaskBoardWeekly: parseWeeklyTaskData(message); break;
        case TaskBoardShop: parseTaskHuntingShopData(message); break;
        default: throw stdext::exception(stdext::format("[ProtocolGame::parseTaskBoardData] Unknown subtype {}", static_cast<int>(subtype)));
    }
}

void ProtocolGame::parseWeeklyTaskData(const InputMessagePtr& message)
{
    const uint16_t genericTotal = message->getU16();
    const uint16_t genericCurrent = message->getU16();
    std::vector<Numbers> kills;
    // The generic kill progress rides first in the kill list, as race 0.
    if (genericTotal != 0 || genericCurrent != 0)
        kills.push_back(killTask(0, genericCurrent, genericTotal));
    const uint8_t killCount = message->getU8();
    for (uint8_t i = 0; i < killCount; ++i) {
        const uint16_t raceId = message->getU16();
        const uint16_t total = message->getU16();
        const uint16_t current = message->getU16();
        kills.push_back(killTask(raceId, current, total));
    }
    const uint8_t deliveryCount = message->getU8();
    std::vector<Numbers> deliveries;
    for (uint8_t i = 0; i < deliveryCount; ++i)
        deliveries.push_back(deliveryTask(message));

    const uint8_t rawDifficulty = message->getU8();
    Numbers summary;
    summary["maxExperience"] = message->getU32();
    summary["maxDeliveryExperience"] = message->getU32();
    summary["completedKillTasks"] = message->getU8();
    summary["completedDeliveryTasks"] = message->getU8();
    const uint8_t finished = message->getU8();
    summary["weeklyProgressFinished"] = finished;
    summary["unlockedDifficulty"] = taskboard::difficulty(message->getU8());
    const uint32_t end = message->getU32();
    const bool extraSlot = message->getU8() != 0;
    summary["pointsEarned"] = message->getU32();
    summary["soulsealsEarned"] = message->getU32();

    // An empty board has no difficulty yet, whatever the byte says.
    const bool empty = genericTotal == 0 && genericCurrent == 0 && killCount == 0 && deliveryCount == 0 && finished == 0;
    summary["difficulty"] = empty ? 0 : taskboard::difficulty(rawDifficulty);
    summary["currentPlayerLevel"] = m_localPlayer ? m_localPlayer->getLevel() : 0;
    summary["remainingDays"] = taskboard::remainingDays(end, static_cast<uint32_t>(m_calendarSource()));
    summary["totalTaskSlots"] = extraSlot ? 9 : 6;
    summary["extraSlot"] = extraSlot ? 1 : 0;
    g_lua.callGlobalField("g_game", "onWeeklyTaskData", summary, kills, deliveries);
}

void ProtocolGame::parseTaskHuntingShopData(const InputMessagePtr& message)
{
    const uint8_t count = message->getU8();
    std::vector<Texts> offers;
    for (uint8_t i = 0; i < count; ++i)
        offers.push_back(shopOffer(message, i));
    g_lua.callGlobalField("g_game", "onTaskHuntingShopData", offers);
}
