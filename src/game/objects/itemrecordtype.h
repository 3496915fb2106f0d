#pragma once

#include "game/objects/itemrecord.h"
#include "game/things/types/thingtypemanager.h"

// The type of a record's item, looked up inline: passes over a stack of
// records ask it for every record.
inline ThingType* itemRecordType(const ItemRecord& record)
{
    const ThingTypePtr* slot = g_things.findThingType(record.id, ThingCategoryItem);
    return slot ? slot->get() : nullptr;
}
