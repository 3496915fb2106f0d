#pragma once

#include "game/kit/wirethings.h"

#include <chrono>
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
        static Item thing(uint16_t id) { return { id, Layer::Common, false, std::nullopt }; }
        static Item water(uint16_t id) { return { id, Layer::Ground, true, std::nullopt }; }
        // A tree, a chest: in the way, drawn above the ground.
        static Item obstacle(uint16_t id) { return { id, Layer::Bottom, true, std::nullopt }; }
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
        // A wanderer steps about within wanderRange squares of where it stands.
        bool wanders{ false };
        // Said back to a player who speaks within hearing.
        std::string reply{};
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
    std::chrono::milliseconds wanderInterval{ 1500 };
    // A player's step asked for before the last one has been walked is
    // refused (the player stays and hears so), as a real server does. Off
    // for the tests that step at the protocol's pace; the program serves
    // with it on.
    bool pacedSteps{ false };
    // The ground speed of each ground item for paced steps; a ground not
    // listed walks at DefaultGroundSpeed.
    std::map<uint16_t, uint16_t> groundSpeeds;
    static constexpr uint16_t DefaultGroundSpeed = 150;
    uint8_t wanderRange{ 3 };
    // Squares away (on the speaker's floor) that a creature still hears talk.
    uint8_t hearingRange{ 4 };
    // Shown to a player once the first map is in; none when empty.
    std::string loginMessage;
    // Sent after the first map when set: health, mana and the rest of the bars.
    struct Stats
    {
        uint16_t health{ 0 };
        uint16_t maxHealth{ 0 };
        uint16_t mana{ 0 };
        uint16_t maxMana{ 0 };
        uint16_t capacity{ 0 };
        uint32_t experience{ 0 };
        uint16_t level{ 1 };
        uint8_t magicLevel{ 0 };
        uint8_t soul{ 0 };
    };
    std::optional<Stats> stats;
    struct Light
    {
        uint8_t intensity{ 0 };
        uint8_t color{ 0 };
    };
    // The world's light, sent at login when set.
    std::optional<Light> light;
    // A fault the server commits once, right after the first message of a
    // game (or at the login, for the three login faults), for the client's
    // tests against a hostile server.
    enum class Fault : uint8_t {
        None,
        // A second full map that stops halfway through.
        CutMap,
        // An opcode no client version reads (0x01).
        UnknownOpcode,
        // A creature named by an id the client was never told.
        UnknownCreature,
        // Floor changes up until past floor 0.
        FloorPastTop,
        // 10,000 more creatures in view, over several messages.
        CrowdedView,
        // The header and half a message, then the connection closes.
        DisconnectMidMessage,
        // The account login is read and the connection closed without an answer.
        CloseAccountLogin,
        // Half the character list, then the connection closes.
        CutCharacterList,
        // The game login is read and the connection closed without a word,
        // as a server that refuses it silently does.
        CloseGameLogin,
        // A refusal text in the game, then the connection closes, as a
        // server does that takes a request for an attack.
        RefuseAndClose,
        // The player's steps are never answered, neither moved nor refused,
        // for the whole game.
        IgnoreSteps,
    };
    Fault fault{ Fault::None };
    // The crowd of Fault::CrowdedView: ids from CrowdFirstId on.
    static constexpr int CrowdSize = 10000;
    static constexpr uint32_t CrowdFirstId = 0x40000000;

    // A small island: grass around the start, a stone wall to the east, a
    // pile of coins, a stone floor overhead and a guide standing by.
    static GameWorld makeDefault();
    // The sample's island (sampleworld.h): two floors over the ground, a
    // house with stairs, water, trees, a guide who answers and a wanderer.
    static GameWorld makeSample();

    void setTile(const qentest::WirePosition& pos, Tile tile) { m_tiles[key(pos)] = std::move(tile); }
    const Tile* tile(const qentest::WirePosition& pos) const;
    const Account* findAccount(uint32_t number) const;
    const Creature* creatureAt(const qentest::WirePosition& pos) const;
    // Ground to stand on, nothing in the way.
    bool isWalkable(const qentest::WirePosition& pos) const;
    // Ground to stand on and no item in the way, whoever stands there.
    bool isOpenGround(const qentest::WirePosition& pos) const;
    // Stairs: a player who steps on pos goes to the destination, a floor
    // up or down (std::invalid_argument for any other floor).
    void setStairs(const qentest::WirePosition& pos, const qentest::WirePosition& destination);
    const qentest::WirePosition* stairsAt(const qentest::WirePosition& pos) const;
    // The speed of the ground at pos, DefaultGroundSpeed without one.
    uint16_t groundSpeedAt(const qentest::WirePosition& pos) const;

private:
    using Key = std::tuple<uint8_t, uint16_t, uint16_t>;
    static Key key(const qentest::WirePosition& pos) { return { pos.z, pos.x, pos.y }; }

    std::map<Key, Tile> m_tiles;
    std::map<Key, qentest::WirePosition> m_stairs;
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
