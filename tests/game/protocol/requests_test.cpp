#include "game/kit/protocolgametest.h"

#include "game/base/outfit.h"
#include "net/gamefeature.h"
#include "net/outputmessage.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace qentest;

namespace {

// Bytes from hex pairs, blanks ignored: "78 2c 01".
std::string hex(std::string_view text)
{
    std::string bytes;
    int high = -1;
    for (const char c : text) {
        int nibble = -1;
        if (c >= '0' && c <= '9')
            nibble = c - '0';
        else if (c >= 'a' && c <= 'f')
            nibble = c - 'a' + 10;
        if (nibble < 0)
            continue;
        if (high < 0) {
            high = nibble;
        } else {
            bytes.push_back(static_cast<char>(high * 16 + nibble));
            high = -1;
        }
    }
    return bytes;
}

// uint16 length and the text.
std::string str(const std::string& text)
{
    std::string bytes{ static_cast<char>(text.size() & 0xFF), static_cast<char>(text.size() >> 8) };
    return bytes + text;
}

struct Request
{
    const char* name;
    uint16_t clientVersion;
    uint16_t protocolVersion;
    std::vector<int> features;
    std::function<void(ProtocolGame&)> send;
    // The captured bodies; none where the request must send nothing.
    std::vector<std::string> bodies;
};

const Position From{ 0x0102, 0x0304, 7 };
const Position To{ 0xFFFF, 0x0040, 3 };
const std::string FromBytes = hex("02 01 04 03 07");
const std::string ToBytes = hex("ff ff 40 00 03");

class RequestsTest : public ProtocolGameTest
{
protected:
    void SetUp() override
    {
        ProtocolGameTest::SetUp();
        openSession();
    }

    void check(const std::vector<Request>& table)
    {
        for (const Request& request : table) {
            SCOPED_TRACE(request.name);
            ProtocolShape shape(request.clientVersion, {});
            for (const int feature : request.features)
                shape.set(feature);
            useShape(shape);
            g_game.setProtocolVersion(request.protocolVersion);
            m_game->takeSent();
            request.send(*m_game);
            EXPECT_EQ(m_game->takeSent(), request.bodies);
        }
    }
};

TEST_F(RequestsTest, MovingUsingAndCombatRequests)
{
    using namespace Kvc;
    const std::vector<Direction> longPath(127, North);
    check({
        { "walk north", 772, 772, {}, [](ProtocolGame& p) { p.sendWalkNorth(); }, { hex("65") } },
        { "walk north-west", 772, 772, {}, [](ProtocolGame& p) { p.sendWalkNorthWest(); }, { hex("6d") } },
        { "turn west", 772, 772, {}, [](ProtocolGame& p) { p.sendTurnWest(); }, { hex("72") } },
        { "turn north", 772, 772, {}, [](ProtocolGame& p) { p.sendTurnNorth(); }, { hex("6f") } },
        { "stop", 772, 772, {}, [](ProtocolGame& p) { p.sendStop(); }, { hex("69") } },
        { "auto walk codes, unknown direction 0", 772, 772, {},
          [](ProtocolGame& p) { p.sendAutoWalk({ North, East, South, West, NorthEast, SouthEast, SouthWest, NorthWest, InvalidDirection }); },
          { hex("64 09 03 01 07 05 02 08 06 04 00") } },
        { "auto walk of 127 steps", 772, 772, {}, [&](ProtocolGame& p) { p.sendAutoWalk(longPath); },
          { hex("64 7f") + std::string(127, '\x03') } },
        { "equip with a tier", 1290, 1290, {}, [](ProtocolGame& p) { p.sendEquipItemWithTier(0x0BB8, 2); }, { hex("77 b8 0b 02") } },
        { "equip with a count", 772, 772, {}, [](ProtocolGame& p) { p.sendEquipItemWithCountOrSubType(0x0BB8, 300); },
          { hex("77 b8 0b ff") } },
        { "equip with a wide count", 1290, 1290, { GameCountU16 },
          [](ProtocolGame& p) { p.sendEquipItemWithCountOrSubType(0x0BB8, 300); }, { hex("77 b8 0b 2c 01") } },
        { "move 300 clamps to a byte", 772, 772, {}, [](ProtocolGame& p) { p.sendMove(From, 0x0BB8, 1, To, 300); },
          { hex("78") + FromBytes + hex("b8 0b 01") + ToBytes + hex("ff") } },
        { "move 300 with wide counts", 772, 772, { GameCountU16 },
          [](ProtocolGame& p) { p.sendMove(From, 0x0BB8, 1, To, 300); },
          { hex("78") + FromBytes + hex("b8 0b 01") + ToBytes + hex("2c 01") } },
        { "use", 772, 772, {}, [](ProtocolGame& p) { p.sendUseItem(To, 0x0BB8, 3, 5); }, { hex("82") + ToBytes + hex("b8 0b 03 05") } },
        { "use with", 772, 772, {}, [](ProtocolGame& p) { p.sendUseItemWith(To, 0x0BB8, 3, From, 99, 1); },
          { hex("83") + ToBytes + hex("b8 0b 03") + FromBytes + hex("63 00 01") } },
        { "use on creature", 772, 772, {}, [](ProtocolGame& p) { p.sendUseOnCreature(To, 0x0BB8, 3, 0x10000001); },
          { hex("84") + ToBytes + hex("b8 0b 03 01 00 00 10") } },
        { "rotate", 772, 772, {}, [](ProtocolGame& p) { p.sendRotateItem(From, 0x0BB8, 2); }, { hex("85") + FromBytes + hex("b8 0b 02") } },
        { "wrap", 772, 772, {}, [](ProtocolGame& p) { p.sendWrapItem(From, 0x0BB8, 2); }, { hex("8b") + FromBytes + hex("b8 0b 02") } },
        { "look", 772, 772, {}, [](ProtocolGame& p) { p.sendLook(From, 99, 1); }, { hex("8c") + FromBytes + hex("63 00 01") } },
        { "look at a creature", 1000, 1000, {}, [](ProtocolGame& p) { p.sendLookCreature(0x10000001); }, { hex("8d 01 00 00 10") } },
        { "attack", 772, 772, {}, [](ProtocolGame& p) { p.sendAttack(0x10000001, 4); }, { hex("a1 01 00 00 10") } },
        { "attack with a sequence", 860, 860, { GameAttackSeq },
          [](ProtocolGame& p) { p.sendAttack(0x10000001, 4); }, { hex("a1 01 00 00 10 04 00 00 00") } },
        { "follow with a sequence", 860, 860, { GameAttackSeq },
          [](ProtocolGame& p) { p.sendFollow(0, 5); }, { hex("a2 00 00 00 00 05 00 00 00") } },
        { "cancel attack", 772, 772, {}, [](ProtocolGame& p) { p.sendCancelAttackAndFollow(); }, { hex("be") } },
        { "mount", 870, 870, { GamePlayerMounts }, [](ProtocolGame& p) { p.sendMountStatus(true); }, { hex("d4 01") } },
        { "mount unsupported", 772, 772, {}, [](ProtocolGame& p) { p.sendMountStatus(true); }, {} },
        { "map aware range", 1100, 1100, { GameChangeMapAwareRange },
          [](ProtocolGame& p) { p.sendChangeMapAwareRange(9, 7); }, { hex("33 09 07") } },
        { "map aware range unsupported", 772, 772, {}, [](ProtocolGame& p) { p.sendChangeMapAwareRange(9, 7); }, {} },
        { "offline training 6", 1000, 1000, {}, [](ProtocolGame& p) { p.sendStartOfflineTraining(6); }, { hex("74 06") } },
        { "offline training 7", 1000, 1000, {}, [](ProtocolGame& p) { p.sendStartOfflineTraining(7); }, {} },
        { "gm teleport", 772, 772, {}, [](ProtocolGame& p) { p.sendGmTeleport(From); }, { hex("73") + FromBytes } },
        { "tutorial vocation", 772, 772, {}, [](ProtocolGame& p) { p.sendTutorialChangeVocation(4); }, { hex("6e 04") } },
    });
    EXPECT_EQ(takeLog(), std::vector<std::string>{ "ProtocolGame::sendMountStatus does not support the current protocol." });
}

TEST_F(RequestsTest, ChatChannelVipAndPartyRequests)
{
    using namespace Kvc;
    using enum Kvc::MessageMode;
    const std::string longest(255, 'x');
    const GameProtocol::Bytes manyGroups(256, 1);
    check({
        { "talk on channel 5", 772, 772, {}, [](ProtocolGame& p) { p.sendTalk(Channel, 5, "bob", "hi"); },
          { hex("96 05 05 00") + str("hi") } },
        { "talk privately", 772, 772, {}, [](ProtocolGame& p) { p.sendTalk(PrivateTo, 5, "bob", "hi"); },
          { hex("96 04") + str("bob") + str("hi") } },
        { "say ignores channel and receiver", 772, 772, {}, [](ProtocolGame& p) { p.sendTalk(Say, 5, "bob", "hi"); },
          { hex("96 01") + str("hi") } },
        { "a mode without a server value", 772, 772, {}, [](ProtocolGame& p) { p.sendTalk(ChannelManagement, 9, "", "hi"); },
          { hex("96 ff 09 00") + str("hi") } },
        { "a 255-byte text", 772, 772, {}, [&](ProtocolGame& p) { p.sendTalk(Say, 0, "", longest); }, { hex("96 01") + str(longest) } },
        { "a 256-byte text", 772, 772, {}, [&](ProtocolGame& p) { p.sendTalk(Say, 0, "", longest + "x"); }, {} },
        { "an empty text", 772, 772, {}, [](ProtocolGame& p) { p.sendTalk(Say, 0, "", ""); }, {} },
        { "typing", 1100, 1100, {}, [](ProtocolGame& p) { p.sendTyping(true); }, { hex("38 01") } },
        { "join channel", 772, 772, {}, [](ProtocolGame& p) { p.sendJoinChannel(0x0102); }, { hex("98 02 01") } },
        { "leave channel", 772, 772, {}, [](ProtocolGame& p) { p.sendLeaveChannel(7); }, { hex("99 07 00") } },
        { "private channel", 772, 772, {}, [](ProtocolGame& p) { p.sendOpenPrivateChannel("bob"); }, { hex("9a") + str("bob") } },
        { "invite to party", 772, 772, {}, [](ProtocolGame& p) { p.sendInviteToParty(0x10000002); }, { hex("a3 02 00 00 10") } },
        { "pass leadership", 772, 772, {}, [](ProtocolGame& p) { p.sendPassLeadership(3); }, { hex("a6 03 00 00 00") } },
        { "share experience at 909", 909, 909, {}, [](ProtocolGame& p) { p.sendShareExperience(true); }, { hex("a8 01 00") } },
        { "share experience at 910", 910, 910, {}, [](ProtocolGame& p) { p.sendShareExperience(true); }, { hex("a8 01") } },
        { "exclude from own channel", 772, 772, {}, [](ProtocolGame& p) { p.sendExcludeFromOwnChannel("al"); }, { hex("ac") + str("al") } },
        { "remove vip", 772, 772, {}, [](ProtocolGame& p) { p.sendRemoveVip(9); }, { hex("dd 09 00 00 00") } },
        { "edit vip without groups", 1100, 1100, {}, [](ProtocolGame& p) { p.sendEditVip(9, "d", 2, true, { 1, 2 }); },
          { hex("de 09 00 00 00") + str("d") + hex("02 00 00 00 01") } },
        { "edit vip with groups", 1100, 1100, { GameVipGroups }, [](ProtocolGame& p) { p.sendEditVip(9, "d", 2, false, { 1, 2 }); },
          { hex("de 09 00 00 00") + str("d") + hex("02 00 00 00 00 02 01 02") } },
        { "edit vip with no group", 1100, 1100, { GameVipGroups }, [](ProtocolGame& p) { p.sendEditVip(9, "", 0, false, {}); },
          { hex("de 09 00 00 00 00 00 00 00 00 00 00 00") } },
        { "edit vip with 256 groups", 1100, 1100, { GameVipGroups },
          [&](ProtocolGame& p) { p.sendEditVip(9, "d", 2, false, manyGroups); }, {} },
        { "add a group", 1100, 1100, {}, [](ProtocolGame& p) { p.sendEditVipGroups(VipGroupAdd, 4, "g"); }, { hex("df 01") + str("g") } },
        { "rename a group", 1100, 1100, {}, [](ProtocolGame& p) { p.sendEditVipGroups(VipGroupEdit, 4, "g"); },
          { hex("df 02 04") + str("g") } },
        { "remove a group", 1100, 1100, {}, [](ProtocolGame& p) { p.sendEditVipGroups(VipGroupRemove, 4, "g"); }, { hex("df 03 04") } },
        { "group edit type 4", 1100, 1100, {},
          [](ProtocolGame& p) { p.sendEditVipGroups(static_cast<GroupsEditInfoType_t>(4), 4, "g"); }, {} },
        { "party analyzer reset", 1200, 1200, {}, [](ProtocolGame& p) { p.sendPartyAnalyzerAction(0, {}); }, { hex("2b 00") } },
    });
    const std::vector<std::string> log = takeLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_TRUE(log[0].starts_with("message too large\n")) << log[0] << " (with its trace)";
    EXPECT_EQ(log[1], "ProtocolGame::sendEditVip: too many groups");
}

TEST_F(RequestsTest, TextDialogAndReportRequests)
{
    check({
        { "bug report at 1000", 1000, 1000, {}, [](ProtocolGame& p) { p.sendBugReport("bug"); }, { hex("e6") + str("bug") } },
        { "bug report at 1001 by protocol version", 772, 1001, {}, [](ProtocolGame& p) { p.sendBugReport("bug"); },
          { hex("e6 03") + str("bug") } },
        { "empty comment", 1000, 1000, {}, [](ProtocolGame& p) { p.sendBugReport(""); }, { hex("e6 00 00") } },
        { "edit list writes the door first", 772, 772, {}, [](ProtocolGame& p) { p.sendEditList(7, 2, "a"); },
          { hex("8a 02 07 00 00 00") + str("a") } },
        { "edit text", 772, 772, {}, [](ProtocolGame& p) { p.sendEditText(7, ""); }, { hex("89 07 00 00 00 00 00") } },
        { "rule violation", 860, 860, {}, [](ProtocolGame& p) { p.sendRuleViolation("t", 1, 2, "c", "s", 0x0304, true); },
          { hex("e7") + str("t") + hex("01 02") + str("c") + str("s") + hex("04 03 01") } },
        { "debug report", 772, 772, {}, [](ProtocolGame& p) { p.sendDebugReport("a", "b", "", "d"); },
          { hex("e8") + str("a") + str("b") + str("") + str("d") } },
        { "modal dialog answer", 1000, 1000, {}, [](ProtocolGame& p) { p.sendAnswerModalDialog(0x01020304, 5, 6); },
          { hex("f9 04 03 02 01 05 06") } },
        { "cancel rule violation", 772, 772, {}, [](ProtocolGame& p) { p.sendCancelRuleViolation(); }, { hex("9d") } },
    });
}

TEST_F(RequestsTest, ContainerTradeStashAndLootRequests)
{
    using namespace Kvc;
    const GameProtocol::Ids ids{ 0x0102, 0x0304 };
    const GameProtocol::Ids tooMany(70000, 1);
    check({
        { "stash stow item", 1200, 1200, {}, [](ProtocolGame& p) { p.sendStashStowItem(From, 0x0BB8, 5, 1, 0); },
          { hex("28 00") + FromBytes + hex("b8 0b 01 05 00 00 00") } },
        { "stash stow container", 1200, 1200, {}, [](ProtocolGame& p) { p.sendStashStowItem(From, 0x0BB8, 5, 1, 1); },
          { hex("28 01") + FromBytes + hex("b8 0b 01") } },
        { "stash withdraw", 1200, 1200, {}, [](ProtocolGame& p) { p.sendStashWithdraw(0x0BB8, 70000, 2); },
          { hex("28 03 b8 0b 70 11 01 00 02") } },
        { "inspect npc trade clamps", 772, 772, {}, [](ProtocolGame& p) { p.sendInspectNpcTrade(0x0BB8, 300); }, { hex("79 b8 0b ff") } },
        { "buy 300 clamps to a byte", 772, 772, {}, [](ProtocolGame& p) { p.sendBuyItem(0x0BB8, 0, 300, true, false); },
          { hex("7a b8 0b 00 ff 01 00") } },
        { "buy 300 with double amounts", 1000, 1000, { GameDoubleShopSellAmount },
          [](ProtocolGame& p) { p.sendBuyItem(0x0BB8, 0, 300, false, true); }, { hex("7a b8 0b 00 2c 01 00 01") } },
        { "sell at 862", 862, 862, {}, [](ProtocolGame& p) { p.sendSellItem(0x0BB8, 1, 300, true); }, { hex("7b b8 0b 01 ff 01") } },
        { "sell at 863", 863, 863, { GameDoubleShopSellAmount }, [](ProtocolGame& p) { p.sendSellItem(0x0BB8, 0, 300, false); },
          { hex("7b b8 0b 00 2c 01 00") } },
        { "request trade", 772, 772, {}, [](ProtocolGame& p) { p.sendRequestTrade(To, 0x0BB8, 0, 0x10000001); },
          { hex("7d") + ToBytes + hex("b8 0b 00 01 00 00 10") } },
        { "inspect trade", 772, 772, {}, [](ProtocolGame& p) { p.sendInspectTrade(true, 3); }, { hex("7e 01 03") } },
        { "close container", 772, 772, {}, [](ProtocolGame& p) { p.sendCloseContainer(2); }, { hex("87 02") } },
        { "up container", 772, 772, {}, [](ProtocolGame& p) { p.sendUpContainer(2); }, { hex("88 02") } },
        { "quick loot variant 2 at 1331", 1331, 1331, {}, [](ProtocolGame& p) { p.sendQuickLoot(2, From, 0x0BB8, 1); },
          { hex("8f") + FromBytes } },
        { "quick loot variant 2 at 1340", 1340, 1340, {}, [](ProtocolGame& p) { p.sendQuickLoot(2, From, 0x0BB8, 1); },
          { hex("8f 02") + FromBytes } },
        { "quick loot variant 1 at 1340", 1340, 1340, {}, [](ProtocolGame& p) { p.sendQuickLoot(1, From, 0x0BB8, 1); },
          { hex("8f 01") + FromBytes + hex("b8 0b 01") } },
        { "loot container action 0", 1300, 1300, {}, [](ProtocolGame& p) { p.sendLootContainer(0, 4, From, 0x0BB8, 1, true); },
          { hex("90 00 04") + FromBytes + hex("b8 0b 01") } },
        { "loot container action 3", 1300, 1300, {}, [](ProtocolGame& p) { p.sendLootContainer(3, 4, From, 0x0BB8, 1, true); },
          { hex("90 03 01") } },
        { "loot container action 6", 1300, 1300, {}, [](ProtocolGame& p) { p.sendLootContainer(6, 4, From, 0x0BB8, 1, true); },
          { hex("90 06 04") } },
        { "loot container action 9", 1300, 1300, {}, [](ProtocolGame& p) { p.sendLootContainer(9, 4, From, 0x0BB8, 1, true); },
          { hex("90 09") } },
        { "quick loot list counts its ids", 1300, 1300, {}, [&](ProtocolGame& p) { p.sendQuickLootBlackWhitelist(1, 7, ids); },
          { hex("91 01 02 00 02 01 04 03") } },
        { "quick loot list of 70000 ids", 1300, 1300, {},
          [&](ProtocolGame& p) { p.sendQuickLootBlackWhitelist(1, 4464, tooMany); }, {} },
        { "browse field", 1000, 1000, { GameBrowseField }, [](ProtocolGame& p) { p.sendBrowseField(From); }, { hex("cb") + FromBytes } },
        { "browse field unsupported", 772, 772, {}, [](ProtocolGame& p) { p.sendBrowseField(From); }, {} },
        { "seek without a filter", 1000, 1000, { GameContainerPagination },
          [](ProtocolGame& p) { p.sendSeekInContainer(2, 0x0102); }, { hex("cc 02 02 01") } },
        { "seek with a filter", 1300, 1300, { GameContainerPagination, GameContainerFilter },
          [](ProtocolGame& p) { p.sendSeekInContainer(2, 0x0102); }, { hex("cc 02 02 01 00") } },
        { "seek unsupported", 772, 772, { GameContainerFilter }, [](ProtocolGame& p) { p.sendSeekInContainer(2, 1); }, {} },
        { "item info writes the sub type first", 1000, 1000, {}, [](ProtocolGame& p) { p.sendRequestItemInfo(0x0BB8, 3, 1); },
          { hex("f3 03 b8 0b 01") } },
    });
    EXPECT_EQ(takeLog(), std::vector<std::string>{ "ProtocolGame::sendQuickLootBlackWhitelist: too many items" });
}

TEST_F(RequestsTest, HeaderSpaceShrinksWithBlockFrames)
{
    for (const auto& [version, header] : { std::pair{ 1404, 8u }, std::pair{ 1405, 7u } }) {
        g_game.setClientVersion(static_cast<uint16_t>(version));
        m_game->sendWalkNorth();
        const OutputMessage message;
        EXPECT_EQ(message.getHeaderPos(), header) << version;
        EXPECT_EQ(message.getWritePos(), header) << version;
    }
    EXPECT_EQ(m_game->takeSent(), (std::vector<std::string>{ hex("65"), hex("65") }));
}

// The outfit window's requests.
Outfit chosenOutfit(uint16_t mount)
{
    Outfit outfit;
    outfit.setId(130);
    outfit.setHead(1);
    outfit.setBody(2);
    outfit.setLegs(3);
    outfit.setFeet(4);
    outfit.setAddons(3);
    outfit.setMount(mount);
    outfit.setFamiliar(700);
    outfit.setWing(5);
    outfit.setAura(6);
    outfit.setEffect(7);
    outfit.setShader("glow");
    return outfit;
}

TEST_F(RequestsTest, OutfitRequests)
{
    using namespace Kvc;
    auto change = [](uint16_t mount) { return [mount](ProtocolGame& p) { p.sendChangeOutfit(chosenOutfit(mount)); }; };
    check({
        { "request the window", 772, 772, {}, [](ProtocolGame& p) { p.sendRequestOutfit(); }, { hex("d2") } },
        { "change at 772: a byte look type and the colours", 772, 772, {}, change(0), { hex("d3 82 01 02 03 04") } },
        { "change with wide look types and addons", 1000, 1000, { GameLooktypeU16, GamePlayerAddons }, change(0),
          { hex("d3 82 00 01 02 03 04 03") } },
        { "change at 1300 with mounts and familiars", 1300, 1300,
          { GameLooktypeU16, GamePlayerAddons, GamePlayerMounts, GamePlayerFamiliars }, change(500),
          { hex("d3 00 82 00 01 02 03 04 03 f4 01 00 00 00 00 bc 02 00") } },
        { "change at 1333: no mounted byte", 1333, 1333, { GameLooktypeU16, GamePlayerMounts }, change(500),
          { hex("d3 00 82 00 01 02 03 04 f4 01 00 00 00 00 00") } },
        { "change at 1334 with mount 0: mounted byte 0", 1334, 1334, { GameLooktypeU16, GamePlayerMounts }, change(0),
          { hex("d3 00 82 00 01 02 03 04 00 00 00 00 00 00 00 00") } },
        { "change at 1334 with a mount: mounted byte 1", 1334, 1334, { GameLooktypeU16, GamePlayerMounts }, change(500),
          { hex("d3 00 82 00 01 02 03 04 f4 01 00 00 00 00 01 00") } },
        { "change with wings, aura, effect and shader", 1281, 1281, { GameLooktypeU16, GameWingsAurasEffectsShader }, change(0),
          { hex("d3 00 82 00 01 02 03 04 00 05 00 06 00 07 00") + str("glow") } },
    });
}

}
