#pragma once

#include <cstdint>
#include <string>

// Where an NPC trades an item, and for what.
struct NPCData
{
    bool operator==(const NPCData&) const = default;

    std::string name;
    std::string location;
    uint32_t salePrice{ 0 };
    uint32_t buyPrice{ 0 };
    uint32_t currencyObjectTypeId{ 0 };
    std::string currencyQuestFlagDisplayName;
};
