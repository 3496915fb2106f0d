#include "classifiedsessiontest.h"

#include "game/kit/assetmessages.h"
#include "game/kit/casetabletest.h"
#include "game/kit/classifieditems.h"
#include "game/kit/protocolcasetables.h"
#include "game/kit/protocolgametest.h"
#include "game/kit/servermessagebuilder.h"

#include "game/things/types/thingtypemanager.h"
#include "net/gamefeature.h"
#include "net/gamehook.h"
#include "resources/resourcemanager.h"
#include "resources/resources_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qentest {
namespace {

using Bytes = ServerMessageBuilder;
using F = Kvc::GameFeature;

constexpr uint16_t Classified = ClassifiedItem;
constexpr uint16_t Plain = UnclassifiedItem;

// Look type 0 and item 0: the invisible outfit, three bytes without features.
const std::string cyclopediaInvisible = Bytes().u8(0).u16(0).bytes();
const std::string cyclopediaInvisibleTable = "{auxType=13,body=0,feet=0,head=0,legs=0,type=0}";
// A message the client reads whole after a handler that ended quietly.
const std::string next = Bytes().u8(0xE7).u8(1).u16(2).bytes();

// A case given by values checks Lua expressions against the last hook's
// arguments (last[1], last[2], ...).
using Case = ProtocolCase;

class CyclopediaTest : public ClassifiedSessionTest
{
protected:
    void SetUp() override
    {
        ClassifiedSessionTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(m_script.run(R"(
            local plainShow = show
            function show(value)
                if type(value) == 'userdata' then return 'item' .. value:getId() end
                return plainShow(value)
            end
            function keep(hook) g_game[hook] = function(...) last = { ... }; record(hook, ...) end end
        )"),
                  "");
        for (const char* hook : { "onParseCyclopediaCharacterGeneralStats", "onParseCyclopediaCharacterCombatStats",
                                  "onCyclopediaCharacterOffenceStats", "onCyclopediaCharacterDefenceStats",
                                  "onCyclopediaCharacterMiscStats", "onCyclopediaCharacterRecentDeaths",
                                  "onCyclopediaCharacterRecentKills", "onUpdateCyclopediaCharacterItemSummary",
                                  "onParseCyclopediaCharacterAppearances", "onParseCyclopediaStoreSummary",
                                  "onParseCyclopediaCharacterInspection", "onParseCyclopediaCharacterBadges",
                                  "onParseCharacterInspection", "onParseItemDetail", "onPreyTimeLeft" })
            ASSERT_EQ(m_script.run(std::string("keep('") + hook + "')"), "");
        takeLog();
    }

    void use(const Case& c) override
    {
        CaseTableTest::use(c);
        ASSERT_EQ(m_script.run("last = nil"), "");
    }

};

std::string info(uint8_t type) { return Bytes().u8(0xDA).u8(type).u8(0).bytes(); }

std::string generalStats(bool percentU16, bool tournament)
{
    Bytes b;
    b.raw(info(1)).u64(1099511627776ull).u16(50);
    percentU16 ? b.u16(9999) : b.u8(99);
    b.u16(100);
    if (tournament)
        b.u32(7);
    b.u16(1).u16(2).u16(3).u16(4).u8(1).u32(150).u32(200).u32(30).u32(3000000000u).u8(100);
    b.u16(2520).u16(5).u16(6).u16(220).u16(210).u32(40000).u32(39000).u32(1000).u8(9).u8(9);
    b.u16(5).u16(4).u16(1).u16(5050);
    for (uint16_t i = 0; i < 7; ++i)
        b.u8(9).u16(static_cast<uint16_t>(10 + i)).u16(static_cast<uint16_t>(20 + i)).u16(9).u16(5050);
    b.u8(1).u8(1).u16(300);
    return b.bytes();
}

std::string combatStats(int skillValues, int forgeValues)
{
    Bytes b;
    b.raw(info(2));
    for (int i = 0; i < skillValues + forgeValues; ++i)
        b.u16(static_cast<uint16_t>(100 + i)).u16(9);
    b.u16(9).u16(9).u16(9);
    for (uint16_t i = 0; i < 5; ++i)
        b.u16(static_cast<uint16_t>(i + 1));
    b.u16(9).u8(1).u8(9).u16(80).u8(2).u8(30).u8(4).u16(12).u16(14);
    b.fixedDouble(1.5, 2);
    b.u8(1).u8(3).u16(40);
    b.u8(1).u16(5).u16(60);
    return b.bytes();
}

const std::string noSkills = "{} {}";

std::vector<Case> frameAndStatsCases()
{
    return {
        { "base information is read and dropped", 1310, {},
          Bytes().raw(info(0)).string("Knight").string("Sorcerer").u16(50).raw(cyclopediaInvisible).u8(1).string("title").bytes(), "" },
        { "base information with tournaments has one more byte", 1310, { F::GameTournamentPackets },
          Bytes().raw(info(0)).string("a").string("b").u16(1).raw(cyclopediaInvisible).u8(1).u8(2).string("t").bytes(), "" },
        { "titles are read and dropped", 1310, {},
          Bytes().raw(info(11)).u8(1).u8(2).string("a").string("b").u8(1).u8(0).string("c").string("d").u8(0).u8(1).bytes(), "" },
        { "general stats: the level percent of a uint16 is divided, the magic level percent kept", 1310,
          { F::GameLevelPercentU16 }, generalStats(true, false), "onParseCyclopediaCharacterGeneralStats",
          { { "last[1].xperiencee", "1099511627776" }, { "last[1].levelPercent", "99" }, { "last[1].magicLevelPercent", "5050" },
            { "last[1].maxMana", "3000000000" }, { "last[1].soul", "100" }, { "last[1].freeCapacity", "1000" },
            { "show(last[2])", "{{10,20,50},{11,21,50},{12,22,50},{13,23,50},{14,24,50},{15,25,50},{16,26,50}}" },
            { "show(last[3])", "{{1,300}}" }, { "last[1].experience", "nil" } } },
        { "general stats: a byte percent, and four more bytes with tournaments", 1310, { F::GameTournamentPackets },
          generalStats(false, true), "onParseCyclopediaCharacterGeneralStats", { { "last[1].levelPercent", "99" } } },
        { "combat stats without skill features: two empty lists", 1310, {}, combatStats(0, 0), "",
          { { "show(last[1])", "{armor=12,defense=14,haveBlessings=1,weaponElement=2,weaponElementDamage=30,"
                               "weaponElementType=4,weaponMaxHitChance=80}" },
            { "last[2]", "1.5" }, { "show(last[3]) .. ' ' .. show(last[4])", noSkills },
            { "show(last[5])", "{1,2,3,4,5}" }, { "show(last[6])", "{{3,40}}" }, { "show(last[7])", "{{5,60}}" } } },
        { "combat stats: additional skills without leech amounts", 1310, { F::GameAdditionalSkills }, combatStats(4, 0), "",
          { { "show(last[3])", "{{7,100},{8,101},{9,102},{11,103}}" } } },
        { "combat stats: every additional skill with leech amounts", 1310, { F::GameAdditionalSkills, F::GameLeechAmount },
          combatStats(6, 0), "", { { "show(last[3])", "{{7,100},{8,101},{9,102},{10,103},{11,104},{12,105}}" } } },
        { "combat stats: three forge skills at 1331", 1331, { F::GameForgeSkillStats }, combatStats(0, 3), "",
          { { "show(last[4])", "{{13,100},{14,101},{15,102}}" } } },
        { "combat stats: four forge skills at 1332", 1332, { F::GameForgeSkillStats }, combatStats(0, 4), "",
          { { "show(last[4])", "{{13,100},{14,101},{15,102},{16,103}}" } } },
    };
}

std::string offenceStats(uint16_t version)
{
    Bytes b;
    b.raw(info(13));
    const int doubles = 25 + (version >= 1510 ? 2 : 0);
    for (int i = 0; i < doubles; ++i)
        b.fixedDouble(i + 1, 0);
    for (int i = 0; i < (version >= 1510 ? 7 : 5); ++i)
        b.u16(static_cast<uint16_t>(i + 1));
    b.u16(1).u16(2).u16(3).u16(4).u16(5).u16(6).u8(7).u16(8).u16(9).u8(10).fixedDouble(11, 0).u8(12);
    b.u8(1).u8(2).fixedDouble(0.5, 1);
    if (version >= 1510) {
        b.fixedDouble(20, 0).u16(1).string("Dragon").fixedDouble(21, 0);
        b.u8(1).u8(3).fixedDouble(22, 0).fixedDouble(23, 0).fixedDouble(24, 0);
        b.u8(0).fixedDouble(25, 0).fixedDouble(26, 0);
        b.u16(1).u16(2).u16(3).u16(4);
        b.u8(1).u8(7).fixedDouble(1, 0).fixedDouble(2, 0).u8(0).u8(0);
        if (version >= 1521)
            b.fixedDouble(27, 0).fixedDouble(28, 0).fixedDouble(29, 0).u8(1).u8(5).fixedDouble(30, 0);
    }
    return b.bytes();
}

std::string defenceStats(bool monk)
{
    Bytes b;
    b.raw(info(14));
    for (int i = 0; i < 5; ++i)
        b.fixedDouble(i + 1, 0);
    b.u32(3000000000u).u16(7).fixedDouble(0.25, 2).u16(1).u16(2);
    if (monk)
        b.u16(9);
    b.u16(3).u16(4).u8(5).u16(6).u16(7).u16(9);
    for (int i = 0; i < 6; ++i)
        b.fixedDouble(i + 10, 0);
    b.u8(3).u8(4).u8(1).fixedDouble(0.1, 1).u8(1).u8(4).u8(2).fixedDouble(0.2, 1);
    return b.bytes();
}

std::vector<Case> detailedStatsCases()
{
    return {
        { "offence at 1509: no flat parts, five perfect shots, ending after the accuracy", 1509, {}, offenceStats(1509), "",
          { { "last[1].critChanceTotal", "1" }, { "last[1].critChanceEquipament", "2" }, { "last[1].critChanceFlat", "0" },
            { "last[1].critChanceImbuement", "3" }, { "last[1].critDamageFlat", "0" }, { "last[1].cleavePercent", "25" },
            { "show(last[1].perfectShotDamage)", "{1,2,3,4,5}" }, { "last[1].weaponElementDamage", "11" },
            { "show(last[1].weaponAccuracy)", "{{chance=0.5,range=2}}" }, { "show(last[1].damageSpecificTargets)", "{}" },
            { "show(last[1].elementalPierce)", "{}" }, { "last[1].damagePowerfulFoes", "0" } } },
        { "offence at 1510: the flat parts third, seven perfect shots and the bonuses", 1510, {}, offenceStats(1510), "",
          { { "last[1].critChanceFlat", "3" }, { "last[1].critChanceImbuement", "4" },
            { "show(last[1].perfectShotDamage)", "{1,2,3,4,5,6,7}" }, { "last[1].damagePowerfulFoes", "20" },
            { "show(last[1].damageSpecificTargets)", "{{name=Dragon,value=21}}" },
            { "show(last[1].damageElements)", "{{element=3,value=22}}" }, { "show(last[1].critDamageElements)", "{}" },
            { "last[1].manaGainKill", "4" }, { "show(last[1].extraDamageSkills)", "{{skillId=7,valueA=1,valueB=2}}" },
            { "last[1].armorPenetration", "0" }, { "show(last[1].elementalPierce)", "{}" } } },
        { "offence at 1521 ends with the elemental pierce", 1521, {}, offenceStats(1521), "",
          { { "last[1].damageHighHp", "27" }, { "last[1].armorPenetration", "29" },
            { "show(last[1].elementalPierce)", "{{element=5,value=30}}" } } },
        { "defence: markers 4, 1, 4 make two resistances", 1310, {}, defenceStats(false), "",
          { { "last[1].dodgeBonus", "3" }, { "last[1].dodgeWheel", "5" }, { "last[1].magicShieldCapacity", "3000000000" },
            { "last[1].magicShieldCapacityPercent", "0.25" }, { "last[1].defense", "3" }, { "last[1].defenseWheel", "7" },
            { "last[1].mitigationCombatTactics", "15" },
            { "show(last[1].resistances)", "{{element=1,value=0.1},{element=2,value=0.2}}" } } },
        { "defence of a monk reads two more bytes before the defense", 1310, { F::GameVocationMonk }, defenceStats(true), "",
          { { "last[1].armor", "2" }, { "last[1].defense", "3" } } },
        { "misc with every count 0", 1310, {},
          [] {
              Bytes b;
              b.raw(info(15));
              for (int i = 0; i < 12; ++i)
                  b.fixedDouble(i + 1, 0);
              return b.u8(1).u8(7).u8(0).u8(0).u8(0).u8(0).u8(0).bytes();
          }(),
          "", { { "last[1].momentumWheel", "4" }, { "last[1].dodgeTotal", "6" }, { "last[1].damageReflectionBonus", "12" },
                { "last[1].totalBlesses", "7" },
                { "show(last[1].concoctions) .. show(last[1].activeFoods) .. show(last[1].weaponProficiencyAugments) .. "
                  "show(last[1].wheelAugments) .. show(last[1].equippedAugments)",
                  "{}{}{}{}{}" } } },
        { "misc lists", 1310, {},
          [] {
              Bytes b;
              b.raw(info(15));
              for (int i = 0; i < 12; ++i)
                  b.fixedDouble(0, 0);
              return b.u8(0).u8(0).u8(1).u16(5).u8(9).u8(9).u32(60).u8(0).u8(0).u8(0).u8(1).u16(8).u8(2).fixedDouble(3, 0)
                  .bytes();
          }(),
          "", { { "show(last[1].concoctions)", "{{duration=60,id=5}}" },
                { "show(last[1].equippedAugments)", "{{spellId=8,type=2,value=3}}" } } },
    };
}

std::vector<Case> historyCases()
{
    return {
        { "recent deaths: none", 1310, {}, Bytes().raw(info(3)).u16(1).u16(2).u16(0).bytes(),
          "onCyclopediaCharacterRecentDeaths {}" },
        { "recent deaths and kills", 1310, {},
          Bytes().raw(info(3)).u16(1).u16(2).u16(1).u32(3000000000u).string("a dragon").bytes(),
          "onCyclopediaCharacterRecentDeaths {{cause=a dragon,timestamp=3000000000}}" },
        { "recent kills", 1310, {}, Bytes().raw(info(4)).u16(1).u16(2).u16(1).u32(5).string("Bob").u8(2).bytes(),
          "onCyclopediaCharacterRecentKills {{description=Bob,status=2,timestamp=5}}" },
        { "item summary: a tier only for a classified item, the stash by its type", 1310, {},
          Bytes().raw(info(6)).u16(2).u16(Classified).u8(3).u32(7).u16(Plain).u32(8).u16(0).u16(2).u16(Classified).u8(1).u32(1)
              .u16(5000).u32(2).u16(0).u16(0).bytes(),
          "onUpdateCyclopediaCharacterItemSummary {depot={},inbox={},inventory={{amount=7,itemId=100,tier=3},"
          "{amount=8,itemId=101,tier=0}},stash={{amount=1,itemId=100,tier=1},{amount=2,itemId=5000,tier=0}},store={}}",
          {}, { "Invalid thing type client id 5000 in category 0" } },
        { "appearances: no outfits, two mounts and their colours", 1310, {},
          Bytes().raw(info(7)).u16(0).u16(2).u16(368).string("Horse").u8(0).u32(1).u16(369).string("Bear").u8(1).u32(0)
              .u8(1).u8(2).u8(3).u8(4).u16(1).u16(9).string("Cat").u8(0).u32(0).bytes(),
          "onParseCyclopediaCharacterAppearances {lookBody=0,lookFeet=0,lookHead=0,lookLegs=0,lookMountBody=2,lookMountFeet=4,"
          "lookMountHead=1,lookMountLegs=3} {} {{isCurrent=1,mountId=368,name=Horse,type=0},{isCurrent=0,mountId=369,"
          "name=Bear,type=1}} {{isCurrent=0,lookType=9,name=Cat,type=0}}" },
        { "appearances: an outfit and its colours", 1310, {},
          Bytes().raw(info(7)).u16(1).u16(128).string("Citizen").u8(3).u8(1).u32(1).u8(5).u8(6).u8(7).u8(8).u16(0).u16(0)
              .bytes(),
          "onParseCyclopediaCharacterAppearances {lookBody=6,lookFeet=8,lookHead=5,lookLegs=7,lookMountBody=0,lookMountFeet=0,"
          "lookMountHead=0,lookMountLegs=0} {{addons=3,isCurrent=1,lookType=128,name=Citizen,type=1}} {} {}" },
        { "store summary without the task board", 1310, {},
          Bytes().raw(info(8)).u32(3000000000u).u32(2).u8(1).string("boost").u8(3).u8(4).u8(5).u8(6).u8(2).u8(7).u8(2).u8(0)
              .u8(255).u8(2).u8(9).u8(9).u16(1).u16(77).string("house").u8(1).bytes(),
          "onParseCyclopediaStoreSummary 3000000000 2 {{boost,3}} 4 5 false 6 true 7 {1000,1255} {{77,house,1}}" },
        { "store summary with the task board", 1310, { F::GameTaskboard },
          Bytes().raw(info(8)).u32(1).u32(2).u8(0).u8(4).u8(5).u8(1).u8(6).u8(0).u8(7).u8(0).u8(0).u16(0).bytes(),
          "onParseCyclopediaStoreSummary 1 2 {} 4 5 true 6 false 7 {} {}" },
        { "badges", 1310, {}, Bytes().raw(info(10)).u8(1).u8(0).u8(1).string("Bob").u8(1).u32(3000000000u).string("Veteran").bytes(),
          "onParseCyclopediaCharacterBadges 1 0 1 Bob {{3000000000,Veteran}}" },
    };
}

std::string inspectionItem()
{
    return Bytes().u8(1).string("helmet").u16(Plain).u8(1).u16(12).u8(1).string("Armor").string("5").bytes();
}

std::vector<Case> inspectionCases()
{
    return {
        { "0x76 selector 1 with no items: a character, type 3, the id sent", 1310, {},
          Bytes().u8(0x76).u8(1).u8(0).u32(7).u8(0).string("Bob").raw(cyclopediaInvisible).u8(0).bytes(),
          "onParseCharacterInspection {creatureId=7,inspectionType=3,inventoryItems={},outfit=" + cyclopediaInvisibleTable +
              ",playerDescriptions={},playerName=Bob}" },
        { "0x76 selector 1 with an item and wings", 1310, { F::GameWingsAurasEffectsShader },
          Bytes().u8(0x76).u8(1).u8(0).u32(7).u8(1).raw(inspectionItem()).string("Bob").raw(cyclopediaInvisible).u16(1).u16(2).u16(3)
              .string("glow").u8(1).string("Level").string("8").bytes(),
          "onParseCharacterInspection {creatureId=7,inspectionType=3,inventoryItems={{descriptions={{key=Armor,value=5}},"
          "imbuements={12},item=item101,name=helmet,slot=1}},outfit={auras=2,auxType=13,body=0,effects=3,feet=0,head=0,"
          "legs=0,shaders=glow,type=0,wings=1},playerDescriptions={{key=Level,value=8}},playerName=Bob}" },
        { "0x76 selector 0: an object with the type sent", 1310, {},
          Bytes().u8(0x76).u8(0).u8(1).u32(9).u8(0).string("apple").u16(Plain).u8(0).u8(0).bytes(),
          "onParseItemDetail {creatureId=9,descriptions={},imbuements={},inspectionType=1,item=item101,name=apple}" },
        { "0x76 selector 2 is an object as well", 1310, {},
          Bytes().u8(0x76).u8(2).u8(4).u32(0).u8(0).string("sword").u16(Plain).u8(2).u16(1).u16(2).u8(1).string("a").string("b")
              .bytes(),
          "onParseItemDetail {creatureId=0,descriptions={{key=a,value=b}},imbuements={1,2},inspectionType=4,item=item101,"
          "name=sword}" },
        { "0xDA sub-type 9: creature id 0", 1310, {},
          Bytes().raw(info(9)).u8(0).string("Bob").raw(cyclopediaInvisible).u8(0).bytes(),
          "onParseCyclopediaCharacterInspection {creatureId=0,inspectionType=3,inventoryItems={},outfit=" + cyclopediaInvisibleTable +
              ",playerDescriptions={},playerName=Bob}" },
    };
}

TEST_F(CyclopediaTest, FrameGeneralAndCombatStats)
{
    expectCases(frameAndStatsCases());
}

TEST_F(CyclopediaTest, OffenceDefenceAndMiscStats)
{
    expectCases(detailedStatsCases());
}

TEST_F(CyclopediaTest, HistoryItemsAppearancesStoreSummaryAndBadges)
{
    expectCases(historyCases());
}

TEST_F(CyclopediaTest, InspectionAndItemDetail)
{
    expectCases(inspectionCases());
}

TEST_F(CyclopediaTest, AnErrorByteEndsTheHandlerQuietlyAndTheRestIsRead)
{
    use({ "", 1310, {}, "", "" });
    const std::string message = Bytes().u8(0xDA).u8(1).u8(1).raw(next).bytes();
    const Run result = run(message);
    EXPECT_EQ(result.handlerEnds, (std::vector<int>{ 3, static_cast<int>(message.size()) }));
    EXPECT_EQ(hooks(), "onPreyTimeLeft 1 2");
    EXPECT_EQ(takeLog(), std::vector<std::string>{});
}

TEST_F(CyclopediaTest, UnreadPagesWarnAndDropTheRestOfTheMessage)
{
    use({ "", 1310, {}, "", "" });
    for (const uint8_t type : { 5, 12, 16, 255 }) {
        SCOPED_TRACE(type);
        const std::string message = Bytes().u8(0xDA).u8(type).u8(0).raw(next).bytes();
        const Run result = run(message);
        EXPECT_EQ(result.consumed, static_cast<int>(message.size()));
        EXPECT_EQ(hooks(), "");
        EXPECT_EQ(takeLog(), (std::vector<std::string>{ "ProtocolGame::parseCyclopediaCharacterInfo: unread character info type " +
                                                         std::to_string(type) }));
    }
}

TEST_F(CyclopediaTest, EveryCutMessageFailsOnItsReadAndTheNextIsHandled)
{
    expectEveryCutFails(frameAndStatsCases());
    expectEveryCutFails(detailedStatsCases());
    expectEveryCutFails(historyCases());
    expectEveryCutFails(inspectionCases());
}

TEST_F(CyclopediaTest, CountsBeyondTheBytesLeftFailOnTheRead)
{
    const std::vector<std::string> messages = {
        Bytes().raw(info(7)).u16(65535).u16(128).bytes(),
        Bytes().raw(info(7)).u16(0).u16(65535).u16(1).bytes(),
        Bytes().raw(info(6)).u16(65535).u16(Plain).u32(1).bytes(),
        Bytes().raw(info(3)).u16(0).u16(0).u16(65535).bytes(),
        Bytes().raw(info(13)).bytes(),
        Bytes().u8(0x76).u8(1).u8(0).u32(1).u8(255).bytes(),
    };
    use({ "", 1310, {}, "", "" });
    for (const std::string& message : messages) {
        SCOPED_TRACE(message.size());
        run(message);
        EXPECT_EQ(hooks(), "");
        const std::vector<std::string> lines = takeLog();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("InputMessage eof reached"), std::string::npos) << lines[0];
    }
}

const bool cyclopediaRegistered = ProtocolCaseTables::add({ "character frame and stats", frameAndStatsCases, loadClassifiedItems }) &&
                        ProtocolCaseTables::add({ "character detailed stats", detailedStatsCases, loadClassifiedItems }) &&
                        ProtocolCaseTables::add({ "character history", historyCases, loadClassifiedItems }) &&
                        ProtocolCaseTables::add({ "inspection", inspectionCases, loadClassifiedItems });

} // namespace
} // namespace qentest
