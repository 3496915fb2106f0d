#pragma once

#include "game/things/types/animator.h"
#include "game/things/types/marketdata.h"
#include "game/things/types/npcdata.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What only some thing types carry: animators, market and shop data,
// catalogue names and values, a custom image, the list of sprite ids
// handed to callers. Made on the first write or list, so the many types
// without any stay small.
struct ThingTypeDetails
{
    ThingTypeDetails() = default;
    ThingTypeDetails(const ThingTypeDetails&) = delete;
    ThingTypeDetails& operator=(const ThingTypeDetails&) = delete;
    ~ThingTypeDetails() { delete spriteList.load(std::memory_order_relaxed); }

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
    float opacity{ 1.0f };
    uint8_t lensHelp{ 0 };
    // The copy of the type's ids that getSprites hands out; made by the
    // first caller on any thread.
    std::atomic<std::vector<uint32_t>*> spriteList{ nullptr };
};
