#include "game/records/taskboardrules.h"

namespace taskboard {

namespace {

constexpr uint32_t SecondsPerDay = 86400;
// 256 days less one second: anything longer shows as 255.
constexpr uint32_t LongestPeriod = 22118399;
constexpr uint8_t DamageUpgrade = 3;
constexpr uint32_t BonusCapLevel = 166;
constexpr uint32_t DamageCapLevel = 180;

} // namespace

uint8_t difficulty(uint8_t raw)
{
    const uint8_t level = static_cast<uint8_t>(raw + 1);
    if (level == 0)
        return 1;
    return level > 4 ? 4 : level;
}

uint32_t remainingDays(uint32_t end, uint32_t now)
{
    if (end == 0 || end <= now)
        return 0;
    const uint32_t left = end + (SecondsPerDay - 1) - now;
    return left > LongestPeriod ? 255 : left / SecondsPerDay;
}

uint16_t talismanValue(uint8_t upgrade, uint32_t level)
{
    if (level == 0)
        return 0;
    if (upgrade == DamageUpgrade) {
        if (level <= 20)
            return static_cast<uint16_t>(100 * level);
        return level >= DamageCapLevel ? 10000 : static_cast<uint16_t>(50 * level + 1000);
    }
    if (level <= 26)
        return static_cast<uint16_t>(50 * level + 200);
    return level >= BonusCapLevel ? 5000 : static_cast<uint16_t>(25 * level + 850);
}

uint16_t talismanNextValue(uint8_t upgrade, uint8_t level, uint16_t cost)
{
    const uint32_t cap = upgrade == DamageUpgrade ? DamageCapLevel : BonusCapLevel;
    if (cost == 0 || level >= cap)
        return 0;
    return talismanValue(upgrade, level + 1u);
}

}
