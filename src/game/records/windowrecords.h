#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

class Item;
using ItemPtr = std::shared_ptr<Item>;

// Entries of the windows the server fills. Each reaches the scripts as an
// array of its fields in this order.

// Item, name, weight (hundredths), buy price, sell price; a price 0 is not offered.
using NpcTradeEntry = std::tuple<ItemPtr, std::string, uint32_t, uint32_t, uint32_t>;
// Item, description.
using ItemInfoEntry = std::tuple<ItemPtr, std::string>;
// Item id, amount.
using SupplyStashEntry = std::tuple<uint16_t, uint32_t>;
// Category, id, second id (0 where the server sends none).
using LootContainerEntry = std::tuple<uint8_t, uint16_t, uint16_t>;
// A button or a choice of a modal dialog: id, text.
using ModalDialogOption = std::tuple<uint8_t, std::string>;

// Look type, name, addons, state (0 available, 1 store, 2 golden outfit tooltip).
using OutfitEntry = std::tuple<uint16_t, std::string, uint8_t, uint8_t>;
// Look type, name, state.
using MountEntry = std::tuple<uint16_t, std::string, uint8_t>;
// Look type or id, name: familiars, wings, auras, effects and shaders.
using NamedLook = std::tuple<uint16_t, std::string>;

// What the outfit window may choose from; a list whose feature is off stays empty.
struct OutfitChoices
{
    std::vector<OutfitEntry> outfits;
    std::vector<MountEntry> mounts;
    std::vector<NamedLook> familiars;
    std::vector<NamedLook> wings;
    std::vector<NamedLook> auras;
    std::vector<NamedLook> effects;
    std::vector<NamedLook> shaders;
};
