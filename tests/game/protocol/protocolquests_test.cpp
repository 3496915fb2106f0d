#include "game/kit/assetmessages.h"
#include "game/kit/casetabletest.h"
#include "game/kit/protocolcasetables.h"
#include "game/kit/servermessagebuilder.h"
#include "game/protocol/readerstest.h"

#include "game/things/types/thingtypemanager.h"
#include "net/gamefeature.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace qentest {
namespace {

using Bytes = ServerMessageBuilder;

using Case = ProtocolCase;

constexpr uint16_t MarketItem = ReaderItemEnd;
constexpr uint8_t MarketCategory = 17;

// Look type 0 and item 0: the invisible outfit, three bytes at 772.
const std::string questInvisible = Bytes().u8(0).u16(0).bytes();
const std::string questInvisibleTable = "{auxType=13,body=0,feet=0,head=0,legs=0,type=0}";

RaceType race(uint32_t id, const std::string& name, bool hasCategory, uint32_t category, bool boss = false)
{
    RaceType race;
    race.raceId = id;
    race.name = name;
    race.hasCategory = hasCategory;
    race.category = category;
    race.boss = boss;
    race.outfit.type = static_cast<uint16_t>(id);
    return race;
}

// The reader types with one item that has a market name, and a race table
// of monsters, a race without a category, a boss and an id out of range.
FixtureTypes questTypes()
{
    FixtureTypes types = readerTypes();
    types.items.push_back(FixtureType().flag(
        ThingAttrMarket, Bytes().u16(MarketCategory).u16(0).u16(0).string("sword").u16(0).u16(0).bytes()));
    types.races = { race(10, "Rat", true, 3), race(11, "", true, 0), race(12, "Ghost", false, 0),
                    race(13, "Dragon", true, 300), race(20, "Boss", true, 1, true), race(70000, "Far", true, 1) };
    return types;
}

// Loads questTypes() from the folder, a search path of g_resources.
bool loadQuestTypes(const std::filesystem::path& folder)
{
    const FixtureTypes types = questTypes();
    g_gameHook.setClientVersion(FixtureTypes::Version);
    g_gameHook.setFeature(Kvc::GameEnhancedAnimations, true);
    writeDiskFile(folder / "quests.dat", types.dat());
    types.writeRaceTable(folder);
    return g_things.loadDat("/quests.dat") && g_things.loadStaticData("/");
}

std::string raceOutfit(int type) { return "{auxType=0,body=0,feet=0,head=0,legs=0,type=" + std::to_string(type) + "}"; }

std::string soulseal(const std::string& name, int id, int points, int category, bool done, int lookType)
{
    return "{category=" + std::to_string(category) + ",done=" + (done ? "true" : "false") + ",name=" + name +
           ",outfit=" + raceOutfit(lookType) + ",raceId=" + std::to_string(id) + ",soulsealPoints=" + std::to_string(points) + "}";
}

// Over questTypes(), with items shown as "item<id>x<count>".
class QuestsTest : public CaseTableTest<ReadersTest>
{
protected:
    void SetUp() override
    {
        CaseTableTest::SetUp();
        ASSERT_TRUE(loadQuestTypes(m_types.path()));
        m_game->receive("");
        ASSERT_EQ(m_script.run(R"(
            local plainShow = show
            function show(value)
                if type(value) == 'userdata' then return 'item' .. value:getId() .. 'x' .. value:getCount() end
                return plainShow(value)
            end
        )"),
                  "");
        listenAll({ "onQuestLog", "onQuestLine", "onParseSendBosstiary", "onParseBosstiarySlots", "onSoulsealsData",
                    "onReceiveExivaOptions", "onWeaponProficiency", "onWeaponProficiencyExperience", "onUpdateBlessDialog",
                    "onProcessHighscores", "onLootStats", "onSupplyTracker", "onImpactTracker", "onKillTracker" });
        takeLines();
        m_next = Bytes().u8(0xCE).u16(7).bytes();
        m_nextHooks = "onSupplyTracker 7";
    }

    std::vector<std::string> caseLog() override { return takeLines(); }
};

std::vector<Case> questCases()
{
    using namespace Kvc;
    const std::string mission = Bytes().string("Find").string("the key").bytes();
    const std::string slotData = Bytes().u8(1).u32(25).u16(150).u8(2).u8(3).u32(9000).u8(0).bytes();
    const std::string slotTable = "{bossRace=1,bossRaceRepeat=3,inactive=0,killBonus=2,killCount=25,lootBonus=150,removePrice=9000}";
    const std::string slotsHead = Bytes().u32(100).u32(250).u16(5).u16(10).bytes();
    const std::string blessValues = Bytes().u8(1).u8(2).u8(3).u8(4).u8(5).u8(6).u8(7).u8(8).u8(9).bytes();
    // The dialog's keys in sorted order around its two lists.
    auto bless = [](const std::string& blesses, const std::string& logs, int total) {
        return "onUpdateBlessDialog {aol=9,blesses=" + blesses + ",equipPveLoss=7,equipPvpLoss=6,logs=" + logs +
               ",premium=1,promotion=2,pveExpLoss=5,pvpMaxXpLoss=4,pvpMinXpLoss=3,skull=8,totalBless=" + std::to_string(total) + "}";
    };
    auto soulseals = [](std::vector<uint16_t> ids) {
        Bytes message;
        message.u8(0xBA).u16(static_cast<uint16_t>(ids.size()));
        for (const uint16_t id : ids)
            message.u16(id);
        return message.bytes();
    };
    const std::string rat = soulseal("Rat", 10, 40, 3, true, 10);
    const std::string unnamed = soulseal("11", 11, 10, 0, false, 11);
    const std::string dragon = soulseal("Dragon", 13, 3010, 255, false, 13);
    const std::string perks = Bytes().u8(2).u8(1).u8(2).u8(3).u8(4).bytes();
    return {
        { "quest log", 772, {}, Bytes().u8(0xF0).u16(2).u16(1).string("Intro").u8(1).u16(2).string("Main").u8(0).bytes(),
          "onQuestLog {{1,Intro,true},{2,Main,false}}" },
        { "quest line at 1199 has no mission ids", 1199, {}, Bytes().u8(0xF1).u16(5).u8(1).raw(mission).bytes(),
          "onQuestLine 5 {{Find,the key,0}}" },
        { "quest line at 1200 has them", 1200, {}, Bytes().u8(0xF1).u16(5).u8(1).u16(7).raw(mission).bytes(),
          "onQuestLine 5 {{Find,the key,7}}" },
        { "boss list at 1319: ten bytes an entry", 1319, {}, Bytes().u8(0x73).u16(1).u32(300).u8(2).u32(50).u8(9).bytes(),
          "onParseSendBosstiary {{category=2,isTrackerActived=0,kills=50,raceId=300}}" },
        { "boss list at 1320: eleven", 1320, {}, Bytes().u8(0x73).u16(1).u32(300).u8(2).u32(50).u8(9).u8(1).bytes(),
          "onParseSendBosstiary {{category=2,isTrackerActived=1,kills=50,raceId=300}}" },
        { "slot one unlocked with boss 0 has no data; a locked slot neither", 1320, {},
          Bytes().u8(0x62).raw(slotsHead).u8(1).u32(0).u8(1).u32(5).raw(slotData).u8(0).u32(9).u8(1).u16(1).u32(77).u8(4).bytes(),
          "onParseBosstiarySlots {boostedBossId=9,bossIdSlotOne=0,bossIdSlotTwo=5,bossesUnlocked=true,"
          "bossesUnlockedData={{bossId=77,bossRace=4}},currentBonus=5,isSlotOneUnlocked=true,isSlotTwoUnlocked=true,"
          "isTodaySlotUnlocked=false,nextBonus=10,playerPoints=100,slotTwoData=" + slotTable + ",totalPointsNextBonus=250}" },
        { "every slot with its data, no unlocked bosses", 1320, {},
          Bytes().u8(0x62).raw(slotsHead).u8(1).u32(3).raw(slotData).u8(0).u32(4).u8(1).u32(5).raw(slotData).u8(0).bytes(),
          "onParseBosstiarySlots {boostedBossId=5,bossIdSlotOne=3,bossIdSlotTwo=4,bossesUnlocked=false,bossesUnlockedData={},"
          "currentBonus=5,isSlotOneUnlocked=true,isSlotTwoUnlocked=false,isTodaySlotUnlocked=true,nextBonus=10,playerPoints=100,"
          "slotOneData=" + slotTable + ",todaySlotData=" + slotTable + ",totalPointsNextBonus=250}" },
        { "soulseals: id 0 ignored, a repeat once, a boss last and done", 1320, { GameTaskboard }, soulseals({ 0, 10, 10, 20 }),
          "onSoulsealsData {" + rat + "," + unnamed + "," + dragon + "," + soulseal("Boss", 20, 20, 1, true, 20) + "}" },
        { "soulseals: a race without a category, or none at all, gives no points", 1320, { GameTaskboard }, soulseals({ 12 }),
          "onSoulsealsData {" + soulseal("Rat", 10, 40, 3, false, 10) + "," + unnamed + "," + dragon + "," +
              soulseal("Ghost", 12, 0, 0, true, 12) + "}" },
        { "soulseals: an id the table lacks is named by its number", 1320, { GameTaskboard }, soulseals({ 999 }),
          "onSoulsealsData {" + soulseal("Rat", 10, 40, 3, false, 10) + "," + unnamed + "," + dragon + "," +
              soulseal("999", 999, 0, 0, true, 0) + "}" },
        { "exiva's ten arguments", 1281, {},
          Bytes().u8(0xCA).u8(1).u8(0).u8(1).u8(0).u8(1).u8(0).u16(1).string("Alice").u16(0).u16(1).string("Guild").u16(2)
              .string("Old").string("Older").bytes(),
          "onReceiveExivaOptions true false true false true false {Alice} {} {Guild} {Old,Older}" },
        { "proficiency of item 0", 1500, {}, Bytes().u8(0xC4).u16(0).u32(500).raw(perks).bytes(),
          "onWeaponProficiency 0 500 {{1,2},{3,4}} 32" },
        { "proficiency of an item without a market name", 1500, {}, Bytes().u8(0xC4).u16(PlainItem).u32(500).u8(0).bytes(),
          "onWeaponProficiency 100 500 {} 32" },
        { "proficiency of an item past the types", 1500, {}, Bytes().u8(0xC4).u16(60000).u32(500).u8(0).bytes(),
          "onWeaponProficiency 60000 500 {} 32" },
        { "proficiency of a market item", 1500, {}, Bytes().u8(0xC4).u16(MarketItem).u32(1).u8(0).bytes(),
          "onWeaponProficiency " + std::to_string(MarketItem) + " 1 {} " + std::to_string(MarketCategory) },
        { "proficiency experience", 1500, {}, Bytes().u8(0x5C).u16(PlainItem).u32(70000).u8(2).bytes(),
          "onWeaponProficiencyExperience 100 70000 true" },
        { "an empty bless dialog", 1281, {}, Bytes().u8(0x9B).u8(0).raw(blessValues).u8(0).bytes(),
          bless("{}", "{}", 0) },
        { "a bless dialog with a bless and a log", 1281, {},
          Bytes().u8(0x9B).u8(1).u16(0x0102).u8(3).u8(1).raw(blessValues).u8(1).u32(1700000000).u8(2).string("bought").bytes(),
          bless("{{blessBitwise=258,playerBlessCount=3,store=1}}", "{{colorMessage=2,historyMessage=bought,timestamp=1700000000}}", 1) },
    };
}

TEST_F(QuestsTest, QuestBossSoulsealExivaProficiencyAndBlessWindows)
{
    expectCases(questCases());
}

// Bytes of every layout, read without a hook or a line.
std::vector<Case> unusedCases()
{
    using namespace Kvc;
    auto hunting = [](uint8_t state, const std::string& body) {
        return Bytes().u8(0xBB).u8(1).u8(state).raw(body).u32(600).bytes();
    };
    auto house = [](uint8_t state, const std::string& body) {
        return Bytes().u8(0xC7).u16(1).u32(42).u8(0).u8(state).raw(body).bytes();
    };
    const std::string bidder = Bytes().string("Bob").u32(1).bytes();
    return {
        { "premium trigger at 1096 has a last byte", 1096, {}, Bytes().u8(0x9E).u8(2).u8(1).u8(2).u8(3).bytes(), "" },
        { "premium trigger at 1097 has none", 1097, {}, Bytes().u8(0x9E).u8(2).u8(1).u8(2).bytes(), "" },
        { "items price at 1280: four-byte prices", 1280, {}, Bytes().u8(0xCD).u16(2).u16(PlainItem).u32(5).u16(0).u32(6).bytes(), "" },
        { "items price at 1281 without a classification: eight-byte prices", 1281, {},
          Bytes().u8(0xCD).u16(2).u16(PlainItem).u64(5).u16(0).u64(6).bytes(), "" },
        { "bosstiary data", 1320, {}, "\x61" + std::string(36, '\x07'), "" },
        { "hunting task state 0", 1285, {}, hunting(0, Bytes().u8(1).bytes()), "" },
        { "hunting task state 1", 1285, {}, hunting(1, ""), "" },
        { "hunting task state 2", 1285, {}, hunting(2, Bytes().u16(2).u16(10).u8(1).u16(11).u8(2).bytes()), "" },
        { "hunting task state 3", 1285, {}, hunting(3, Bytes().u16(0).bytes()), "" },
        { "hunting task state 4", 1285, {}, hunting(4, Bytes().u16(1).u8(2).u16(3).u16(4).u8(5).bytes()), "" },
        { "hunting task state 5 at 1284", 1284, {}, hunting(5, Bytes().u16(1).u8(2).u16(3).u16(4).bytes()), "" },
        { "hunting task state 5 at 1285", 1285, {}, hunting(5, Bytes().u16(1).u8(2).u16(3).u16(4).u8(5).bytes()), "" },
        { "hunting task state 9: slot, state and the last four bytes", 1285, {}, hunting(9, ""), "" },
        { "hunting basics without the task board", 1285, {},
          Bytes().u8(0xBA).u16(1).u16(10).u8(1).u8(1).u8(1).u8(2).u16(3).u16(4).u16(5).u16(6).bytes(), "" },
        { "house auction message kind 0", 1300, {}, Bytes().u8(0xC3).u32(42).u8(0).u8(1).bytes(), "" },
        { "house auction message kind 1", 1300, {}, Bytes().u8(0xC3).u32(42).u8(1).u8(1).u8(2).bytes(), "" },
        { "houses info", 1300, {}, Bytes().u8(0xC6).u32(1).raw(std::string(7, '\x02')).u32(3).u16(2).u32(4).u32(5).bytes(), "" },
        { "house list state 0 with a text and b", 1300, {},
          house(0, Bytes().string("Bob").u8(1).u8(0).u32(1).u64(2).u64(3).bytes()), "" },
        { "house list state 0 with an empty text whatever b says", 1300, {}, house(0, Bytes().string("").u8(1).u8(0).bytes()), "" },
        { "house list state 1", 1300, {}, house(1, ""), "" },
        { "house list state 2 without and with its pair", 1300, {},
          Bytes().u8(0xC7).u16(2).u32(42).u8(0).u8(2).raw(bidder).u8(0).u32(43).u8(0).u8(2).raw(bidder).u8(1).u8(7).u8(8).bytes(), "" },
        { "house list state 3 with b and d", 1300, {},
          house(3, Bytes().raw(bidder).u8(1).u8(2).u8(3).u32(4).string("Eve").u8(5).u64(6).u8(1).u8(7).u8(8).u8(9).bytes()), "" },
        { "house list state 3 without b and d", 1300, {},
          house(3, Bytes().raw(bidder).u8(0).u32(4).string("Eve").u8(5).u64(6).u8(0).bytes()), "" },
        { "house list state 4 with e", 1300, {}, house(4, Bytes().raw(bidder).u8(1).u8(2).u8(3).u32(4).u8(5).bytes()), "" },
        { "house list state 4 without e", 1300, {}, house(4, Bytes().raw(bidder).u8(0).u32(4).bytes()), "" },
        { "house list state 5", 1300, {}, house(5, ""), "" },
    };
}

TEST_F(QuestsTest, MessagesOfNoUseAreReadToTheirEnd)
{
    expectCases(unusedCases());
}

TEST_F(QuestsTest, ItemsPriceFrom1281ReadsATierForAClassifiedItem)
{
    appearances::Appearances file;
    addObject(file, 100, { 1 })->mutable_flags()->mutable_upgradeclassification()->set_upgrade_classification(2);
    addObject(file, 101, { 1 });
    const std::filesystem::path folder = m_types.path() / "assets";
    writeDiskFile(folder / "catalog-content.json", R"([{"type": "appearances", "file": "appearances.dat"}])");
    writeDiskFile(folder / "appearances.dat", fileBytes(file));
    writeDiskFile(folder / "assets.json.sha256", "5e1f00d\n");
    g_gameHook.setClientVersion(1281);
    ASSERT_TRUE(g_things.loadAppearances("/assets/"));
    takeLines();
    expectCases({
        { "a tier byte before the classified item's price only", 1281, {},
          Bytes().u8(0xCD).u16(2).u16(100).u8(3).u64(5).u16(101).u64(6).bytes(), "" },
        { "no tier at 1280", 1280, {}, Bytes().u8(0xCD).u16(2).u16(100).u32(5).u16(101).u32(6).bytes(), "" },
    });
}

std::vector<Case> highscoreCases()
{
    const std::string head = Bytes().u8(0).u8(9).string("Server").string("Antica").u8(1).u8(0).bytes();
    const std::string all = Bytes().u32(0xFFFFFFFF).string("All").bytes();
    const std::string tail = Bytes().u32(8).u8(1).u8(5).string("Experience").u8(4).u16(1).u16(10).bytes();
    const std::string entry =
        Bytes().u32(1).string("Alice").string("Elite").u8(2).string("Antica").u16(300).u8(0).u64(1099511627777ull).bytes();
    const std::string end = Bytes().u8(1).u8(2).u8(3).u32(1700000000).bytes();
    const std::string rest = " {{5,Experience}} 1 10 {} 1700000000";
    return {
        { "highscores of the single byte 1", 1310, {}, Bytes().u8(0xB1).u8(1).bytes(), "" },
        { "vocation count 0 still has the first pair", 1310, {}, "\xB1" + head + Bytes().u8(0).bytes() + all + tail +
                                                                       Bytes().u8(0).bytes() + end,
          "onProcessHighscores Server Antica 1 0 {}" + rest },
        { "vocation count 1: the first pair only", 1310, {}, "\xB1" + head + Bytes().u8(1).bytes() + all + tail +
                                                                 Bytes().u8(0).bytes() + end,
          "onProcessHighscores Server Antica 1 0 {}" + rest },
        { "vocation count 3: the last two pairs, and uint64 points", 1310, {},
          "\xB1" + head + Bytes().u8(3).bytes() + all + Bytes().u32(1).string("Knight").u32(2).string("Paladin").bytes() + tail +
              Bytes().u8(1).bytes() + entry + end,
          "onProcessHighscores Server Antica 1 0 {{1,Knight},{2,Paladin}} {{5,Experience}} 1 10 "
          "{{1,Alice,Elite,2,Antica,300,0,1099511627777}} 1700000000" },
        { "impact kind 0 is five bytes", 772, {}, Bytes().u8(0xCC).u8(0).u32(300).bytes(), "onImpactTracker 0 300 0 " },
        { "impact kind 1 has an effect", 772, {}, Bytes().u8(0xCC).u8(1).u32(300).u8(4).bytes(), "onImpactTracker 1 300 4 " },
        { "impact kind 2 has a target", 772, {}, Bytes().u8(0xCC).u8(2).u32(300).u8(4).string("Rat").bytes(),
          "onImpactTracker 2 300 4 Rat" },
        { "an unknown impact kind ends after the amount", 772, {}, Bytes().u8(0xCC).u8(7).u32(300).bytes(),
          "onImpactTracker 7 300 0 " },
        { "supply", 772, {}, Bytes().u8(0xCE).u16(3031).bytes(), "onSupplyTracker 3031" },
        { "loot", 772, {}, Bytes().u8(0xCF).u16(PlainItem).string("an apple").bytes(), "onLootStats item100x1 an apple" },
        { "a kill with no drops", 772, {}, Bytes().u8(0xD1).string("Rat").raw(questInvisible).u8(0).bytes(),
          "onKillTracker Rat " + questInvisibleTable + " {}" },
        { "a kill with a drop, the outfit without mount", 870, { Kvc::GamePlayerMounts },
          Bytes().u8(0xD1).string("Rat").raw(questInvisible).u8(1).u16(PlainItem).bytes(),
          "onKillTracker Rat {auxType=13,body=0,feet=0,head=0,legs=0,mount=0,type=0} {item100x1}" },
    };
}

TEST_F(QuestsTest, HighscoresAndHuntingTrackers)
{
    expectCases(highscoreCases());
}

TEST_F(QuestsTest, EveryCutMessageFailsOnItsReadAndTheNextIsHandled)
{
    expectEveryCutFails(questCases());
    expectEveryCutFails(unusedCases());
    expectEveryCutFails(highscoreCases());
}

TEST_F(QuestsTest, CountsBeyondTheBytesLeftFailOnTheRead)
{
    using namespace Kvc;
    const std::vector<Case> messages = {
        { "quest log", 772, {}, Bytes().u8(0xF0).u16(65535).u16(1).string("Intro").u8(1).bytes(), "" },
        { "boss list", 1320, {}, Bytes().u8(0x73).u16(65535).u32(1).u8(1).u32(1).u8(0).u8(0).bytes(), "" },
        { "unlocked bosses", 1320, {}, Bytes().u8(0x62).raw(std::string(12, '\0')).u8(0).u32(0).u8(0).u32(0).u8(0).u32(0)
                                           .u8(1).u16(65535).u32(1).u8(1).bytes(), "" },
        { "soulseals", 1320, { GameTaskboard }, Bytes().u8(0xBA).u16(65535).u16(10).bytes(), "" },
        { "exiva names", 1281, {}, Bytes().u8(0xCA).raw(std::string(6, '\0')).u16(65535).string("Alice").bytes(), "" },
        { "items price", 1281, {}, Bytes().u8(0xCD).u16(65535).u16(PlainItem).u64(1).bytes(), "" },
        { "hunting task pairs", 1285, {}, Bytes().u8(0xBB).u8(1).u8(2).u16(65535).u16(1).u8(1).bytes(), "" },
        { "hunting basics", 1285, {}, Bytes().u8(0xBA).u16(65535).u16(1).u8(1).bytes(), "" },
        { "houses info", 1300, {}, Bytes().u8(0xC6).raw(std::string(15, '\0')).u16(65535).u32(1).bytes(), "" },
        { "house list", 1300, {}, Bytes().u8(0xC7).u16(65535).u32(1).u8(0).u8(1).bytes(), "" },
    };
    for (const Case& c : messages) {
        SCOPED_TRACE(c.name);
        use(c);
        run(c.message);
        EXPECT_EQ(hooks(), "");
        const std::vector<std::string> lines = takeLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("InputMessage eof reached"), std::string::npos) << lines[0];
    }
}

const bool questsRegistered = ProtocolCaseTables::add({ "quests", questCases, loadQuestTypes }) &&
                        ProtocolCaseTables::add({ "unused", unusedCases, loadQuestTypes }) &&
                        ProtocolCaseTables::add({ "highscores", highscoreCases, loadQuestTypes });

} // namespace
} // namespace qentest

namespace qentest {
namespace {

// A request, the session it is sent in, and the bodies captured (none where
// it must send nothing).
struct QuestRequest
{
    const char* name;
    uint16_t clientVersion;
    bool exivaOptions;
    std::function<void(ProtocolGame&)> send;
    std::vector<std::string> bodies;
};

class CyclopediaRequestsTest : public ProtocolGameTest
{
protected:
    void SetUp() override
    {
        ProtocolGameTest::SetUp();
        openSession();
    }

    void check(const std::vector<QuestRequest>& table)
    {
        for (const QuestRequest& request : table) {
            SCOPED_TRACE(request.name);
            useShape(ProtocolShape(request.clientVersion, {}));
            g_game.setExivaOptions(request.exivaOptions);
            m_game->takeSent();
            request.send(*m_game);
            EXPECT_EQ(m_game->takeSent(), request.bodies);
        }
    }
};

std::string ids(uint16_t first, size_t count)
{
    Bytes bytes;
    for (size_t i = 0; i < count; ++i)
        bytes.u16(static_cast<uint16_t>(first + i));
    return bytes.bytes();
}

TEST_F(CyclopediaRequestsTest, HouseAuctionsWriteTheFieldsOfTheirType)
{
    std::vector<QuestRequest> table;
    const std::vector<std::string> bodies = {
        Bytes().u8(0).string("Bob").bytes(),
        Bytes().u8(1).u32(42).u64(0x0102030405060708ull).bytes(),
        Bytes().u8(2).u32(42).u32(1700000000).bytes(),
        Bytes().u8(3).u32(42).u32(1700000000).string("Bob").u64(0x0102030405060708ull).bytes(),
        Bytes().u8(4).u32(42).bytes(),
        Bytes().u8(5).u32(42).bytes(),
        Bytes().u8(6).u32(42).bytes(),
        Bytes().u8(7).u32(42).bytes(),
        Bytes().u8(8).bytes(),
        Bytes().u8(9).bytes(),
    };
    for (uint8_t type = 0; type < bodies.size(); ++type) {
        table.push_back({ "auction", 1300, false,
                          [type](ProtocolGame& p) { p.sendCyclopediaHouseAuction(type, 42, 1700000000, 0x0102030405060708ull, "Bob"); },
                          { "\xAD" + bodies[type] } });
    }
    check(table);
}

TEST_F(CyclopediaRequestsTest, CyclopediaBestiaryInspectionAndQuestRequests)
{
    using namespace Kvc;
    const GameProtocol::Ids threeHundred = [] {
        GameProtocol::Ids list;
        for (uint16_t i = 0; i < 300; ++i)
            list.push_back(static_cast<uint16_t>(1000 + i));
        return list;
    }();
    const Position position{ 0x0102, 0x0304, 7 };
    const std::string positionBytes = Bytes().u16(0x0102).u16(0x0304).u8(7).bytes();
    const GameProtocol::Strings none;
    check({
        { "quest log", 772, false, [](ProtocolGame& p) { p.sendRequestQuestLog(); }, { "\xF0" } },
        { "quest line", 772, false, [](ProtocolGame& p) { p.sendRequestQuestLine(0x1234); }, { Bytes().u8(0xF1).u16(0x1234).bytes() } },
        { "tracker of no ids at 1409", 1409, false, [](ProtocolGame& p) { p.sendRequestTrackerQuestLog({}, true, false, 7); },
          { Bytes().u8(0xD0).u8(0).bytes() } },
        { "tracker of no ids at 1410 adds the flags", 1410, false,
          [](ProtocolGame& p) { p.sendRequestTrackerQuestLog({}, true, false, 7); }, { Bytes().u8(0xD0).u8(0).u8(1).u8(0).u8(7).bytes() } },
        { "tracker of 300 ids at 1409 writes the first 255", 1409, false,
          [&](ProtocolGame& p) { p.sendRequestTrackerQuestLog(threeHundred, false, true, 0); },
          { Bytes().u8(0xD0).u8(255).raw(ids(1000, 255)).bytes() } },
        { "tracker of 300 ids at 1410", 1410, false, [&](ProtocolGame& p) { p.sendRequestTrackerQuestLog(threeHundred, false, true, 0); },
          { Bytes().u8(0xD0).u8(255).raw(ids(1000, 255)).u8(0).u8(1).u8(0).bytes() } },
        { "character info type 3 has the page fields", 1310, false,
          [](ProtocolGame& p) { p.sendRequestCharacterInfo(0x10000001, RecentDeaths, 30, 2); },
          { Bytes().u8(0xE5).u32(0x10000001).u8(3).u16(30).u16(2).bytes() } },
        { "character info type 4 too", 1310, false, [](ProtocolGame& p) { p.sendRequestCharacterInfo(7, RecentPVPKills, 30, 2); },
          { Bytes().u8(0xE5).u32(7).u8(4).u16(30).u16(2).bytes() } },
        { "character info type 5 has none", 1310, false,
          [](ProtocolGame& p) { p.sendRequestCharacterInfo(7, static_cast<CyclopediaCharacterInfoType_t>(5), 30, 2); },
          { Bytes().u8(0xE5).u32(7).u8(5).bytes() } },
        { "inspection of a normal object", 1310, false, [&](ProtocolGame& p) { p.sendInspectionNormalObject(position); },
          { "\xCD" + std::string(1, '\0') + positionBytes } },
        { "inspection type 0 through the item form sends nothing", 1310, false,
          [](ProtocolGame& p) { p.sendInspectionObject(INSPECT_NORMALOBJECT, 3031, 1); }, {} },
        { "inspection type 1", 1310, false, [](ProtocolGame& p) { p.sendInspectionObject(INSPECT_NPCTRADE, 3031, 5); },
          { Bytes().u8(0xCD).u8(1).u16(3031).u8(5).bytes() } },
        { "inspection type 2 sends nothing", 1310, false, [](ProtocolGame& p) { p.sendInspectionObject(INSPECT_PLAYERTRADE, 3031, 5); },
          {} },
        { "inspection type 3", 1310, false, [](ProtocolGame& p) { p.sendInspectionObject(INSPECT_CYCLOPEDIA, 3031, 2); },
          { Bytes().u8(0xCD).u8(3).u16(3031).u8(2).bytes() } },
        { "inspection type 4", 1310, false, [](ProtocolGame& p) { p.sendInspectionObject(INSPECT_PROFICIENCY, 3031, 0); },
          { Bytes().u8(0xCD).u8(4).u16(3031).u8(0).bytes() } },
        { "inspection of a character", 1310, false, [](ProtocolGame& p) { p.sendInspectionCharacter(0x10000001, 4); },
          { Bytes().u8(0xCE).u8(4).u32(0x10000001).bytes() } },
        { "exiva options without the server's leave send nothing", 1281, false,
          [&](ProtocolGame& p) { p.sendExivaOptions(true, true, true, true, true, true, none, none, none, none); }, {} },
        { "exiva options with four empty lists", 1281, true,
          [&](ProtocolGame& p) { p.sendExivaOptions(true, false, true, false, false, true, none, none, none, none); },
          { Bytes().u8(0xCA).u8(1).u8(0).u8(1).u8(0).u8(0).u8(1).u16(0).u16(0).u16(0).u16(0).bytes() } },
        { "exiva options with names", 1281, true,
          [](ProtocolGame& p) { p.sendExivaOptions(false, false, false, false, true, true, { "Alice" }, {}, { "A", "B" }, {}); },
          { Bytes().u8(0xCA).raw(std::string(4, '\0')).u8(1).u8(1).u16(1).string("Alice").u16(0).u16(2).string("A").string("B")
                .u16(0).bytes() } },
        { "soulseal 0 sends nothing", 1320, false, [](ProtocolGame& p) { p.sendSoulSealsAction(0); }, {} },
        { "soulseal", 1320, false, [](ProtocolGame& p) { p.sendSoulSealsAction(300); }, { Bytes().u8(0xBA).u16(300).bytes() } },
        { "bless", 1281, false, [](ProtocolGame& p) { p.sendRequestBless(); }, { "\xCF" } },
        { "highscores", 1310, false,
          [](ProtocolGame& p) { p.sendRequestHighscore(1, 5, 0xFFFFFFFF, "Antica", 2, 1, 3, 20); },
          { Bytes().u8(0xB1).u8(1).u8(5).u32(0xFFFFFFFF).string("Antica").u8(2).u8(1).u16(3).u8(20).bytes() } },
        { "bosstiary", 1320, false, [](ProtocolGame& p) { p.sendRequestBosstiaryInfo(); }, { "\xAE" } },
        { "boss slots", 1320, false, [](ProtocolGame& p) { p.sendRequestBossSlotInfo(); }, { "\xAF" } },
        { "boss slot action", 1320, false, [](ProtocolGame& p) { p.sendRequestBossSlotAction(2, 0x01020304); },
          { Bytes().u8(0xB0).u8(2).u32(0x01020304).bytes() } },
        { "bestiary", 1281, false, [](ProtocolGame& p) { p.sendRequestBestiary(); }, { "\xE1" } },
        { "bestiary overview by category", 1281, false, [](ProtocolGame& p) { p.sendRequestBestiaryOverview("Bird", false, { 1 }); },
          { Bytes().u8(0xE2).u8(0).string("Bird").bytes() } },
        { "bestiary overview by search", 1281, false, [](ProtocolGame& p) { p.sendRequestBestiaryOverview("Bird", true, { 36, 37 }); },
          { Bytes().u8(0xE2).u8(1).u16(2).u16(36).u16(37).bytes() } },
        { "bestiary search", 1281, false, [](ProtocolGame& p) { p.sendRequestBestiarySearch(36); }, { Bytes().u8(0xE3).u16(36).bytes() } },
        { "charm rune", 1281, false, [](ProtocolGame& p) { p.sendBuyCharmRune(1, 2, 300); },
          { Bytes().u8(0xE4).u8(1).u8(2).u16(300).bytes() } },
        { "bestiary tracker", 1281, false, [](ProtocolGame& p) { p.sendStatusTrackerBestiary(36, true); },
          { Bytes().u8(0x2A).u16(36).u8(1).bytes() } },
    });
}

} // namespace
} // namespace qentest
