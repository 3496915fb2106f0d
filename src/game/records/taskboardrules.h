#pragma once

#include <cstdint>

// The task board's derived values, shared by its weekly and bounty boards.
namespace taskboard {

// A raw difficulty byte as the window's level, always 1 to 4.
uint8_t difficulty(uint8_t raw);

// Whole days, rounded up, until the weekly period ends; 0 once it has
// ended and 255 for far-off ends. Calendar seconds wrap as the server's do.
uint32_t remainingDays(uint32_t end, uint32_t now);

// The talisman value of upgrade 0 to 3 at the level, and the next level's
// value (0 without a cost or at the cap).
uint16_t talismanValue(uint8_t upgrade, uint32_t level);
uint16_t talismanNextValue(uint8_t upgrade, uint8_t level, uint16_t cost);

}
