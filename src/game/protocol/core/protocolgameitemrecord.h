#pragma once

#include "game/objects/item.h"
#include "game/protocol/core/protocolgame.h"
#include "game/session/game.h"
#include "game/things/types/thingtypemanager.h"
#include "net/gamefeature.h"
#include "net/inputmessage.h"

#include <cstdint>

// The type bits that may give an item a count byte, and a container's.
inline constexpr uint64_t ItemCountedBits = 1ull << 5 | 1ull << 9 | 1ull << 11 | 1ull << 12;
inline constexpr uint64_t ItemContainerBit = 1ull << 4;

// Inline where a description reads its squares: thousands of items a map.
inline bool ProtocolGame::getItemRecord(InputMessage& in, uint16_t id, ItemRecord& record)
{
    // The test getItem's common path makes, and its error.
    const ThingTypePtr* slot = id >= 1 ? g_things.findThingType(id, ThingCategoryItem) : nullptr;
    if (!slot) [[unlikely]]
        throwInvalidItem(id);
    const ThingType* type = slot->get();
    const uint64_t bits = type ? type->getFlags() : 0;
    if ((bits & ItemContainerBit) != 0 || !Item::isRecordable(type))
        return false;
    uint16_t count = 0;
    if ((bits & ItemCountedBits) != 0)
        count = g_game.getFeature(Kvc::GameCountU16) ? in.getU16() : in.getU8();
    record = ItemRecord{ id, count };
    return true;
}
