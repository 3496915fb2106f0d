#pragma once

#include "game/kit/bytewriter.h"
#include "game/kit/protocolshape.h"
#include "game/kit/wirethings.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qentest {

// The bytes of one server message (one or more opcodes with their fields)
// for a client version and feature set, written from the layouts the client
// reads. Frames, ciphers and checksums are the caller's.
class ServerMessageBuilder
{
public:
    // Fills the things of one tile, bottom of the stack first; left empty
    // for a tile without things.
    using TileSource = std::function<void(const WirePosition&, std::vector<WireThing>&)>;

    struct LoginSuccess
    {
        uint32_t playerId{ 0 };
        uint16_t serverBeat{ 50 };
        double speedA{ 857.36 };
        double speedB{ 261.29 };
        double speedC{ -4795.01 };
        bool canReportBugs{ false };
        bool flag{ false };
        std::string storeAddress{};
        uint16_t storePackageSize{ 0 };
        bool exivaOptions{ false };
    };

    // Where a talk line is said: a square, a channel, nowhere, or the four
    // bytes of the report channels.
    struct ReportPlace
    {
        uint32_t value{ 0 };
    };
    using TalkPlace = std::variant<std::monostate, WirePosition, uint16_t, ReportPlace>;
    struct Talk
    {
        uint32_t statementId{ 0 };
        std::string name{};
        uint16_t level{ 0 };
        // The server's mode byte; the place must be the one its mode carries.
        uint8_t mode{ 1 };
        TalkPlace place{};
        std::string text{};
    };

    explicit ServerMessageBuilder(ProtocolShape shape = ProtocolShape::client772(), FloorLayout floors = {});

    const ProtocolShape& shape() const { return m_shape; }
    const std::string& bytes() const { return m_out.bytes(); }
    size_t size() const { return m_out.size(); }

    ServerMessageBuilder& u8(uint8_t value);
    ServerMessageBuilder& u16(uint16_t value);
    ServerMessageBuilder& u32(uint32_t value);
    ServerMessageBuilder& u64(uint64_t value);
    ServerMessageBuilder& string(std::string_view text);
    ServerMessageBuilder& raw(std::string_view bytes);
    // A precision byte and the value scaled by it, offset by 2^31 - 1.
    ServerMessageBuilder& fixedDouble(double value, uint8_t precision = 3);
    ServerMessageBuilder& position(const WirePosition& pos);

    ServerMessageBuilder& item(const WireItem& item);
    ServerMessageBuilder& outfit(const WireOutfit& outfit, bool withMount = true);
    ServerMessageBuilder& creature(const WireCreature& creature);
    ServerMessageBuilder& thing(const WireThing& thing);
    // A thing named by its square and stack position, or a creature by id.
    ServerMessageBuilder& mappedThing(const WirePosition& pos, uint8_t stackPos);
    ServerMessageBuilder& mappedCreature(uint32_t creatureId);

    // Tiles: the floors seen from z, one skip run across all of them.
    ServerMessageBuilder& mapDescription(int x, int y, int z, int width, int height, const TileSource& tiles);
    // One floor with its own skip run.
    ServerMessageBuilder& floorTiles(int x, int y, int z, int width, int height, int offset, const TileSource& tiles);

    ServerMessageBuilder& login(const LoginSuccess& login);
    ServerMessageBuilder& loginError(std::string_view message);
    ServerMessageBuilder& fullMap(const WirePosition& center, const AwareRange& range, const TileSource& tiles);
    // The row or column that comes into view on that side (north, east,
    // south or west) when the central position moves one square there.
    ServerMessageBuilder& mapRow(WireDirection side, const WirePosition& center, const AwareRange& range, const TileSource& tiles);
    ServerMessageBuilder& floorDescription(const WirePosition& center, uint8_t floor, const AwareRange& range, const TileSource& tiles);
    // The floors that come into view when the central position goes one
    // floor up or down; from is the central position before the change.
    ServerMessageBuilder& floorChangeUp(const WirePosition& from, const AwareRange& range, const TileSource& tiles);
    ServerMessageBuilder& floorChangeDown(const WirePosition& from, const AwareRange& range, const TileSource& tiles);
    ServerMessageBuilder& updateTile(const WirePosition& pos, const std::vector<WireThing>& things);
    ServerMessageBuilder& addThing(const WirePosition& pos, uint8_t stackPos, const WireThing& thing);
    ServerMessageBuilder& transformThing(const WirePosition& pos, uint8_t stackPos, const WireThing& thing);
    ServerMessageBuilder& removeThing(const WirePosition& pos, uint8_t stackPos);
    ServerMessageBuilder& moveCreature(const WirePosition& from, uint8_t stackPos, const WirePosition& to);
    ServerMessageBuilder& turnCreature(const WirePosition& pos, uint8_t stackPos, uint32_t creatureId, WireDirection direction);
    ServerMessageBuilder& talk(const Talk& talk);
    // Modes whose message is the text alone.
    ServerMessageBuilder& textMessage(uint8_t mode, std::string_view text);
    ServerMessageBuilder& cancelWalk(WireDirection direction);
    // The server's keep-alive ping, and its answer to the client's ping:
    // the two opcodes swap meaning with the client-ping feature.
    ServerMessageBuilder& serverPing();
    ServerMessageBuilder& pingAnswer();

private:
    void tile(const std::vector<WireThing>& things);
    void describeFloor(int x, int y, int z, int width, int height, int offset, const TileSource& tiles, int& skip);
    void endSkip(int& skip);
    bool has(int feature) const { return m_shape.has(feature); }
    uint16_t version() const { return m_shape.clientVersion; }

    ProtocolShape m_shape;
    FloorLayout m_floors;
    ByteWriter m_out;
    std::vector<WireThing> m_tileThings;
};

// Server mode bytes of client versions 740 to 839.
namespace servermode772 {
inline constexpr uint8_t Say = 1;
inline constexpr uint8_t Whisper = 2;
inline constexpr uint8_t Yell = 3;
inline constexpr uint8_t Private = 4;
inline constexpr uint8_t Channel = 5;
inline constexpr uint8_t ReportChannel = 6;
inline constexpr uint8_t ReportAnswer = 7;
inline constexpr uint8_t ReportContinue = 8;
inline constexpr uint8_t GamemasterBroadcast = 9;
inline constexpr uint8_t GamemasterChannel = 10;
inline constexpr uint8_t GamemasterPrivate = 11;
inline constexpr uint8_t ChannelHighlight = 12;
inline constexpr uint8_t MonsterSay = 16;
inline constexpr uint8_t MonsterYell = 17;
inline constexpr uint8_t Warning = 18;
inline constexpr uint8_t Game = 19;
inline constexpr uint8_t Login = 20;
inline constexpr uint8_t Status = 21;
inline constexpr uint8_t Look = 22;
inline constexpr uint8_t Failure = 23;
}

}
