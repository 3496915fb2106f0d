#pragma once

#include "game/kit/wirethings.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace loopback {

// What a test hands the server: who may log in and what they see. The
// server never changes it; each connection keeps its own player.
struct GameWorld
{
    struct Item
    {
        // Where the item sits in its tile's stack; creatures stand between
        // the top items and the common ones.
        enum class Layer : uint8_t { Ground, Bottom, Top, Common };

        uint16_t id{ 0 };
        Layer layer{ Layer::Common };
        bool blocksWalk{ false };
        // For stackable, fluid and splash types, whose count the client reads.
        std::optional<uint16_t> count;

        static Item ground(uint16_t id) { return { id, Layer::Ground, false, std::nullopt }; }
        static Item wall(uint16_t id) { return { id, Layer::Bottom, true, std::nullopt }; }
        static Item stack(uint16_t id, uint16_t count) { return { id, Layer::Common, false, count }; }
    };
    struct Tile
    {
        std::vector<Item> items;
    };
    // A creature that stands where the world puts it.
    struct Creature
    {
        uint32_t id{ 0 };
        std::string name;
        qentest::WirePosition position;
        qentest::WireDirection direction{ qentest::WireDirection::South };
        qentest::WireOutfit outfit;
        uint16_t speed{ 200 };
    };
    struct Character
    {
        std::string name;
        qentest::WirePosition start;
        qentest::WireDirection direction{ qentest::WireDirection::South };
        qentest::WireOutfit outfit;
        uint16_t speed{ 220 };
    };
    struct Account
    {
        uint32_t number{ 0 };
        std::string password;
        uint16_t premiumDays{ 0 };
        std::vector<Character> characters;
    };

    std::string name{ "Loopback" };
    uint16_t protocolVersion{ 772 };
    // Adler-32 in every frame, for clients that turn the checksum on.
    bool checksum{ false };
    uint16_t serverBeat{ 50 };
    // Larger frames from a client drop its connection.
    size_t maxFrameSize{ 8192 };
    qentest::AwareRange awareRange;
    qentest::FloorLayout floors;
    std::vector<Account> accounts;
    std::vector<Creature> creatures;

    // A small island: grass around the start, a stone wall to the east, a
    // pile of coins, a stone floor overhead and a guide standing by.
    static GameWorld makeDefault();

    void setTile(const qentest::WirePosition& pos, Tile tile) { m_tiles[key(pos)] = std::move(tile); }
    const Tile* tile(const qentest::WirePosition& pos) const;
    const Account* findAccount(uint32_t number) const;
    const Creature* creatureAt(const qentest::WirePosition& pos) const;
    // Ground to stand on, nothing in the way.
    bool isWalkable(const qentest::WirePosition& pos) const;

private:
    using Key = std::tuple<uint8_t, uint16_t, uint16_t>;
    static Key key(const qentest::WirePosition& pos) { return { pos.z, pos.x, pos.y }; }

    std::map<Key, Tile> m_tiles;
};

namespace defaultworld {
inline constexpr uint32_t AccountNumber = 100100;
inline constexpr const char* Password = "loopback";
inline constexpr const char* CharacterName = "Tester";
inline constexpr const char* SecondCharacterName = "Walker";
inline constexpr uint16_t Grass = 102;
inline constexpr uint16_t Stone = 103;
inline constexpr uint16_t Wall = 104;
inline constexpr uint16_t Coins = 105;
inline constexpr uint32_t GuideId = 0x80000001;
inline constexpr qentest::WirePosition Start{ 100, 100, 7 };
}

}
