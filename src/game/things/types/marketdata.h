#pragma once

#include <cstdint>
#include <string>

struct MarketData
{
    bool operator==(const MarketData&) const = default;

    std::string name;
    // An ITEM_CATEGORY number.
    uint8_t category{ 0 };
    uint16_t requiredLevel{ 0 };
    // Bit (p - 1) set for profession number p.
    uint16_t restrictVocation{ 0 };
    uint16_t showAs{ 0 };
    uint16_t tradeAs{ 0 };
};
