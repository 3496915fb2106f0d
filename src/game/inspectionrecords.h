#pragma once

#include "game/outfit.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class Item;

// What the server's character inspection and imbuement windows carry, as
// the protocol reads it and the scripts receive it.
struct InspectionDescription
{
    std::string key;
    std::string value;
};

struct InspectionInventoryItem
{
    uint8_t slot{ 0 };
    std::string name;
    std::shared_ptr<Item> item;
    std::vector<uint16_t> imbuements;
    std::vector<InspectionDescription> descriptions;
};

struct CharacterInspectionData
{
    uint8_t inspectionType{ 0 };
    uint32_t creatureId{ 0 };
    std::vector<InspectionInventoryItem> inventoryItems;
    std::string playerName;
    Outfit outfit;
    std::vector<InspectionDescription> playerDescriptions;
};

struct ImbuementSource
{
    std::shared_ptr<Item> item;
    std::string description;
};

struct Imbuement
{
    uint32_t id{ 0 };
    std::string name;
    std::string description;
    std::string group;
    uint16_t imageId{ 0 };
    uint32_t duration{ 0 };
    bool premiumOnly{ false };
    std::vector<ImbuementSource> sources;
    uint32_t cost{ 0 };
    uint8_t successRate{ 0 };
    uint32_t protectionCost{ 0 };
};
