#pragma once

#include <cstdint>
#include <string>

// What few items carry, kept out of line so that the thousands of plain
// items of a map stay small: a clock, charges, a tier and a tooltip.
struct ItemExtras
{
    uint32_t durationSeconds{ 0 };
    int64_t durationEnd{ 0 };
    bool durationRunning{ false };
    uint32_t charges{ 0 };
    uint8_t tier{ 0 };
    std::string tooltip;
};
