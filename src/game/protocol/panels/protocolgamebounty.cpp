#include "game/protocol/core/protocolgame.h"

#include "game/records/taskboardrules.h"
#include "game/things/types/thingtypemanager.h"
#include "net/inputmessage.h"
#include "script/luaglobalfield.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

// The bounty board: its tasks, talismans and preferred races. Everything is
// read before the first hook, so a short message raises neither.

namespace {

using Numbers = std::map<std::string, uint32_t>;

constexpr uint8_t TalismanCount = 4;
constexpr uint8_t HighestRarity = 2;

enum BountyState : uint8_t
{
    BountyActive = 1,
    BountyClaimable = 2,
    BountyCompleted = 3,
};

Numbers bountyTask(const InputMessagePtr& message)
{
    Numbers task;
    task["taskIndex"] = message->getU8();
    task["raceId"] = message->getU16();
    task["totalKills"] = message->getU16();
    task["rewardXp"] = message->getU32();
    task["rewardPoints"] = message->getU8();
    task["currentKills"] = message->getU16();
    const uint8_t state = message->getU8();
    task["rarity"] = std::min<uint8_t>(message->getU8(), HighestRarity);
    task["rewardReroll"] = 1;
    task["isActive"] = state == BountyActive || state == BountyClaimable ? 1 : 0;
    task["isCompleted"] = state == BountyCompleted ? 1 : 0;
    return task;
}

Numbers talisman(const InputMessagePtr& message, uint8_t upgrade)
{
    const uint8_t level = message->getU8();
    message->getU8();
    const uint8_t active = message->getU8();
    const uint16_t cost = message->getU16();
    return { { "currentValue", taskboard::talismanValue(upgrade, level) },
             { "nextValue", taskboard::talismanNextValue(upgrade, level, cost) },
             { "upgradeCost", cost },
             { "isActiveUpgrade", active } };
}

// The ids the preferred and unwanted slots may pick: every race but the bosses.
std::vector<uint16_t> preferableRaces()
{
    std::vector<uint16_t> ids;
    for (const RaceType& race : g_things.getRaces()) {
        if (!race.boss && race.raceId >= 1 && race.raceId <= 0xFFFF)
            ids.push_back(static_cast<uint16_t>(race.raceId));
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

} // namespace

void ProtocolGame::parseBountyTaskData(const InputMessagePtr& message)
{
    const uint8_t taskCount = message->getU8();
    std::vector<Numbers> tasks;
    for (uint8_t i = 0; i < taskCount; ++i)
        tasks.push_back(bountyTask(message));
    Numbers summary;
    summary["rerollPoints"] = message->getU8();
    summary["claimDaily"] = message->getU8() == 0 ? 1 : 0;
    summary["difficulty"] = taskboard::difficulty(message->getU8());
    std::vector<Numbers> talismans;
    for (uint8_t i = 0; i < TalismanCount; ++i)
        talismans.push_back(talisman(message, i));
    const uint8_t slotCount = message->getU8();
    std::vector<Numbers> slots;
    for (uint8_t i = 0; i < slotCount; ++i) {
        const bool locked = message->getU8() == 0;
        const uint16_t preferred = message->getU16();
        const uint16_t unwanted = message->getU16();
        slots.push_back({ { "slot", i + 1u }, { "locked", locked ? 1 : 0 }, { "preferred", preferred }, { "unwanted", unwanted },
                          { "price", 0 } });
    }
    g_lua.callGlobalField("g_game", "onBountyTaskData", summary, tasks, talismans);
    g_lua.callGlobalField("g_game", "onBountyPreferredData", slots, 0, preferableRaces());
}
