#pragma once

#include <cstdint>

class DatAttributeTable;

// What the record layout of a thing file depends on: the client version
// and the game features, taken once for all the records of a load.
struct DatRecordLayout
{
    // The layout the game is set to now; the table belongs to the calling
    // thread and lasts until that thread asks for another version.
    static DatRecordLayout current();

    const DatAttributeTable* table{ nullptr };
    uint16_t version{ 0 };
    bool negativeOffset{ false };
    bool spritesU32{ false };
    bool enhancedAnimations{ false };
    bool idleAnimations{ false };
};
