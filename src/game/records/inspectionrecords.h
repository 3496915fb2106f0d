#pragma once

#include "game/base/outfit.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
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

// An object shown by the inspection window: on the map, in a trade or in
// the cyclopedia.
struct ItemDetailData
{
    uint8_t inspectionType{ 0 };
    uint32_t creatureId{ 0 };
    std::string name;
    std::shared_ptr<Item> item;
    std::vector<uint16_t> imbuements;
    std::vector<InspectionDescription> descriptions;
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

// The imbuement item window's occupied slots: slot index (from 0) to the
// imbuement and two values the server sends with it.
using ImbuementActiveSlots = std::unordered_map<int, std::tuple<Imbuement, uint32_t, uint32_t>>;

struct ImbuementTrackerSlot
{
    std::string name;
    uint16_t iconId{ 0 };
    uint32_t duration{ 0 };
    bool state{ false };
};

struct ImbuementTrackerItem
{
    uint8_t slot{ 0 };
    uint8_t totalSlots{ 0 };
    std::shared_ptr<Item> item;
    // Occupied slots only, by index from 0.
    std::map<uint8_t, ImbuementTrackerSlot> slots;
};
