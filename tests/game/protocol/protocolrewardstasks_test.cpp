#include "game/kit/casetabletest.h"
#include "game/kit/protocolcasetables.h"
#include "game/kit/servermessagebuilder.h"
#include "game/protocol/readerstest.h"

#include "net/gamefeature.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace qentest {
namespace {

using Bytes = ServerMessageBuilder;

using Case = ProtocolCase;

constexpr int64_t Start = 50'000;
constexpr uint32_t TaskClockNow = 1'700'000'000;

// Races 10 (twice) and 5, 30 both as a boss and not, 20 only as a boss,
// and an id past 16 bits.
RaceType taskRace(uint32_t id, bool boss)
{
    RaceType race;
    race.raceId = id;
    race.name = "race" + std::to_string(id);
    race.hasCategory = true;
    race.category = 1;
    race.boss = boss;
    return race;
}

// The reader types with those races, from the folder, a search path of g_resources.
bool loadTaskTypes(const std::filesystem::path& folder)
{
    FixtureTypes types = readerTypes();
    types.races = { taskRace(10, false), taskRace(5, false), taskRace(10, false), taskRace(20, true), taskRace(30, true), taskRace(30, false),
                    taskRace(70000, false) };
    g_gameHook.setClientVersion(FixtureTypes::Version);
    g_gameHook.setFeature(Kvc::GameEnhancedAnimations, true);
    writeDiskFile(folder / "tasks.dat", types.dat());
    types.writeRaceTable(folder);
    return g_things.loadDat("/tasks.dat") && g_things.loadStaticData("/");
}

// Over the reader types, with both clocks in the test's hands.
class RewardsTasksTest : public CaseTableTest<ReadersTest>
{
protected:
    void SetUp() override
    {
        CaseTableTest::SetUp();
        m_game->setMillisSource([this] { return m_millis; });
        m_game->setCalendarSource([this] { return m_seconds; });
        m_game->receive("");
        ASSERT_TRUE(loadTaskTypes(m_types.path()));
        listenAll({ "onPartyAnalyzer", "onBossCooldown", "onQuestTracker", "onUpdateQuestTracker", "onDailyReward",
                    "onOpenRewardWall", "onDailyRewardCollectionState", "onRewardHistory", "onWeeklyTaskData",
                    "onTaskHuntingShopData", "onBountyTaskData", "onBountyPreferredData", "onDestinyWheel" });
        takeLines();
        m_next = Bytes().u8(0xBD).u16(0).bytes();
        m_nextHooks = "onBossCooldown {}";
    }

    // The throttles see a second pass before each case.
    void use(const Case& c) override
    {
        CaseTableTest::use(c);
        m_millis += 1000;
    }
    std::vector<std::string> caseLog() override { return takeLines(); }

    int64_t m_millis{ Start };
    int64_t m_seconds{ TaskClockNow };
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


std::string day(int mode, int toSelect, const std::string& items, const std::string& bundles)
{
    return "{bundleItems={" + bundles + "},itemsToSelect=" + std::to_string(toSelect) + ",redeemMode=" + std::to_string(mode) +
           ",selectableItems={" + items + "}}";
}

std::vector<Case> dailyRewardCases()
{
    const std::string wallHead = Bytes().u8(0xE2).u8(1).u32(2).u8(3).bytes();
    return {
        { "no days: the bonus count follows", 1412, {}, Bytes().u8(0xE4).u8(0).u8(0).u8(3).bytes(),
          "onDailyReward {bonuses={},days=0,freeRewards={},maxUnlockableDragons=3,premiumRewards={}}" },
        { "a pick of nothing, then a mode without more bytes", 1412, {},
          Bytes().u8(0xE4).u8(1).u8(1).u8(2).u8(0).u8(5).u8(1).string("Shrine").u8(7).u8(0).bytes(),
          "onDailyReward {bonuses={{id=7,name=Shrine}},days=1,freeRewards={" + day(1, 2, "", "") +
              "},maxUnlockableDragons=0,premiumRewards={" + day(5, 0, "", "") + "}}" },
        { "every bundle type, then a pick of one", 1412, {},
          Bytes().u8(0xE4).u8(1).u8(2).u8(4).u8(1).u16(100).string("Sword").u8(2).u8(2).u8(3).u8(3).u16(50).u8(7)
              .u8(1).u8(1).u8(1).u16(200).string("Shield").u32(1500).u8(0).u8(1).bytes(),
          "onDailyReward {bonuses={},days=1,freeRewards={" +
              day(2, 0, "",
                  "{bundleType=1,count=2,itemId=100,name=Sword},{bundleType=2,count=3,itemId=0,name=Prey Wildcards},"
                  "{bundleType=3,count=0,itemId=50,name=XP Boost},{bundleType=7,count=0,itemId=0,name=}") +
              "},maxUnlockableDragons=1,premiumRewards={" + day(1, 1, "{itemId=200,name=Shield,weight=1500}", "") + "}}" },
        { "wall, flag set, no second value", 1412, {}, Bytes().raw(wallHead).u8(1).string("Open").u8(0).u16(9).bytes(),
          "onOpenRewardWall 1 2 3 1 Open 0 0 9 0" },
        { "wall, flag set with the second value", 1412, {}, Bytes().raw(wallHead).u8(1).string("Open").u8(1).u16(4).u16(9).bytes(),
          "onOpenRewardWall 1 2 3 1 Open 4 0 9 0" },
        { "wall, flag clear", 1412, {}, Bytes().raw(wallHead).u8(0).u8(5).u32(600).u16(4).u16(9).bytes(),
          "onOpenRewardWall 1 2 3 0  4 600 9 5" },
        { "collection state", 1412, {}, Bytes().u8(0xDE).u8(2).bytes(), "onDailyRewardCollectionState 2" },
        { "empty history", 1412, {}, Bytes().u8(0xE5).u8(0).bytes(), "onRewardHistory {}" },
        { "history flag 2 is true", 1412, {},
          Bytes().u8(0xE5).u8(2).u32(1700000000).u8(2).string("Claimed").u16(7).u32(5).u8(0).string("").u16(0).bytes(),
          "onRewardHistory {{1700000000,true,Claimed,7},{5,false,,0}}" },
    };
}

TEST_F(RewardsTasksTest, DailyRewardWallAndHistory)
{
    expectCases(dailyRewardCases());
}

TEST_F(RewardsTasksTest, DailyRewardCutsFailWithoutAHook)
{
    expectEveryCutFails(dailyRewardCases());
}

struct Weekly
{
    uint16_t genericTotal{ 0 };
    uint16_t genericCurrent{ 0 };
    std::vector<std::string> kills;
    std::vector<std::string> deliveries;
    uint8_t rawDifficulty{ 0 };
    uint8_t finished{ 0 };
    uint8_t rawUnlocked{ 0 };
    uint32_t end{ 0 };
    uint8_t extraSlot{ 0 };

    std::string bytes() const
    {
        Bytes message;
        message.u8(0x5B).u8(1).u16(genericTotal).u16(genericCurrent).u8(static_cast<uint8_t>(kills.size()));
        for (const std::string& kill : kills)
            message.raw(kill);
        message.u8(static_cast<uint8_t>(deliveries.size()));
        for (const std::string& delivery : deliveries)
            message.raw(delivery);
        return message.u8(rawDifficulty).u32(1000).u32(2000).u8(3).u8(4).u8(finished).u8(rawUnlocked).u32(end).u8(extraSlot)
            .u32(50).u32(60).bytes();
    }
};

std::string summary(int difficulty, int days, int slots, int extra, int unlocked, int finished)
{
    return "{completedDeliveryTasks=4,completedKillTasks=3,currentPlayerLevel=" + std::string("LEVEL") +
           ",difficulty=" + std::to_string(difficulty) + ",extraSlot=" + std::to_string(extra) +
           ",maxDeliveryExperience=2000,maxExperience=1000,pointsEarned=50,remainingDays=" + std::to_string(days) +
           ",soulsealsEarned=60,totalTaskSlots=" + std::to_string(slots) + ",unlockedDifficulty=" + std::to_string(unlocked) +
           ",weeklyProgressFinished=" + std::to_string(finished) + "}";
}

std::string shopOffer(int id, int type, const std::string& title, int price, int bought, int lookType, int addons, int itemId,
                      int purchases, int nextCost)
{
    const std::string description = title.empty() ? "" : "Desc";
    return "{bought=" + std::to_string(bought) + ",currentPurchases=" + std::to_string(purchases) + ",description=" + description +
           ",id=" + std::to_string(id) + ",itemId=" + std::to_string(itemId) + ",lookAddons=" + std::to_string(addons) +
           ",lookType=" + std::to_string(lookType) + ",maxPurchases=0,nextCost=" + std::to_string(nextCost) +
           ",offerType=" + std::to_string(type) + ",price=" + std::to_string(price) + ",title=" + title + "}";
}

std::vector<Case> weeklyAndShopCases()
{
    const std::string kill = Bytes().u16(10).u16(5).u16(5).bytes();
    const std::string claimed = Bytes().u8(1).u16(300).u8(9).u8(9).u32(10).u32(0).u8(1).bytes();
    const std::string delivering = Bytes().u8(2).u16(301).u8(0).u8(0).u32(10).u32(3).u8(0).bytes();
    Weekly empty;
    empty.rawDifficulty = 2;
    empty.rawUnlocked = 255;
    Weekly generic;
    generic.genericCurrent = 5;
    generic.rawDifficulty = 255;
    generic.rawUnlocked = 3;
    generic.extraSlot = 1;
    Weekly full;
    full.genericTotal = 40;
    full.genericCurrent = 40;
    full.kills = { kill };
    full.deliveries = { claimed, delivering };
    full.rawDifficulty = 9;
    full.finished = 2;
    full.rawUnlocked = 9;
    const std::string text = Bytes().string("Title").string("Desc").bytes();
    return {
        { "all counts 0: no difficulty yet, whatever the byte", 1412, {}, empty.bytes(), "onWeeklyTaskData " + summary(0, 0, 6, 0, 1, 0) + " {} {}" },
        { "generic kills 0 of 5 still lead the list; raw 255 gives 1", 1412, {}, generic.bytes(),
          "onWeeklyTaskData " + summary(1, 0, 9, 1, 4, 0) + " {{current=5,raceId=0,state=0,total=0}} {}" },
        { "done kills, a claimed delivery and one under way; raw 9 gives 4", 1412, {}, full.bytes(),
          "onWeeklyTaskData " + summary(4, 0, 6, 0, 4, 2) +
              " {{current=40,raceId=0,state=1,total=40},{current=5,raceId=10,state=1,total=5}}"
              " {{claimed=1,current=0,itemId=300,slotIndex=1,state=1,total=10},{claimed=0,current=3,itemId=301,slotIndex=2,state=0,total=10}}" },
        { "an empty shop", 1412, {}, Bytes().u8(0x5B).u8(2).u8(0).bytes(), "onTaskHuntingShopData {}" },
        { "shop offers of every layout", 1412, {},
          Bytes().u8(0x5B).u8(2).u8(6).u8(4).u16(0).u32(0).u8(0).u8(4).u16(3).u32(900).u8(4).u8(3).raw(text).u32(77).u32(88)
              .u32(500).u8(0).u8(0).raw(text).u32(78).u32(600).u8(4).u8(1).raw(text).u32(130).u32(700).u8(0).u8(2).raw(text)
              .u32(131).u8(3).u32(800).u8(4).bytes(),
          "onTaskHuntingShopData {" + shopOffer(0, 4, "", 0, 1, 0, 0, 0, 0, 0) + "," + shopOffer(1, 4, "", 900, 1, 0, 0, 0, 2, 900) +
              "," + shopOffer(2, 3, "Title", 500, 0, 0, 0, 77, 0, 0) + "," + shopOffer(3, 0, "Title", 600, 1, 0, 0, 78, 0, 0) + "," +
              shopOffer(4, 1, "Title", 700, 0, 130, 0, 0, 0, 0) + "," + shopOffer(5, 2, "Title", 800, 1, 131, 3, 0, 0, 0) + "}" },
    };
}

// The summaries name the local player's level.
std::vector<Case> weeklyAndShopCases(uint16_t level)
{
    std::vector<Case> cases = weeklyAndShopCases();
    for (Case& c : cases) {
        for (size_t at = c.hooks.find("LEVEL"); at != std::string::npos; at = c.hooks.find("LEVEL"))
            c.hooks.replace(at, 5, std::to_string(level));
    }
    return cases;
}

TEST_F(RewardsTasksTest, WeeklyTasksAndHuntingShop)
{
    player()->setLevel(42, 0);
    expectCases(weeklyAndShopCases(42));
}

TEST_F(RewardsTasksTest, WeeklyAndShopCutsFailWithoutAHook)
{
    player()->setLevel(42, 0);
    expectEveryCutFails(weeklyAndShopCases(42));
}

TEST_F(RewardsTasksTest, RemainingDaysRoundUpAndCapAt255)
{
    ASSERT_EQ(m_script.run("function g_game.onWeeklyTaskData(summary) log[#log + 1] = tostring(summary.remainingDays) end"), "");
    struct Period
    {
        uint32_t end;
        const char* days;
    };
    const std::vector<Period> periods = { { 0, "0" },          { TaskClockNow - 1, "0" },           { TaskClockNow, "0" },
                                          { TaskClockNow + 1, "1" },    { TaskClockNow + 86400, "1" },       { TaskClockNow + 86401, "2" },
                                          { TaskClockNow + 300 * 86400, "255" } };
    for (const Period& period : periods) {
        SCOPED_TRACE(period.end);
        Weekly weekly;
        weekly.end = period.end;
        run(weekly.bytes());
        EXPECT_EQ(hooks(), period.days);
    }
}

TEST_F(RewardsTasksTest, UnknownTaskBoardSubtypeIsAnError)
{
    for (const uint8_t subtype : { 3, 255 }) {
        SCOPED_TRACE(subtype);
        run(Bytes().u8(0x5B).u8(subtype).u8(0xBD).u16(0).bytes());
        EXPECT_EQ(hooks(), "");
        const std::vector<std::string> lines = takeLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("[ProtocolGame::parseTaskBoardData] Unknown subtype " + std::to_string(subtype)), std::string::npos)
            << lines[0];
    }
}

std::string bountyTask(uint8_t index, uint8_t state, uint8_t rarity)
{
    return Bytes().u8(index).u16(10).u16(50).u32(7000).u8(3).u16(20).u8(state).u8(rarity).bytes();
}

std::string bountyTable(int index, int active, int completed, int rarity)
{
    return "{currentKills=20,isActive=" + std::to_string(active) + ",isCompleted=" + std::to_string(completed) +
           ",raceId=10,rarity=" + std::to_string(rarity) + ",rewardPoints=3,rewardReroll=1,rewardXp=7000,taskIndex=" +
           std::to_string(index) + ",totalKills=50}";
}

std::string talisman(uint8_t level, uint16_t cost) { return Bytes().u8(level).u8(99).u8(1).u16(cost).bytes(); }

std::string talismanTable(int current, int next, int cost)
{
    return "{currentValue=" + std::to_string(current) + ",isActiveUpgrade=1,nextValue=" + std::to_string(next) +
           ",upgradeCost=" + std::to_string(cost) + "}";
}

std::vector<Case> bountyCases()
{
    const std::string preferred = " 0 {5,10,30}";
    return {
        { "states 0, 2, 3 and 4, rarity 7; claim byte 0; talismans at their caps", 1412, {},
          Bytes().u8(0x5B).u8(0).u8(4).raw(bountyTask(0, 0, 1)).raw(bountyTask(1, 2, 7)).raw(bountyTask(2, 3, 2)).raw(bountyTask(3, 4, 0))
              .u8(12).u8(0).u8(3).raw(talisman(26, 10)).raw(talisman(200, 10)).raw(talisman(0, 10)).raw(talisman(179, 10)).u8(0).bytes(),
          "onBountyTaskData {claimDaily=1,difficulty=4,rerollPoints=12} {" + bountyTable(0, 0, 0, 1) + "," + bountyTable(1, 1, 0, 2) +
              "," + bountyTable(2, 0, 1, 2) + "," + bountyTable(3, 0, 0, 0) + "} {" + talismanTable(1500, 1525, 10) + "," +
              talismanTable(5000, 0, 10) + "," + talismanTable(0, 250, 10) + "," + talismanTable(9950, 10000, 10) +
              "}; onBountyPreferredData {}" + preferred },
        { "no tasks; claim byte 5; levels 165, 166, a free upgrade and 20; three slots", 1412, {},
          Bytes().u8(0x5B).u8(0).u8(0).u8(0).u8(5).u8(255).raw(talisman(165, 5)).raw(talisman(166, 5)).raw(talisman(1, 0))
              .raw(talisman(20, 3)).u8(3).u8(1).u16(10).u16(5).u8(0).u16(0).u16(0).u8(2).u16(30).u16(30).bytes(),
          "onBountyTaskData {claimDaily=0,difficulty=1,rerollPoints=0} {} {" + talismanTable(4975, 5000, 5) + "," +
              talismanTable(5000, 0, 5) + "," + talismanTable(250, 0, 0) + "," + talismanTable(2000, 2050, 3) +
              "}; onBountyPreferredData {{locked=0,preferred=10,price=0,slot=1,unwanted=5},{locked=1,preferred=0,price=0,slot=2,unwanted=0},"
              "{locked=0,preferred=30,price=0,slot=3,unwanted=30}}" + preferred },
        { "level 0 of the damage upgrade with a cost", 1412, {},
          Bytes().u8(0x5B).u8(0).u8(0).u8(0).u8(0).u8(0).raw(talisman(0, 1)).raw(talisman(0, 1)).raw(talisman(0, 1)).raw(talisman(0, 1))
              .u8(0).bytes(),
          "onBountyTaskData {claimDaily=1,difficulty=1,rerollPoints=0} {} {" + talismanTable(0, 250, 1) + "," + talismanTable(0, 250, 1) +
              "," + talismanTable(0, 250, 1) + "," + talismanTable(0, 100, 1) + "}; onBountyPreferredData {}" + preferred },
    };
}

TEST_F(RewardsTasksTest, BountyTasksTalismansAndPreferredRaces)
{
    expectCases(bountyCases());
}

TEST_F(RewardsTasksTest, BountyCutsRaiseNeitherHook)
{
    expectEveryCutFails(bountyCases());
}

// The wheel's bytes after the slots: scrolls 7 and 8 (with a byte each
// when the version has them), then from `afterScrolls` on the gems and
// upgrades; `end` closes the message.
struct Wheel
{
    bool scrollPoints{ false };
    std::string afterScrolls;
    std::string end;

    std::string bytes() const
    {
        Bytes message;
        message.u8(0x5F).u32(9).u8(1).u8(2).u8(4).u16(100).u16(20);
        for (uint16_t slot = 0; slot < 36; ++slot)
            message.u16(slot);
        message.u16(2).u16(7);
        if (scrollPoints)
            message.u8(1);
        message.u16(8);
        if (scrollPoints)
            message.u8(2);
        message.raw(afterScrolls);
        // Active gem 3; gems of types 0, 1 and 2; position 3 twice.
        message.u8(1).u16(3).u16(3).u16(50).u8(1).u8(2).u8(0).u8(5).u16(51).u8(0).u8(3).u8(1).u8(5).u8(6)
            .u16(52).u8(1).u8(1).u8(2).u8(5).u8(6).u8(7);
        message.u8(2).u8(3).u8(1).u8(3).u8(5).u8(1).u8(4).u8(9);
        return message.raw(end).bytes();
    }
};

std::string keyed(const std::vector<std::string>& values)
{
    std::string table = "{";
    for (size_t i = 0; i < values.size(); ++i)
        table += (i ? "," : "") + std::string("[") + std::to_string(i + 1) + "]=" + values[i];
    return table + "}";
}

std::string wheelHook()
{
    std::vector<std::string> slots;
    for (int slot = 0; slot < 36; ++slot)
        slots.push_back(std::to_string(slot));
    auto gem = [](int id, int locked, int domain, int type, int regular, int supreme) {
        return "{gemDomain=" + std::to_string(domain) + ",gemID=" + std::to_string(id) + ",gemType=" + std::to_string(type) +
               ",lesserBonus=5,locked=" + std::to_string(locked) + ",regularBonus=" + std::to_string(regular) +
               ",supremeBonus=" + std::to_string(supreme) + "}";
    };
    return "onDestinyWheel 9 1 2 4 100 20 " + keyed(slots) + " {[1]=7,[2]=8} {[1]=3} " +
           keyed({ gem(50, 1, 2, 0, 0, 0), gem(51, 0, 3, 1, 6, 0), gem(52, 1, 1, 2, 6, 7) }) + " {[3]=5} {[4]=9} 0";
}

std::vector<Case> wheelCases()
{
    using namespace Kvc;
    const std::string hook = wheelHook();
    return {
        { "can-view 0 reads no more", 1412, {}, Bytes().u8(0x5F).u32(9).u8(0).bytes(), "onDestinyWheel 9 0 0 0 0 0 {} {} {} {} {} {} 0" },
        { "1499: scroll ids alone", 1499, {}, Wheel{}.bytes(), hook },
        { "1500: a byte after each scroll id", 1500, {}, Wheel{ true, "", "" }.bytes(), hook },
        { "1509: no achievement byte", 1509, {}, Wheel{ true, "", "" }.bytes(), hook },
        { "1510: the achievement byte", 1510, {}, Wheel{ true, "", Bytes().u8(4).bytes() }.bytes(), hook },
        { "the monk flag", 1412, { GameVocationMonk }, Wheel{ false, Bytes().u8(1).bytes(), "" }.bytes(), hook },
        { "the task board's value", 1412, { GameTaskboard }, Wheel{ false, Bytes().u16(0xABCD).bytes(), "" }.bytes(), hook },
        { "both", 1412, { GameVocationMonk, GameTaskboard }, Wheel{ false, Bytes().u8(0).u16(1).bytes(), "" }.bytes(), hook },
    };
}

TEST_F(RewardsTasksTest, WheelWindow)
{
    showKeysAndThings();
    expectCases(wheelCases());
}

TEST_F(RewardsTasksTest, WheelCutsFailWithoutAHook)
{
    showKeysAndThings();
    expectEveryCutFails(wheelCases());
}

// The bytes after a wheel are the next message, not the wheel's leftovers.
TEST_F(RewardsTasksTest, MessageAfterAWheelIsRead)
{
    useShape(ProtocolShape(1509, {}));
    const std::string wheel = Wheel{ true, "", "" }.bytes();
    const std::string next = Bytes().u8(0xBD).u16(0).bytes();
    showKeysAndThings();
    const Run result = run(wheel + next);
    EXPECT_EQ(result.handlerEnds, (std::vector<int>{ static_cast<int>(wheel.size()), static_cast<int>(wheel.size() + next.size()) }));
    EXPECT_EQ(hooks(), wheelHook() + "; onBossCooldown {}");
    EXPECT_EQ(takeLines(), std::vector<std::string>{});
}

TEST_F(RewardsTasksTest, WheelRequests)
{
    std::string save = Bytes().u8(0x62).bytes();
    std::vector<uint16_t> ten;
    for (uint16_t value = 1; value <= 36; ++value) {
        if (value <= 10)
            ten.push_back(value);
        save += Bytes().u16(value <= 10 ? value : 0).bytes();
    }
    save += Bytes().u8(0).u8(1).u16(5).u8(0).u8(1).u16(0).u8(0).bytes();
    struct Request
    {
        const char* name;
        std::function<void()> send;
        std::vector<std::string> bodies;
        size_t errors;
    };
    const std::vector<Request> requests = {
        { "open", [&] { m_game->sendOpenWheel(70000); }, { Bytes().u8(0x61).u32(70000).bytes() }, 0 },
        { "save 10 values, green and aqua empty", [&] { m_game->sendApplyWheelPoints(ten, 0xFFFF, 5, 0xFFFF, 0); }, { save }, 0 },
        { "save ignores values past 36", [&] { m_game->sendApplyWheelPoints(std::vector<uint16_t>(40, 0), 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF); },
          { Bytes().u8(0x62).raw(std::string(72, '\0')).u8(0).u8(0).u8(0).u8(0).u8(0).bytes() }, 0 },
        { "action 0 sends 16 bits", [&] { m_game->sendWheelGemAction(0, 300, 7); }, { Bytes().u8(0xE7).u8(0).u16(300).bytes() }, 0 },
        { "action 3 too", [&] { m_game->sendWheelGemAction(3, 300, 7); }, { Bytes().u8(0xE7).u8(3).u16(300).bytes() }, 0 },
        { "action 1 sends a byte", [&] { m_game->sendWheelGemAction(1, 255, 7); }, { Bytes().u8(0xE7).u8(1).u8(255).bytes() }, 0 },
        { "action 1 refuses 300", [&] { m_game->sendWheelGemAction(1, 300, 7); }, {}, 1 },
        { "action 4 adds the position", [&] { m_game->sendWheelGemAction(4, 5, 2); }, { Bytes().u8(0xE7).u8(4).u8(5).u8(2).bytes() }, 0 },
        { "action 4 refuses 256", [&] { m_game->sendWheelGemAction(4, 256, 2); }, {}, 1 },
    };
    for (const Request& request : requests) {
        SCOPED_TRACE(request.name);
        m_game->takeSent();
        takeLines();
        request.send();
        EXPECT_EQ(m_game->takeSent(), request.bodies);
        const std::vector<std::string> lines = takeLines();
        ASSERT_EQ(lines.size(), request.errors);
        if (request.errors) {
            EXPECT_NE(lines[0].find("does not fit a byte"), std::string::npos) << lines[0];
        }
    }
}

const bool rewardsRegistered =
    ProtocolCaseTables::add({ "trackers", trackerCases, loadTaskTypes }) &&
    ProtocolCaseTables::add({ "daily reward", dailyRewardCases, loadTaskTypes }) &&
    ProtocolCaseTables::add({ "weekly tasks and shop", [] { return weeklyAndShopCases(1); }, loadTaskTypes }) &&
    ProtocolCaseTables::add({ "bounty", bountyCases, loadTaskTypes }) && ProtocolCaseTables::add({ "wheel", wheelCases, loadTaskTypes });

} // namespace
} // namespace qentest
