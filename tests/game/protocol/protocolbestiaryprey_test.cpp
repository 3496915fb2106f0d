#include "game/kit/casetabletest.h"
#include "game/kit/protocolcasetables.h"
#include "game/kit/protocolgametest.h"
#include "game/kit/servermessagebuilder.h"

#include "net/gamefeature.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qentest {
namespace {

using Bytes = ServerMessageBuilder;
using Case = ProtocolCase;

std::string bestiaryU64(uint64_t value)
{
    return Bytes().u32(static_cast<uint32_t>(value)).u32(static_cast<uint32_t>(value >> 32)).bytes();
}

// The reader's double: a precision and the value offset by 2^31 - 1.
std::string wireDouble(uint8_t precision, int32_t value)
{
    return Bytes().u8(precision).u32(static_cast<uint32_t>(value) + 0x7fffffffu).bytes();
}

// Look type 0 and item 0: the invisible outfit, three bytes at 772.
const std::string bestiaryInvisible = Bytes().u8(0).u16(0).bytes();
const std::string bestiaryInvisibleTable = "{auxType=13,body=0,feet=0,head=0,legs=0,type=0}";

class BestiaryPreyTest : public CaseTableTest<ProtocolGameTest>
{
protected:
    void SetUp() override
    {
        CaseTableTest::SetUp();
        openSession();
        // The first message of a connection may carry a padding byte; the
        // cases are not first.
        m_game->receive("");
        listenAll({ "onParseBestiaryRaces", "onParseBestiaryOverview", "onUpdateBestiaryMonsterData",
                    "onUpdateBestiaryCharmsData", "onParseCyclopediaTracker", "onAddAutomapFlag", "onRemoveAutomapFlag",
                    "onPreyLocked", "onPreyInactive", "onPreyActive", "onPreySelection", "onPreySelectionChangeMonster",
                    "onPreyListSelection", "onPreyWildcardSelection", "onPreyRerollPrice", "onPreyFreeRerolls",
                    "onPreyTimeLeft" });
        takeLog();
        m_next = Bytes().u8(0xE7).u8(1).u16(2).bytes();
        m_nextHooks = "onPreyTimeLeft 1 2";
    }
};

std::vector<Case> bestiaryCases()
{
    const std::string monsterHead = Bytes().u32(120).u16(25).u16(250).u16(500).u8(2).u8(3).bytes();
    const std::string level2Stats = Bytes().u16(15).u8(1).u8(9).u32(300).u32(150).u16(220).u16(12).bytes() + wireDouble(2, 150);
    return {
        { "classes count from 0 whatever their names", 1310, {},
          Bytes().u8(0xD5).u16(3).string("Undead").u16(5).u16(1).string("Amphibic").u16(2).u16(0).string("Bird").u16(0).u16(0).bytes(),
          "onParseBestiaryRaces {{bestClass=Undead,count=5,race=0,unlockedCount=1},{bestClass=Amphibic,count=2,race=1,unlockedCount=0},"
          "{bestClass=Bird,count=0,race=2,unlockedCount=0}}" },
        { "overview at 1340: a level-0 entry is five bytes", 1340, {},
          Bytes().u8(0xD6).string("Bird").u16(2).u16(10).u8(0).u16(7).u16(11).u8(2).u8(3).u16(0).u16(9).bytes(),
          "onParseBestiaryOverview Bird {{creatureAnimusMasteryBonus=7,currentLevel=0,id=10,occurrence=0},"
          "{creatureAnimusMasteryBonus=0,currentLevel=2,id=11,occurrence=3}} 9" },
        { "overview at 1339: no bonus, no final value", 1339, {},
          Bytes().u8(0xD6).string("Bird").u16(1).u16(10).u8(1).u8(4).bytes(),
          "onParseBestiaryOverview Bird {{creatureAnimusMasteryBonus=0,currentLevel=1,id=10,occurrence=4}} 0" },
        { "monster at level 1 ends after its loot; a loot id 0 is four bytes", 1339, {},
          Bytes().u8(0xD7).u16(36).string("Bird").u8(1).raw(monsterHead).u8(2).u16(0).u8(1).u8(0).u16(3031).u8(2).u8(1)
              .string("gold coin").u8(5).bytes(),
          "onUpdateBestiaryMonsterData {AnimusMasteryBonus=0,AnimusMasteryPoints=0,class=Bird,currentLevel=1,difficulty=2,"
          "id=36,killCounter=120,lastProgressKillCount=500,loot={{amount=0,diffculty=1,itemId=0,name=,specialEvent=0},"
          "{amount=5,diffculty=2,itemId=3031,name=gold coin,specialEvent=1}},ocorrence=3,secondUnlock=250,thirdDifficulty=25}" },
        { "monster at level 2 at 1340 with its stats", 1340, {},
          Bytes().u8(0xD7).u16(36).string("Bird").u8(2).u16(4).u16(6).raw(monsterHead).u8(0).raw(level2Stats).bytes(),
          "onUpdateBestiaryMonsterData {AnimusMasteryBonus=4,AnimusMasteryPoints=6,armor=12,attackMode=1,charmValue=15,"
          "class=Bird,currentLevel=2,difficulty=2,experience=150,id=36,killCounter=120,lastProgressKillCount=500,loot={},"
          "maxHealth=300,mitigation=1.5,ocorrence=3,secondUnlock=250,speed=220,thirdDifficulty=25}" },
        { "monster at level 4 at 1409 reads the trailing group", 1409, {},
          Bytes().u8(0xD7).u16(36).string("Bird").u8(4).u16(4).u16(6).raw(monsterHead).u8(0).raw(level2Stats).u8(0).u16(1)
              .string("plains").u8(1).u8(2).u32(3).bytes(),
          "onUpdateBestiaryMonsterData {AnimusMasteryBonus=4,AnimusMasteryPoints=6,armor=12,attackMode=1,charmValue=15,"
          "class=Bird,combat={},currentLevel=4,difficulty=2,experience=150,id=36,killCounter=120,lastProgressKillCount=500,"
          "location=plains,loot={},maxHealth=300,mitigation=1.5,ocorrence=3,secondUnlock=250,speed=220,thirdDifficulty=25}" },
        { "monster at level 4 at 1410 has no trailing group", 1410, {},
          Bytes().u8(0xD7).u16(36).string("Bird").u8(4).u16(4).u16(6).raw(monsterHead).u8(0).raw(level2Stats).u8(0).u16(0).bytes(),
          "onUpdateBestiaryMonsterData {AnimusMasteryBonus=4,AnimusMasteryPoints=6,armor=12,attackMode=1,charmValue=15,"
          "class=Bird,combat={},currentLevel=4,difficulty=2,experience=150,id=36,killCounter=120,lastProgressKillCount=500,"
          "location=,loot={},maxHealth=300,mitigation=1.5,ocorrence=3,secondUnlock=250,speed=220,thirdDifficulty=25}" },
        { "charms at 1410: marker 2 is locked and three bytes; finished ids keep their low 16 bits", 1410, {},
          Bytes().u8(0xD8).raw(bestiaryU64(1099511627777ull)).u8(2).u8(1).u8(2).u8(1).u16(300).u32(5000).u8(2).u8(0).u8(2).u8(3)
              .u16(2).u32(0x00010005).u32(7).bytes(),
          "onUpdateBestiaryCharmsData {availableCharmSlots=3,charms={{asignedStatus=true,availableCharmSlots=0,description=,id=1,"
          "name=,raceId=300,removeRuneCost=5000,tier=2,unlockPrice=0,unlocked=true},{asignedStatus=false,availableCharmSlots=0,"
          "description=,id=2,name=,raceId=0,removeRuneCost=0,tier=0,unlockPrice=0,unlocked=false}},finishedMonsters={5,7},"
          "points=0,resetAllCharmsCost=1099511627777}" },
        { "charms at 1409: names, prices and an assigned rune", 1409, {},
          Bytes().u8(0xD8).u32(40).u8(2).u8(1).string("Wound").string("hurts").u8(0).u16(600).u8(1).u8(1).u16(300).u32(5000)
              .u8(2).string("Enflame").string("burns").u8(0).u16(1000).u8(0).u8(0).u8(0).u16(1).u16(36).bytes(),
          "onUpdateBestiaryCharmsData {availableCharmSlots=0,charms={{asignedStatus=true,availableCharmSlots=0,description=hurts,"
          "id=1,name=Wound,raceId=300,removeRuneCost=5000,tier=1,unlockPrice=600,unlocked=true},{asignedStatus=false,"
          "availableCharmSlots=0,description=burns,id=2,name=Enflame,raceId=0,removeRuneCost=0,tier=0,unlockPrice=1000,"
          "unlocked=false}},finishedMonsters={36},points=40,resetAllCharmsCost=0}" },
        { "tracker at 1319 has no leading byte", 1319, {},
          Bytes().u8(0xB9).u8(1).u16(36).u32(70000).u16(25).u16(250).u16(500).u8(1).bytes(),
          "onParseCyclopediaTracker 0 {{36,70000,25,250,500,1}}" },
        { "tracker at 1320", 1320, {}, Bytes().u8(0xB9).u8(1).u8(0).bytes(), "onParseCyclopediaTracker 1 {}" },
    };
}

TEST_F(BestiaryPreyTest, BestiaryAndCharmPages)
{
    expectCases(bestiaryCases());
}

TEST_F(BestiaryPreyTest, CombatValuesSitAtTheirElementPlusOneAndTheLastRepeatWins)
{
    ASSERT_EQ(m_script.run(R"(
        g_game.onUpdateBestiaryMonsterData = function(data)
            record('combat', data.combat[1], data.combat[2], data.combat[6], data.location)
        end
    )"),
              "");
    use({ "", 1410, {}, "", "" });
    const std::string head = Bytes().u32(0).u16(0).u16(0).u16(0).u8(0).u8(0).u8(0).bytes();
    const std::string stats = Bytes().u16(0).u8(0).u8(0).u32(0).u32(0).u16(0).u16(0).bytes() + wireDouble(0, 0);
    const std::string message = Bytes().u8(0xD7).u16(36).string("Bird").u8(3).u16(0).u16(0).raw(head).raw(stats)
                                    .u8(3).u8(1).u16(50).u8(1).u16(70).u8(5).u16(9).u16(0).bytes();
    EXPECT_EQ(run(message).consumed, static_cast<int>(message.size()));
    EXPECT_EQ(hooks(), "combat nil 70 9 ");
}

std::vector<Case> automapCases()
{
    const std::string flag = Bytes().u16(100).u16(200).u8(7).u8(4).string("temple").bytes();
    const std::string position = "{x=100,y=200,z=7}";
    return {
        { "1199 has no sub-type", 1199, {}, "\xDD" + flag, "onAddAutomapFlag " + position + " 4 temple" },
        { "1200 begins with sub-type 0", 1200, {}, "\xDD" + std::string(1, '\0') + flag,
          "onAddAutomapFlag " + position + " 4 temple" },
        { "remove marker 0 adds", 1200, { Kvc::GameMinimapRemove },
          "\xDD" + std::string(1, '\0') + flag + std::string(1, '\0'), "onAddAutomapFlag " + position + " 4 temple" },
        { "remove marker 1 removes the same flag", 1200, { Kvc::GameMinimapRemove },
          "\xDD" + std::string(1, '\0') + flag + "\x01", "onRemoveAutomapFlag " + position + " 4 temple" },
    };
}

TEST_F(BestiaryPreyTest, AutomapFlags)
{
    expectCases(automapCases());
}

TEST_F(BestiaryPreyTest, AnUnknownMapDataSubtypeIsTheDispatchsErrorAndRaisesNothing)
{
    use({ "", 1200, {}, "", "" });
    run(Bytes().u8(0xDD).u8(3).u16(100).u16(200).u8(7).u8(4).string("temple").bytes());
    EXPECT_EQ(hooks(), "");
    const std::vector<std::string> lines = takeLog();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("ProtocolGame::parseAutomapFlag: unhandled cyclopedia map data subtype 3"), std::string::npos)
        << lines[0];
}

std::vector<Case> preyCases()
{
    const std::string monster = Bytes().string("Bat").raw(bestiaryInvisible).bytes();
    const std::string list = Bytes().u8(2).string("Bat").raw(bestiaryInvisible).string("Rat").raw(bestiaryInvisible).bytes();
    const std::string names = "{Bat,Rat}";
    const std::string outfits = "{" + bestiaryInvisibleTable + "," + bestiaryInvisibleTable + "}";
    const std::string oldTrailer = Bytes().u16(600).bytes();
    const std::string trailer = Bytes().u32(70000).u8(9).bytes();
    auto prey = [](uint8_t state, const std::string& body) { return Bytes().u8(0xE8).u8(1).u8(state).raw(body).bytes(); };
    return {
        { "locked at 1149", 1149, {}, prey(0, Bytes().u8(2).raw(oldTrailer).bytes()), "onPreyLocked 1 2 600 0" },
        { "locked at 1150", 1150, {}, prey(0, Bytes().u8(2).raw(trailer).bytes()), "onPreyLocked 1 2 70000 9" },
        { "inactive at 1149", 1149, {}, prey(1, oldTrailer), "onPreyInactive 1 600 0" },
        { "inactive at 1150", 1150, {}, prey(1, trailer), "onPreyInactive 1 70000 9" },
        { "active: ten arguments, the ninth 0", 1150, {},
          prey(2, Bytes().raw(monster).u8(3).u16(4).u8(5).u16(6).raw(trailer).bytes()),
          "onPreyActive 1 Bat " + bestiaryInvisibleTable + " 3 4 5 6 70000 0 9" },
        { "active at 1149", 1149, {}, prey(2, Bytes().raw(monster).u8(3).u16(4).u8(5).u16(6).raw(oldTrailer).bytes()),
          "onPreyActive 1 Bat " + bestiaryInvisibleTable + " 3 4 5 6 600 0 0" },
        { "the outfit is read without mount", 1150, { Kvc::GamePlayerMounts },
          prey(2, Bytes().raw(monster).u8(3).u16(4).u8(5).u16(6).raw(trailer).bytes()),
          "onPreyActive 1 Bat {auxType=13,body=0,feet=0,head=0,legs=0,mount=0,type=0} 3 4 5 6 70000 0 9" },
        { "selection as two parallel lists", 1150, {}, prey(3, list + trailer),
          "onPreySelection 1 " + names + " " + outfits + " 70000 9" },
        { "an empty selection gives two empty lists", 1149, {}, prey(3, Bytes().u8(0).raw(oldTrailer).bytes()),
          "onPreySelection 1 {} {} 600 0" },
        { "selection with a change of monster", 1150, {}, prey(4, Bytes().u8(3).u16(4).u8(5).raw(list).raw(trailer).bytes()),
          "onPreySelectionChangeMonster 1 " + names + " " + outfits + " 3 4 5 70000 9" },
        { "list selection", 1150, {}, prey(5, Bytes().u16(2).u16(36).u16(37).raw(trailer).bytes()),
          "onPreyListSelection 1 {36,37} 70000 9" },
        { "wildcard selection skips four bytes", 1150, {},
          prey(6, Bytes().u8(8).u16(9).u8(10).u16(1).u16(36).raw(trailer).bytes()), "onPreyWildcardSelection 1 {36} 70000 9" },
        { "reroll price at protocol 1229 is four bytes", 1300, {}, Bytes().u8(0xE9).u32(50000).bytes(),
          "onPreyRerollPrice 50000 0 0", {}, {}, 1229 },
        { "reroll price at protocol 1230 with the task board is six bytes", 1300, { Kvc::GameTaskboard },
          Bytes().u8(0xE9).u32(50000).u8(1).u8(2).bytes(), "onPreyRerollPrice 50000 1 2", {}, {}, 1230 },
        { "reroll price at protocol 1230 without it is sixteen", 1300, {},
          Bytes().u8(0xE9).u32(50000).u8(1).u8(2).u32(3).u32(4).u8(5).u8(6).bytes(), "onPreyRerollPrice 50000 1 2", {}, {}, 1230 },
        { "free rerolls without the bosstiary", 1300, {}, Bytes().u8(0xE6).u8(2).u16(300).bytes(),
          "onPreyFreeRerolls 2 300" },
        { "with the bosstiary the byte is a bosstiary entry", 1300, { Kvc::GameBosstiary },
          Bytes().u8(0xE6).u32(12345).bytes(), "" },
        { "time left", 1300, {}, Bytes().u8(0xE7).u8(2).u16(3600).bytes(), "onPreyTimeLeft 2 3600" },
    };
}

TEST_F(BestiaryPreyTest, PreyWindow)
{
    expectCases(preyCases());
}

TEST_F(BestiaryPreyTest, AnUnknownPreyStateDropsTheRestOfTheMessage)
{
    listen("onPingBack");
    for (const uint8_t state : { 7, 255 }) {
        SCOPED_TRACE(static_cast<int>(state));
        use({ "", 1150, {}, "", "" });
        const std::string message = Bytes().u8(0xE8).u8(1).u8(state).u8(0x1E).u8(0x1E).bytes();
        EXPECT_EQ(run(message).consumed, static_cast<int>(message.size()));
        EXPECT_EQ(hooks(), "");
        EXPECT_EQ(takeLog(), (std::vector<std::string>{ "ProtocolGame::parsePreyData: unknown prey state " + std::to_string(state) }));
    }
}

TEST_F(BestiaryPreyTest, EveryCutMessageFailsOnItsReadAndTheNextIsHandled)
{
    expectEveryCutFails(bestiaryCases());
    expectEveryCutFails(automapCases());
    expectEveryCutFails(preyCases());
}

TEST_F(BestiaryPreyTest, CountsBeyondTheBytesLeftFailOnTheRead)
{
    const std::vector<std::pair<uint16_t, std::string>> messages = {
        { 1310, Bytes().u8(0xD5).u16(65535).string("Bird").u16(1).u16(1).bytes() },
        { 1340, Bytes().u8(0xD6).string("Bird").u16(65535).u16(10).u8(0).u16(0).bytes() },
        { 1410, Bytes().u8(0xD8).raw(bestiaryU64(0)).u8(0).u8(0).u16(65535).u32(1).bytes() },
        { 1150, Bytes().u8(0xE8).u8(1).u8(6).u8(0).u16(0).u8(0).u16(65535).u16(1).bytes() },
        { 1150, Bytes().u8(0xE8).u8(1).u8(5).u16(65535).bytes() },
    };
    for (const auto& [version, message] : messages) {
        SCOPED_TRACE(message.size());
        use({ "", version, {}, "", "" });
        run(message);
        EXPECT_EQ(hooks(), "");
        const std::vector<std::string> lines = takeLog();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("InputMessage eof reached"), std::string::npos) << lines[0];
    }
}

const bool bestiaryRegistered = ProtocolCaseTables::add({ "bestiary", bestiaryCases }) &&
                        ProtocolCaseTables::add({ "automap", automapCases }) && ProtocolCaseTables::add({ "prey", preyCases });

} // namespace
} // namespace qentest
