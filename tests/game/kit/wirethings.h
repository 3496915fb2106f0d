#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qentest {

// A map position as the protocol carries it.
struct WirePosition
{
    uint16_t x{ 0 };
    uint16_t y{ 0 };
    uint8_t z{ 0 };

    friend bool operator==(const WirePosition&, const WirePosition&) = default;
};

// Directions in the client's numbering.
enum class WireDirection : uint8_t { North = 0, East = 1, South = 2, West = 3, NorthEast = 4, SouthEast = 5, SouthWest = 6, NorthWest = 7 };

struct WireItem
{
    uint16_t id{ 0 };
    // Written for stackable, fluid, splash and chargeable types only; the
    // kit knows no item types, so the caller says.
    std::optional<uint16_t> count{};
    // Written with the animation-phase feature for animated types.
    std::optional<uint8_t> animationPhase{};
    // Bytes of newer layouts (containers, podiums, tiers) the caller writes.
    std::string trailer{};
};

struct WireOutfit
{
    uint16_t lookType{ 0 };
    // Item form when the look type is 0 (0 again: the invisible form).
    uint16_t lookTypeEx{ 0 };
    uint8_t head{ 0 };
    uint8_t body{ 0 };
    uint8_t legs{ 0 };
    uint8_t feet{ 0 };
    uint8_t addons{ 0 };
    uint16_t mount{ 0 };
    uint16_t wings{ 0 };
    uint16_t aura{ 0 };
    uint16_t effect{ 0 };
    std::string shader{};
};

struct WireCreature
{
    // Unknown (97) carries the whole creature, Known (98) its state by id,
    // Turn (99) only the id and the direction.
    enum class Form : uint16_t { Unknown = 97, Known = 98, Turn = 99 };
    // Creature types from client version 910.
    enum class Type : uint8_t { Player = 0, Monster = 1, Npc = 2, Summon = 3 };

    Form form{ Form::Unknown };
    uint32_t removeId{ 0 };
    uint32_t id{ 0 };
    Type type{ Type::Player };
    uint32_t masterId{ 0 };
    std::string name{};
    uint8_t healthPercent{ 100 };
    WireDirection direction{ WireDirection::South };
    WireOutfit outfit{};
    uint8_t lightIntensity{ 0 };
    uint8_t lightColor{ 0 };
    uint16_t speed{ 220 };
    uint8_t skull{ 0 };
    uint8_t shield{ 0 };
    uint8_t emblem{ 0 };
    uint8_t vocation{ 0 };
    uint8_t icon{ 0 };
    uint8_t mark{ 255 };
    bool unpassable{ true };
};

// An item or a creature on a tile. A tagged pair rather than a variant:
// GCC 12 warns falsely on variants of these types.
struct WireThing
{
    WireThing(WireItem asItem) : item(std::move(asItem)) {}
    WireThing(WireCreature asCreature) : creature(std::move(asCreature)), isCreature(true) {}

    WireItem item;
    WireCreature creature;
    bool isCreature{ false };
};

// The tiles the server describes around the central position.
struct AwareRange
{
    uint8_t left{ 8 };
    uint8_t top{ 6 };
    uint8_t right{ 9 };
    uint8_t bottom{ 7 };

    int width() const { return left + right + 1; }
    int height() const { return top + bottom + 1; }
};

// The client's floor settings, which decide the floors a description holds.
struct FloorLayout
{
    int seaFloor{ 7 };
    int undergroundFloor{ 8 };
    int awareUndergroundRange{ 2 };
    int maxZ{ 15 };
};

}
