#include "game/kit/protocolcasetables.h"
#include "game/kit/servermessagebuilder.h"
#include "game/protocol/readerstest.h"

#include "app/core/eventdispatcher.h"
#include "game/objects/animatedtext.h"
#include "game/records/messagemode.h"
#include "net/gamefeature.h"
#include "script/luainterface.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace qentest {
namespace {

using Bytes = ServerMessageBuilder;
using Kvc::MessageMode;

struct ChatCase
{
    std::string name;
    uint16_t clientVersion;
    std::vector<Kvc::GameFeature> features;
    std::string message;
    std::string hooks;
    // Floating numbers left on the map, "text r,g,b,a" each.
    std::vector<std::string> texts{};
    // Where each handler stopped; empty for one handler reading it all.
    std::vector<int> ends{};
    // On the player the protocol holds, which outlives the game's end.
    std::function<void(LocalPlayer&)> before{};
    std::function<void(LocalPlayer&)> after{};
};

const std::string here = Bytes().u16(100).u16(200).u8(7).bytes();
const std::string hereShown = "{x=100,y=200,z=7}";

std::string m(MessageMode mode) { return std::to_string(static_cast<int>(mode)); }

// The server byte of a mode at a version; it must read back as that mode.
uint8_t serverByte(uint16_t version, MessageMode mode)
{
    buildMessageModesMap(version);
    const int server = translateMessageModeToServer(static_cast<uint8_t>(mode));
    EXPECT_GE(server, 0) << "mode " << static_cast<int>(mode) << " at " << version;
    EXPECT_EQ(translateMessageModeFromServer(static_cast<uint8_t>(server)), static_cast<int>(mode));
    return static_cast<uint8_t>(server);
}

class ProtocolChatTest : public ReadersTest
{
protected:
    void SetUp() override
    {
        ReadersTest::SetUp();
        m_game->receive("");
        listenAll({ "onTalk", "onTextMessage", "onServerError", "onClientEvent", "onChannelList", "onOpenChannel",
                    "onOpenOwnPrivateChannel", "onOpenPrivateChannel", "onChannelEvent", "onNpcChatWindow",
                    "onNpcChatWindowClose", "onAddVip", "onVipStateChange", "onVipGroupChange", "onCloseChannel",
                    "onResourcesBalanceChange", "onInspectionState", "onCloseTrade", "onCloseNpcTrade",
                    "onRuleViolationChannel", "onRuleViolationRemove", "onRuleViolationCancel", "onRuleViolationLock",
                    "onTutorialHint" });
        m_player = player();
        g_lua.pushObject(m_player);
        g_lua.setGlobal("player");
        ASSERT_EQ(m_script.run(R"(
            for _, name in ipairs({ 'onTakeScreenshot', 'onBlessingsChange', 'onMultiOfflineTrainingDialog' }) do
                player[name] = function(self, ...) record(name, ...) end
            end
        )"),
                  "");
    }
    void TearDown() override
    {
        g_map.cleanTexts();
        m_player.reset();
        ReadersTest::TearDown();
    }

    // The version and exactly these features, with the player's balances,
    // blessings and walk lock back at nothing.
    void use(uint16_t version, const std::vector<Kvc::GameFeature>& features)
    {
        if (g_game.isOnline())
            g_game.processGameEnd();
        useShape(ProtocolShape(version, {}));
        // The cases' mode bytes were looked up in other versions' tables.
        buildMessageModesMap(version);
        for (const Kvc::GameFeature feature : features)
            g_game.setFeature(feature, true);
        for (const auto type : { Kvc::COIN_NORMAL, Kvc::COIN_TRANSFERRABLE, Kvc::COIN_AUCTION, Kvc::COIN_TOURNAMENT,
                                 Kvc::MINOR_CHARM, Kvc::TASK_HUNTING })
            m_player->setResourceBalance(type, 0);
        m_player->setBlessings(0, 0);
        m_player->unlockWalk();
        g_game.setCanReportBugs(false);
        g_map.cleanTexts();
        g_textDispatcher.poll();
        hooks();
        takeLines();
    }

    static std::vector<std::string> shownTexts()
    {
        g_textDispatcher.poll();
        std::vector<std::string> shown;
        for (const AnimatedTextPtr& text : g_map.getAnimatedTexts()) {
            const Color& c = text->getColor();
            shown.push_back(text->getText() + " " + std::to_string(c.r()) + "," + std::to_string(c.g()) + "," +
                            std::to_string(c.b()) + "," + std::to_string(c.a()));
        }
        return shown;
    }

    void expectCases(const std::vector<ChatCase>& cases)
    {
        for (const ChatCase& c : cases) {
            SCOPED_TRACE(c.name);
            use(c.clientVersion, c.features);
            if (c.before)
                c.before(*m_player);
            hooks();
            const Run result = run(c.message);
            const std::vector<int> ends = c.ends.empty() ? std::vector<int>{ static_cast<int>(c.message.size()) } : c.ends;
            EXPECT_EQ(result.handlerEnds, ends);
            EXPECT_EQ(hooks(), c.hooks);
            EXPECT_EQ(shownTexts(), c.texts);
            EXPECT_EQ(takeLines(), std::vector<std::string>{});
            if (c.after)
                c.after(*m_player);
        }
    }

    // Every shorter prefix of each case fails on its read and raises and
    // shows nothing; the next message is read as usual.
    void expectCutsFail(const std::vector<ChatCase>& cases)
    {
        for (const ChatCase& c : cases) {
            SCOPED_TRACE(c.name);
            use(c.clientVersion, c.features);
            for (size_t length = 1; length < c.message.size(); ++length) {
                SCOPED_TRACE(length);
                if (c.before)
                    c.before(*m_player);
                hooks();
                run(c.message.substr(0, length));
                EXPECT_EQ(hooks(), "");
                EXPECT_EQ(shownTexts(), std::vector<std::string>{});
                const std::vector<std::string> lines = takeLines();
                ASSERT_EQ(lines.size(), 1u);
                EXPECT_NE(lines[0].find("InputMessage eof reached"), std::string::npos) << lines[0];
                run(Bytes().u8(0xB3).u16(4).bytes());
                EXPECT_EQ(hooks(), "onCloseChannel 4");
            }
        }
    }

    // The error the opcode loop logged for a message it gave up on.
    void expectRefused(const std::string& message, int consumed, const std::string& error)
    {
        SCOPED_TRACE(error);
        EXPECT_EQ(run(message).consumed, consumed);
        EXPECT_EQ(hooks(), "");
        EXPECT_EQ(shownTexts(), std::vector<std::string>{});
        const std::vector<std::string> lines = takeLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("): " + error), std::string::npos) << lines[0];
    }

    LocalPlayerPtr m_player;
};

// Talk with statements on and level off, as the 772 scripts choose; modes
// without a 772 byte are sent at 1100.
ChatCase talk(uint16_t version, MessageMode mode, const std::string& place, const std::string& reported)
{
    return { "talk mode " + m(mode) + " at " + std::to_string(version), version, { Kvc::GameMessageStatements },
             Bytes().u8(0xAA).u32(5).string("bob").u8(serverByte(version, mode)).raw(place).string("hi").bytes(),
             "onTalk bob 0 " + m(mode) + " hi " + reported };
}

std::vector<ChatCase> talkCases()
{
    using M = MessageMode;
    const std::string channel = Bytes().u16(9).bytes();
    const std::string onSquare = "0 " + hereShown;
    const std::string inChannel = "9 nil";
    const std::string nowhere = "0 nil";
    std::vector<ChatCase> cases;
    for (const M mode : { M::Say, M::Whisper, M::Yell, M::MonsterYell, M::MonsterSay })
        cases.push_back(talk(772, mode, here, onSquare));
    for (const M mode : { M::Spell, M::NpcTo, M::BarkLow, M::BarkLoud, M::NpcFromStartBlock, M::Potion })
        cases.push_back(talk(1100, mode, here, onSquare));
    for (const M mode : { M::Channel, M::ChannelHighlight, M::GamemasterChannel })
        cases.push_back(talk(772, mode, channel, inChannel));
    cases.push_back(talk(1100, M::ChannelManagement, channel, inChannel));
    for (const M mode : { M::PrivateFrom, M::GamemasterBroadcast, M::RVRAnswer, M::RVRContinue })
        cases.push_back(talk(772, mode, "", nowhere));
    for (const M mode : { M::PrivateTo, M::NpcFrom, M::GamemasterPrivateFrom })
        cases.push_back(talk(1100, mode, "", nowhere));
    cases.push_back(talk(772, M::RVRChannel, Bytes().u32(0xFFFFFFFF).bytes(), nowhere));

    const std::vector<Kvc::GameFeature> both{ Kvc::GameMessageStatements, Kvc::GameMessageLevel };
    const auto say = [&](uint32_t statement, bool extra) {
        Bytes bytes;
        bytes.u8(0xAA).u32(statement).string("bob");
        if (extra)
            bytes.u8(0xEE);
        return bytes.u16(300).u8(1).raw(here).string("hi").bytes();
    };
    const std::string said = "onTalk bob 300 1 hi 0 " + hereShown;
    cases.push_back({ "1281: a statement id is followed by a byte", 1281, both, say(5, true), said });
    cases.push_back({ "1281: statement 0 is not", 1281, both, say(0, false), said });
    cases.push_back({ "1280: no byte after the statement", 1280, both, say(5, false), said });
    cases.push_back({ "no statements, no level", 772, {},
                      Bytes().u8(0xAA).string("bob").u8(1).raw(here).string("").bytes(), "onTalk bob 0 1  0 " + hereShown });
    cases.push_back({ "names are formatted", 772, { Kvc::GameFormatCreatureName },
                      Bytes().u8(0xAA).string("old bob").u8(4).string("hi").bytes(), "onTalk Old Bob 0 4 hi 0 nil" });
    return cases;
}

TEST_F(ProtocolChatTest, TalkReportsThePlaceItsModeCarries)
{
    expectCases(talkCases());
}

// Text messages at 1100 unless the case needs another version.
ChatCase talkTextCase(const char* name, MessageMode mode, const std::string& fields, std::vector<std::string> texts,
          uint16_t version = 1100)
{
    return { name, version, {}, Bytes().u8(0xB4).u8(serverByte(version, mode)).raw(fields).string("txt").bytes(),
             "onTextMessage " + m(mode) + " txt", std::move(texts) };
}

std::string number(uint32_t value, uint8_t color) { return Bytes().u32(value).u8(color).bytes(); }

std::vector<ChatCase> textCases()
{
    using M = MessageMode;
    const std::string channel = Bytes().u16(9).bytes();
    return {
        talkTextCase("channel management skips the channel", M::ChannelManagement, channel, {}),
        talkTextCase("guild skips the channel", M::Guild, channel, {}),
        talkTextCase("party management skips the channel", M::PartyManagement, channel, {}),
        talkTextCase("party skips the channel", M::Party, channel, {}),
        talkTextCase("damage 0 and 25 shows one 25", M::DamageDealed, here + number(0, 5) + number(25, 180), { "25 255,0,0,255" }),
        talkTextCase("both damages, first first", M::DamageReceived, here + number(10, 1) + number(25, 180),
             { "10 0,0,51,255", "25 255,0,0,255" }),
        talkTextCase("no damage, no number", M::DamageOthers, here + number(0, 5) + number(0, 5), {}),
        talkTextCase("heal 0 shows 0; colour 0 is invisible", M::Heal, here + number(0, 0), { "0 0,0,0,0" }),
        talkTextCase("heal of others", M::HealOthers, here + number(7, 30), { "7 0,255,0,255" }),
        talkTextCase("mana; colour 215 is white", M::Mana, here + number(40, 215), { "40 255,255,255,255" }),
        talkTextCase("experience of others; colour 216 is invisible", M::ExpOthers, here + number(5, 216), { "5 0,0,0,0" }),
        talkTextCase("experience at 1331 is 32 bits", M::Exp, here + number(4000000000u, 215), { "4000000000 255,255,255,255" },
             1331),
        talkTextCase("experience at 1332 is 64 bits", M::Exp, here + Bytes().u64((uint64_t{ 1 } << 40) + 1).u8(215).bytes(),
             { "1099511627777 255,255,255,255" }, 1332),
        talkTextCase("look is text only", M::Look, "", {}),
        talkTextCase("none is text only", M::None, "", {}, 772),
        talkTextCase("the gamemaster's private line is text only", M::GamemasterPrivateTo, "", {}, 772),
        { "an empty text ends with its length", 772, {}, Bytes().u8(0xB4).u8(0x13).u16(0).bytes(),
          "onTextMessage " + m(M::Game) + " " },
        { "server error", 772, {}, Bytes().u8(0xED).u8(3).string("oops").bytes(), "onServerError 3 oops" },
    };
}

TEST_F(ProtocolChatTest, TextMessagesRaiseTheirTextAndFloatTheirNumbers)
{
    expectCases(textCases());
}

std::vector<ChatCase> clientEventCases()
{
    const auto event = [](uint8_t type, const std::string& fields, const std::string& hooks) {
        return ChatCase{ "client event " + std::to_string(type), 1521, {}, Bytes().u8(0x75).u8(type).raw(fields).bytes(), hooks };
    };
    const std::string u16 = Bytes().u16(300).bytes();
    const std::string word = Bytes().string("go").bytes();
    return {
        { "1520: the screenshot type alone", 1520, {}, Bytes().u8(0x75).u8(9).bytes(), "onTakeScreenshot 9" },
        event(1, "\x08", "onTakeScreenshot 8"),
        event(1, "\x09", "onClientEvent 1 9"),
        event(2, word, "onClientEvent 2 go"),
        event(3, word, "onClientEvent 3 go"),
        event(4, u16, "onClientEvent 4 300"),
        event(5, "\x07" + u16, "onClientEvent 5 7 300"),
        event(6, u16 + "\x07", "onClientEvent 6 300 7"),
        event(7, u16 + "\x07", "onClientEvent 7 300 7"),
        event(8, word + "\x07", "onClientEvent 8 go 7"),
        event(9, u16 + word + "\x07", "onClientEvent 9 300 go 7"),
        event(10, u16 + word, "onClientEvent 10 300 go"),
        event(11, u16, "onClientEvent 11 300"),
        event(12, u16, "onClientEvent 12 300"),
        event(13, Bytes().u32(4000000000u).bytes(), "onClientEvent 13 4000000000"),
    };
}

TEST_F(ProtocolChatTest, ClientEventsByVersionAndType)
{
    expectCases(clientEventCases());
}

std::vector<ChatCase> channelCases()
{
    using F = Kvc::GameFeature;
    const std::string trade = Bytes().u16(9).string("Trade").bytes();
    const std::string players = Bytes().u16(2).string("ann").string("bob").u16(0).bytes();
    const std::string vip = Bytes().u32(5).string("bob").bytes();
    return {
        { "no channels", 772, {}, Bytes().u8(0xAB).u8(0).bytes(), "onChannelList {}" },
        { "two channels in wire order", 772, {}, Bytes().u8(0xAB).u8(2).u16(1).string("World").raw(trade).bytes(),
          "onChannelList {{1,World},{9,Trade}}" },
        { "open channel", 772, {}, "\xAC" + trade, "onOpenChannel 9 Trade" },
        { "open channel: its player lists are read past", 772, { F::GameChannelPlayerList }, "\xAC" + trade + players,
          "onOpenChannel 9 Trade" },
        { "own channel: its player lists are read past", 772, { F::GameChannelPlayerList }, "\xB2" + trade + players,
          "onOpenOwnPrivateChannel 9 Trade" },
        { "private channel: the name is formatted", 772, { F::GameFormatCreatureName },
          Bytes().u8(0xAD).string("bob").bytes(), "onOpenPrivateChannel Bob" },
        { "channel event: the name is as sent", 772, { F::GameFormatCreatureName },
          Bytes().u8(0xF3).u16(9).string("ann").u8(2).bytes(), "onChannelEvent 9 ann 2" },
        { "npc window closes on its first byte", 772, {}, Bytes().u8(0x1C).u8(1).u8(0xB3).u16(4).bytes(),
          "onNpcChatWindowClose; onCloseChannel 4", {}, { 2, 5 } },
        { "npc window: three ids in wire order and two buttons", 772, {},
          Bytes().u8(0x1C).u8(0).u8(3).u32(7).u32(8).u32(4000000000u).u8(2).u8(1).string("Yes").u8(2).string("No").bytes(),
          "onNpcChatWindow {buttons={{id=1,text=Yes},{id=2,text=No}},npcIds={7,8,4000000000}}" },
        { "vip without its extra info and groups", 772, {}, "\xD2" + vip + "\x01", "onAddVip 5 bob 1  0 false {}" },
        { "vip with extra info and groups", 772, { F::GameAdditionalVipInfo, F::GameVipGroups },
          "\xD2" + vip + Bytes().string("pal").u32(3).u8(1).u8(2).u8(2).u8(1).u8(4).bytes(),
          "onAddVip 5 bob 2 pal 3 true {1,4}" },
        { "vip login without pending state is online", 772, {}, Bytes().u8(0xD3).u32(6).bytes(), "onVipStateChange 6 1 {}" },
        { "vip state with pending state", 772, { F::GameLoginPending }, Bytes().u8(0xD3).u32(6).u8(2).bytes(),
          "onVipStateChange 6 2 {}" },
        { "vip logout", 772, {}, Bytes().u8(0xD4).u32(6).bytes(), "onVipStateChange 6 0 {}" },
        { "with groups 0xD4 is the group list", 772, { F::GameVipGroups },
          Bytes().u8(0xD4).u8(2).u8(1).string("Friends").u8(0).u8(2).string("Guild").u8(3).u8(7).bytes(),
          "onVipGroupChange {{1,Friends,false},{2,Guild,true}} 7" },
    };
}

TEST_F(ProtocolChatTest, ChannelsNpcWindowAndVipList)
{
    expectCases(channelCases());
    EXPECT_EQ(g_game.getVips().at(5).description, "pal");
}

std::vector<ChatCase> noticeCases()
{
    using F = Kvc::GameFeature;
    const auto balance = [](uint64_t amount, int type) {
        return "onResourcesBalanceChange " + std::to_string(amount) + " 0 " + std::to_string(type);
    };
    const auto coins = [](int count) {
        Bytes bytes;
        bytes.u8(0xDF).u8(1);
        for (int i = 1; i <= count; ++i)
            bytes.u32(100 * i);
        return bytes.bytes();
    };
    const auto lockedUntil = [](int64_t millis) {
        return [millis](LocalPlayer& player) { EXPECT_EQ(player.getWalkLockExpiration(), GameClock::StartMillis + millis); };
    };
    return {
        { "coin balance flag 0 reads one byte", 1281, {}, Bytes().u8(0xDF).u8(0).u8(0xB3).u16(4).bytes(),
          "onCloseChannel 4", {}, { 2, 5 } },
        { "coin balance at 1280: two values", 1280, {}, coins(2), balance(100, 90) + "; " + balance(200, 91) },
        { "coin balance at 1281: auction coins", 1281, {}, coins(3),
          balance(100, 90) + "; " + balance(200, 91) + "; " + balance(300, 92) },
        { "coin balance with tournament coins", 1281, { F::GameTournamentPackets }, coins(4),
          balance(100, 90) + "; " + balance(200, 91) + "; " + balance(300, 92) + "; " + balance(400, 93) },
        { "resource 31 is 32 bits", 772, {}, Bytes().u8(0xEE).u8(31).u32(12).bytes(), balance(12, 31) },
        { "resource 50 is 64 bits", 772, {}, Bytes().u8(0xEE).u8(50).u64(uint64_t{ 1 } << 40).bytes(),
          balance(uint64_t{ 1 } << 40, 50) },
        { "client check of no bytes", 772, {}, Bytes().u8(0x63).u32(0).bytes(), "" },
        { "client check of three bytes", 772, {}, Bytes().u8(0x63).u32(3).u8(0xB3).u16(4).bytes(), "" },
        { "walk wait locks the player", 772, {}, Bytes().u8(0xB6).u16(500).bytes(), "", {}, {}, {}, lockedUntil(500) },
        { "walk wait keeps a later lock end", 772, {}, Bytes().u8(0xB6).u16(500).bytes(), "", {}, {},
          [](LocalPlayer& player) { player.lockWalk(2000); }, lockedUntil(2000) },
        { "anthem type 3 is one byte", 772, { F::GameAnthem }, Bytes().u8(0x85).u8(3).u8(0xB3).u16(4).bytes(),
          "onCloseChannel 4", {}, { 2, 5 } },
        { "anthem type 2 has a value", 772, { F::GameAnthem }, Bytes().u8(0x85).u8(2).u16(9).bytes(), "" },
        { "blessings at 1199", 1199, {}, Bytes().u8(0x9C).u16(5).bytes(), "onBlessingsChange 5 0 0" },
        { "blessings at 1200 with their state", 1200, {}, Bytes().u8(0x9C).u16(5).u8(1).bytes(), "onBlessingsChange 5 0 1" },
        { "bug reports allowed", 772, {}, Bytes().u8(0x1A).u8(1).bytes(), "", {}, {}, {},
          [](LocalPlayer&) { EXPECT_TRUE(g_game.canReportBugs()); } },
        { "offline training dialog", 772, {}, "\x1B", "onMultiOfflineTrainingDialog" },
        { "inspection state", 772, {}, Bytes().u8(0x77).u32(7).u8(2).bytes(), "onInspectionState 7 2" },
        { "trades close", 772, {}, "\x7C\x7F", "onCloseNpcTrade; onCloseTrade", {}, { 1, 2 } },
        { "rule violation channel", 772, {}, Bytes().u8(0xAE).u16(3).bytes(), "onRuleViolationChannel 3" },
        { "rule violation removed below 1200", 1199, {}, Bytes().u8(0xAF).string("ann").bytes(), "onRuleViolationRemove ann" },
        { "experience tracker from 1200", 1200, {}, Bytes().u8(0xAF).u64(1).u64(2).bytes(), "" },
        { "rule violation cancelled", 772, {}, Bytes().u8(0xB0).string("ann").bytes(), "onRuleViolationCancel ann" },
        { "rule violation locked below 1310", 1309, {}, "\xB1", "onRuleViolationLock" },
        { "tutorial hint", 772, {}, Bytes().u8(0xDC).u8(4).bytes(), "onTutorialHint 4" },
        { "skipped: store indicators, news, preset, deep link, bestiary entry, purchase data", 1281, {},
          Bytes().u8(0x19).u16(0).u8(0x98).u32(0).u8(0).u8(0x9D).u32(0).u8(0xA8).u8(0).u8(0xD9).u16(0).u8(0xE1).u32(0).u8(0)
              .bytes(),
          "", {}, { 3, 9, 14, 16, 19, 25 } },
        { "cancel walk and close container", 772, {}, Bytes().u8(0xB5).u8(1).u8(0x6F).u8(0).bytes(), "", {}, { 2, 4 } },
        { "unjustified points and pvp situations", 772, {}, Bytes().u8(0xB7).raw(std::string(7, '\1')).u8(0xB8).u8(2).bytes(),
          "", {}, { 8, 10 } },
    };
}

TEST_F(ProtocolChatTest, SmallNoticesReadTheirFieldsAndReachTheModel)
{
    expectCases(noticeCases());
}

TEST_F(ProtocolChatTest, UnknownModesEndTheMessageBeforeTheText)
{
    using M = MessageMode;
    use(772, { Kvc::GameMessageStatements });
    for (const M mode : { M::None, M::GamemasterPrivateTo, M::Look }) {
        const uint8_t byte = serverByte(772, mode);
        expectRefused(Bytes().u8(0xAA).u32(5).string("bob").u8(byte).string("hi").bytes(), 11,
                      "ProtocolGame::parseTalk: unknown message mode " + std::to_string(byte));
    }
    expectRefused(Bytes().u8(0xAA).u32(5).string("bob").u8(254).string("hi").bytes(), 11,
                  "ProtocolGame::parseTalk: unknown message mode 254");
    expectRefused(Bytes().u8(0xB4).u8(254).string("hi").bytes(), 2, "ProtocolGame::parseTextMessage: unknown message mode 254");
}

TEST_F(ProtocolChatTest, AnUnknownClientEventDropsTheRestOfTheMessage)
{
    use(1521, {});
    for (const uint8_t type : { 0, 14 }) {
        const std::string message = Bytes().u8(0x75).u8(type).u8(0xB3).u16(4).bytes();
        EXPECT_EQ(run(message).consumed, static_cast<int>(message.size()));
        EXPECT_EQ(hooks(), "");
        EXPECT_EQ(takeLines(),
                  std::vector<std::string>{ "[ProtocolGame::parseClientEvent] Unknown event type " + std::to_string(type) });
    }
}

TEST_F(ProtocolChatTest, EveryCutMessageFailsOnItsReadAndChangesNothing)
{
    for (const auto& cases : { talkCases(), textCases(), clientEventCases(), channelCases(), noticeCases() }) {
        std::vector<ChatCase> whole;
        for (const ChatCase& c : cases) {
            // Cases of several messages are cut inside their first.
            if (c.ends.empty())
                whole.push_back(c);
        }
        expectCutsFail(whole);
    }
}

TEST_F(ProtocolChatTest, AClientCheckLongerThanItsMessageReservesNothing)
{
    use(772, {});
    expectRefused(Bytes().u8(0x63).u32(0xFFFFFFFF).u8(0xB3).u16(4).bytes(), 5, "InputMessage eof reached");
}

// The tables as the kit's cases, for the checks over every fixture.
std::vector<ProtocolCase> chatKitCases(const std::vector<ChatCase>& cases)
{
    std::vector<ProtocolCase> converted;
    for (const ChatCase& c : cases)
        converted.push_back({ c.name, c.clientVersion, c.features, c.message, c.hooks });
    return converted;
}

const bool chatRegistered =
    ProtocolCaseTables::add({ "talk", [] { return chatKitCases(talkCases()); }, loadReaderTypes }) &&
    ProtocolCaseTables::add({ "text messages", [] { return chatKitCases(textCases()); }, loadReaderTypes }) &&
    ProtocolCaseTables::add({ "client events", [] { return chatKitCases(clientEventCases()); }, loadReaderTypes }) &&
    ProtocolCaseTables::add({ "channels", [] { return chatKitCases(channelCases()); }, loadReaderTypes }) &&
    ProtocolCaseTables::add({ "notices", [] { return chatKitCases(noticeCases()); }, loadReaderTypes });

} // namespace
} // namespace qentest
