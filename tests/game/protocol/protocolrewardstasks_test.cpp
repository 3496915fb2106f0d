#include "game/kit/servermessagebuilder.h"
#include "game/protocol/readerstest.h"

#include "net/gamefeature.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qentest {
namespace {

using Bytes = ServerMessageBuilder;

// A reward, task board, tracker or wheel message and what the scripts get
// ("" for nothing).
struct Case
{
    const char* name;
    uint16_t clientVersion;
    std::vector<Kvc::GameFeature> features;
    std::string message;
    std::string hooks;
};

constexpr int64_t Start = 50'000;

// Over the reader types, with both clocks in the test's hands.
class RewardsTasksTest : public ReadersTest
{
protected:
    void SetUp() override
    {
        ReadersTest::SetUp();
        m_game->setMillisSource([this] { return m_millis; });
        m_game->setCalendarSource([this] { return m_seconds; });
        m_game->receive("");
        listenAll({ "onPartyAnalyzer", "onBossCooldown", "onQuestTracker", "onUpdateQuestTracker" });
        takeLines();
    }

    void use(const Case& c)
    {
        if (g_game.isOnline())
            g_game.processGameEnd();
        useShape(ProtocolShape(c.clientVersion, {}));
        for (const Kvc::GameFeature feature : c.features)
            g_game.setFeature(feature, true);
    }

    // Each case is read whole, by one handler that stops at its end, and
    // logs nothing.
    void expectCases(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            use(c);
            m_millis += 1000;
            const Run result = run(c.message);
            EXPECT_EQ(result.handlerEnds, (std::vector<int>{ static_cast<int>(c.message.size()) }));
            EXPECT_EQ(hooks(), c.hooks);
            EXPECT_EQ(takeLines(), std::vector<std::string>{});
        }
    }

    // Every strict prefix fails on its read: no hook, the dispatch's line,
    // and the next message is read as usual. The clock stands still, so a
    // throttle moved by a failed read would hold back the whole message.
    void expectEveryCutFails(const std::vector<Case>& cases)
    {
        const std::string next = Bytes().u8(0xBD).u16(0).bytes();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            use(c);
            m_millis += 1000;
            for (size_t length = 1; length < c.message.size(); ++length) {
                SCOPED_TRACE(length);
                run(c.message.substr(0, length));
                EXPECT_EQ(hooks(), "");
                const std::vector<std::string> lines = takeLines();
                ASSERT_EQ(lines.size(), 1u);
                EXPECT_NE(lines[0].find("InputMessage eof reached"), std::string::npos) << lines[0];
                run(next);
                EXPECT_EQ(hooks(), "onBossCooldown {}");
            }
            run(c.message);
            EXPECT_EQ(hooks(), c.hooks);
        }
    }

    int64_t m_millis{ Start };
    int64_t m_seconds{ 1'700'000'000 };
};

std::string partyAnalyzer(uint8_t members, const std::string& rest)
{
    Bytes message;
    message.u8(0x2B).u32(3600).u32(77).u8(1).u8(members);
    for (uint8_t i = 0; i < members; ++i)
        message.u32(100u + i).u8(i).u64(1ull << 40).u64(20).u64(30).u64(40);
    return message.raw(rest).bytes();
}

const std::string memberTable = "{damage=30,healing=40,highlight=0,loot=1099511627776,memberID=100,supply=20}";

std::vector<Case> trackerCases()
{
    const std::string mission = Bytes().string("Quest").string("Mission").string("Go").bytes();
    return {
        { "analyzer without members or names reads no name count", 1412, {}, partyAnalyzer(0, Bytes().u8(0).bytes()),
          "onPartyAnalyzer 3600 77 1 {} {}" },
        { "analyzer with a member and its name", 1412, {},
          partyAnalyzer(1, Bytes().u8(1).u8(1).u32(100).string("Ann").bytes()),
          "onPartyAnalyzer 3600 77 1 {" + memberTable + "} {{memberID=100,memberName=Ann}}" },
        { "analyzer with a names flag but no names", 1412, {}, partyAnalyzer(0, Bytes().u8(2).u8(0).bytes()),
          "onPartyAnalyzer 3600 77 1 {} {}" },
        { "no boss cooldowns", 1412, {}, Bytes().u8(0xBD).u16(0).bytes(), "onBossCooldown {}" },
        { "boss cooldowns in message order", 1412, {},
          Bytes().u8(0xBD).u16(2).u32(9).u64((1ull << 40) + 1).u32(4).u64(0).bytes(),
          "onBossCooldown {{bossRaceId=9,cooldownTime=1099511627777},{bossRaceId=4,cooldownTime=0}}" },
        { "tracker list at 1409: no quest id", 1409, {}, Bytes().u8(0xD0).u8(1).u8(5).u8(1).u16(7).raw(mission).bytes(),
          "onQuestTracker 5 {{0,7,Quest,Mission,Go}}" },
        { "tracker list at 1410: the mission id comes first", 1410, {},
          Bytes().u8(0xD0).u8(1).u8(5).u8(2).u16(7).u16(3).raw(mission).u16(8).u16(4).raw(mission).bytes(),
          "onQuestTracker 5 {{3,7,Quest,Mission,Go},{4,8,Quest,Mission,Go}}" },
        { "tracker update at 1400: no quest id or name", 1400, {}, Bytes().u8(0xD0).u8(0).u16(7).string("Mission").string("Go").bytes(),
          "onUpdateQuestTracker 0 7  Mission Go" },
        { "tracker update at 1410: the quest id comes first", 1410, {},
          Bytes().u8(0xD0).u8(0).u16(3).u16(7).raw(mission).bytes(), "onUpdateQuestTracker 3 7 Quest Mission Go" },
    };
}

TEST_F(RewardsTasksTest, PartyAnalyzerBossCooldownsAndQuestTracker)
{
    expectCases(trackerCases());
}

TEST_F(RewardsTasksTest, TrackerCutsFailWithoutAHookAndKeepTheThrottle)
{
    expectEveryCutFails(trackerCases());
}

// One update a second reaches the window; the ones between are read whole.
TEST_F(RewardsTasksTest, PartyAnalyzerDeliversOnceASecond)
{
    const std::string message = partyAnalyzer(1, Bytes().u8(0).bytes());
    const std::string delivered = "onPartyAnalyzer 3600 77 1 {" + memberTable + "} {}";
    struct Step
    {
        int64_t at;
        std::string hooks;
    };
    const std::vector<Step> steps = { { Start, delivered }, { Start + 400, "" }, { Start + 999, "" }, { Start + 1000, delivered } };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.at);
        m_millis = step.at;
        const Run result = run(message);
        EXPECT_EQ(result.handlerEnds, (std::vector<int>{ static_cast<int>(message.size()) }));
        EXPECT_EQ(hooks(), step.hooks);
    }
}

// An unknown kind's bytes cannot be read, so the rest of the message goes.
TEST_F(RewardsTasksTest, UnknownQuestTrackerKindWarnsAndDropsTheRest)
{
    const std::string message = Bytes().u8(0xD0).u8(2).u8(0xBD).u16(0).bytes();
    const Run result = run(message);
    EXPECT_EQ(result.handlerEnds, (std::vector<int>{ static_cast<int>(message.size()) }));
    EXPECT_EQ(hooks(), "");
    const std::vector<std::string> lines = takeLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("[ProtocolGame::parseQuestTracker] Unknown kind 2"), std::string::npos) << lines[0];
}

// A count far beyond the bytes fails on the read, before anything is kept for it.
TEST_F(RewardsTasksTest, HugeBossCooldownCountWithFewBytesFails)
{
    run(Bytes().u8(0xBD).u16(65535).u32(1).u64(2).u32(3).bytes());
    EXPECT_EQ(hooks(), "");
    const std::vector<std::string> lines = takeLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("InputMessage eof reached"), std::string::npos) << lines[0];
}

} // namespace
} // namespace qentest
