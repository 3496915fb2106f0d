#pragma once

#include "game/things/animator.h"
#include "game/things/marketdata.h"
#include "game/things/npcdata.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What only some thing types carry: animators, market and shop data,
// catalogue names and values, a custom image. Made on the first write, so
// the many types without any stay small.
struct ThingTypeDetails
{
    std::unique_ptr<Animator> animator;
    std::unique_ptr<Animator> idleAnimator;
    MarketData marketData;
    std::vector<NPCData> npcSaleData;
    std::vector<uint32_t> restrictVocation;
    std::string name;
    std::string description;
    std::string customImage;
    uint32_t cyclopediaType{ 0 };
    uint32_t proficiencyId{ 0 };
    uint32_t weaponType{ 0 };
    uint32_t minimumLevel{ 0 };
    uint32_t imbueSlots{ 0 };
    uint32_t skillWheelGemQualityId{ 0 };
    uint32_t skillWheelGemVocationId{ 0 };
    uint16_t classification{ 0 };
    uint8_t lensHelp{ 0 };
};
