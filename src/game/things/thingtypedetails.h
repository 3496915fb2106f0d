#pragma once

#include "game/things/marketdata.h"
#include "game/things/npcdata.h"

#include <cstdint>
#include <string>
#include <vector>

// What only some thing types carry: market and shop data, catalogue names,
// a custom image. Made on the first write, so the many types without any
// stay small.
struct ThingTypeDetails
{
    MarketData marketData;
    std::vector<NPCData> npcSaleData;
    std::vector<uint32_t> restrictVocation;
    std::string name;
    std::string description;
    std::string customImage;
};
