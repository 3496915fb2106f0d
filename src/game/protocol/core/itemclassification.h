#pragma once

#include "game/things/types/thingtypemanager.h"

#include <cstdint>

// Whether an item's tier goes on the wire: only for a type with an upgrade
// classification. An id past the item types logs and counts as none.
inline bool hasUpgradeClassification(uint16_t itemId)
{
    const ThingTypePtr& type = g_things.getThingType(itemId, ThingCategoryItem);
    return type && type->getClassification() != 0;
}
