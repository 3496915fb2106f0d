#pragma once

#include <cstdint>
#include <string_view>

enum ThingCategory : uint8_t
{
    ThingCategoryItem = 0,
    ThingCategoryCreature,
    ThingCategoryEffect,
    ThingCategoryMissile,
    ThingInvalidCategory,
    ThingLastCategory = ThingInvalidCategory,
    // Only scripts pass it: an attached effect drawn from an image.
    ThingExternalTexture = 5
};

constexpr std::string_view thingCategoryName(uint8_t category)
{
    switch (category) {
        case ThingCategoryItem: return "item";
        case ThingCategoryCreature: return "creature";
        case ThingCategoryEffect: return "effect";
        case ThingCategoryMissile: return "missile";
        default: return "unknown";
    }
}
