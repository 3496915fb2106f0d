#include "game/kit/casetabletest.h"
#include "game/kit/protocolcasetables.h"
#include "game/kit/servermessagebuilder.h"
#include "game/protocol/readerstest.h"

#include "net/gamefeature.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qentest {
namespace {

using Bytes = ServerMessageBuilder;
using Case = ProtocolCase;
using F = Kvc::GameFeature;

// The shapes of the cases: no feature unless the case names it.
Bytes at772() { return Bytes(ProtocolShape(772, {})); }
std::string nulBytes(size_t count) { return std::string(count, '\0'); }
std::string opcode(uint8_t value, size_t zeroBytes = 0) { return std::string(1, static_cast<char>(value)) + nulBytes(zeroBytes); }

const WirePosition center{ 100, 100, 7 };

// Without floor settings the session's map spans no floor: a description
// is its position alone, a row or a floor change its opcode.
std::string map772() { return at772().u8(0x64).position(center).bytes(); }

// The smallest message of each row the themed tables leave out, read at 772
// (or at the version or feature of its branch) with counts of 0, empty
// texts and no tiles: the sessions, the map, creature state, effects and
// small notices. Their effects are the themed tests'; here each is read
// whole by its one handler.
std::vector<Case> rowCases()
{
    const std::string map = map772();
    const std::string item = Bytes().u16(PlainItem).bytes();
    return {
        { "pending game", 1200, { F::GameLoginPending }, opcode(0x0A), "" },
        { "login at 772", 772, {}, opcode(0x0A, 7), "" },
        { "gm actions at 772", 772, {}, opcode(0x0B, 32), "" },
        { "enter game", 772, {}, opcode(0x0F), "" },
        { "update needed", 772, {}, opcode(0x11, 2), "" },
        { "login error", 772, {}, opcode(0x14, 2), "" },
        { "login advice", 772, {}, opcode(0x15, 2), "" },
        { "login wait", 772, {}, opcode(0x16, 3), "" },
        { "login", 772, {}, opcode(0x17, 7), "" },
        { "session end", 772, {}, opcode(0x18, 1), "" },
        { "ping back", 772, {}, opcode(0x1D), "" },
        { "ping back with client pings", 772, { F::GameClientPing }, opcode(0x1D), "" },
        { "ping", 772, {}, opcode(0x1E), "" },
        { "ping with client pings", 772, { F::GameClientPing }, opcode(0x1E), "" },
        { "challenge", 1100, { F::GameChallengeOnLogin, F::GameLoginPacketEncryption }, opcode(0x1F, 5), "" },
        { "death at 772", 772, {}, opcode(0x28), "" },
        { "extended opcode", 772, {}, opcode(0x32, 3), "" },
        { "map aware range", 772, {}, opcode(0x33, 2), "" },
        { "attached effect", 772, {}, opcode(0x34, 6), "" },
        { "detached effect", 772, {}, opcode(0x35, 6), "" },
        { "creature shader", 772, {}, opcode(0x36, 6), "" },
        { "map shader", 772, {}, opcode(0x37, 2), "" },
        { "creature typing", 772, {}, opcode(0x38, 5), "" },
        { "attached paperdoll", 772, {}, opcode(0x3C, 14), "", {},
          { "PaperdollManager::getById(0): not found.", "could not get creature with id 0" } },
        { "detached paperdoll", 772, {}, opcode(0x3D, 7), "", {}, { "could not get creature with id 0" } },
        { "features", 772, {}, opcode(0x43, 2), "" },
        { "floor description", 772, {}, at772().u8(0x4B).position(center).u8(6).bytes(), "", {}, {}, 0, map },
        { "map description", 772, {}, map, "" },
        { "top row", 772, {}, opcode(0x65), "", {}, {}, 0, map },
        { "right row", 772, {}, opcode(0x66), "", {}, {}, 0, map },
        { "bottom row", 772, {}, opcode(0x67), "", {}, {}, 0, map },
        { "left row", 772, {}, opcode(0x68), "", {}, {}, 0, map },
        { "update tile", 772, {}, at772().updateTile(center, {}).bytes(), "", {}, {}, 0, map },
        { "add thing", 772, {}, at772().addThing(center, 0, WireItem{ PlainItem }).bytes(), "", {}, {}, 0, map },
        { "transform thing", 772, {}, at772().transformThing(center, 0, WireItem{ PlainItem }).bytes(), "", {}, {}, 0,
          map + at772().addThing(center, 0, WireItem{ PlainItem }).bytes() },
        { "remove thing", 772, {}, at772().removeThing(center, 0).bytes(), "", {}, {}, 0,
          map + at772().addThing(center, 0, WireItem{ PlainItem }).bytes() },
        { "creature move of nothing", 772, {}, at772().moveCreature(center, 0, { 101, 100, 7 }).bytes(), "", {},
          { "ProtocolGame::parseCreatureMove: no creature found to move" }, 0, map },
        { "close container", 772, {}, opcode(0x6F, 1), "" },
        { "container add item", 772, {}, opcode(0x70, 1) + item, "" },
        { "container update item", 772, {}, opcode(0x71, 2) + item, "" },
        { "container remove item", 772, {}, opcode(0x72, 2), "" },
        { "close trade", 772, {}, opcode(0x7F), "" },
        { "ambient", 772, {}, opcode(0x82, 2), "" },
        { "graphical effect", 772, {}, at772().u8(0x83).position(center).u8(1).bytes(), "" },
        { "animated text", 772, {}, opcode(0x84, 8), "" },
        { "remove magic effect", 1320, {}, at772().u8(0x84).position(center).u8(1).bytes(), "" },
        { "missile", 772, {}, at772().u8(0x85).position(center).position(center).u8(1).bytes(), "" },
        { "anthem", 1320, { F::GameAnthem }, opcode(0x85, 3), "" },
        { "creature mark", 772, {}, opcode(0x86, 5), "" },
        { "trappers", 772, {}, opcode(0x87, 1), "" },
        { "vocation of an unknown creature", 1320, {}, opcode(0x8B, 4) + "\x0B\x01", "" },
        { "creature health", 772, {}, opcode(0x8C, 5), "" },
        { "creature light", 772, {}, opcode(0x8D, 6), "" },
        { "creature outfit", 772, {}, opcode(0x8E, 7), "" },
        { "creature speed", 772, {}, opcode(0x8F, 6), "" },
        { "creature skull", 772, {}, opcode(0x90, 5), "" },
        { "creature shield", 772, {}, opcode(0x91, 5), "" },
        { "creature unpass", 772, {}, opcode(0x92, 5), "" },
        { "creatures mark", 772, {}, opcode(0x93, 5), "" },
        { "player helpers", 772, {}, opcode(0x94, 6), "" },
        { "creature type", 772, {}, opcode(0x95, 5), "" },
        { "game news", 772, {}, opcode(0x98, 5), "" },
        { "close depot search", 772, {}, opcode(0x9A), "" },
        { "preset", 772, {}, opcode(0x9D, 4), "" },
        { "store deep link", 772, {}, opcode(0xA8, 1), "" },
        { "rule violation remove", 772, {}, opcode(0xAF, 2), "" },
        { "experience tracker", 1200, {}, opcode(0xAF, 16), "" },
        { "rule violation lock", 772, {}, opcode(0xB1), "" },
        { "close channel", 772, {}, opcode(0xB3, 2), "" },
        { "pvp situations", 772, {}, opcode(0xB8, 1), "" },
        { "floor change up", 772, {}, opcode(0xBE), "", {}, {}, 0, map },
        { "floor change down", 772, {}, opcode(0xBF), "", {}, {}, 0, map },
        { "bestiary entry changed", 772, {}, opcode(0xD9, 2), "" },
        { "request purchase data", 772, {}, opcode(0xE1, 5), "" },
        { "world time", 772, {}, opcode(0xEF, 2), "" },
        { "player inventory", 772, {}, opcode(0xF5, 2), "" },
    };
}

class RowFixturesTest : public CaseTableTest<ReadersTest>
{
protected:
    void SetUp() override
    {
        CaseTableTest::SetUp();
        m_game->receive("");
        takeLines();
        m_next = Bytes().u8(0x82).u8(1).u8(2).bytes();
        m_nextHooks = "";
    }
    std::vector<std::string> caseLog() override { return takeLines(); }
};

TEST_F(RowFixturesTest, EachRowsSmallestMessageIsReadWhole)
{
    expectCases(rowCases());
}

const bool rowFixturesRegistered = ProtocolCaseTables::add({ "row fixtures", rowCases, loadReaderTypes });

} // namespace
} // namespace qentest
