#include "game/kit/casetabletest.h"
#include "game/kit/protocolcasetables.h"
#include "game/kit/servermessagebuilder.h"
#include "game/protocol/readerstest.h"

#include "net/gamefeature.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace qentest {
namespace {

using Bytes = ServerMessageBuilder;

using Case = ProtocolCase;

std::string forgeU64(uint64_t value)
{
    return Bytes().u32(static_cast<uint32_t>(value)).u32(static_cast<uint32_t>(value >> 32)).bytes();
}

// A table shown with its keys in byte order, as the hook log sorts them.
std::string table(const std::map<std::string, std::string>& fields)
{
    std::string text = "{";
    for (const auto& [key, value] : fields)
        text += (text.size() > 1 ? "," : "") + key + "=" + value;
    return text + "}";
}

// A forge data table: every key 0 or empty unless given; the convergence
// dust keys only with convergence.
std::string forgeData(std::map<std::string, std::string> fields)
{
    const bool convergence = fields.count("hasConvergence") && fields["hasConvergence"] == "true";
    std::map<std::string, std::string> all = {
        { "classPrices", "{}" }, { "convergenceFusionPrices", "{}" }, { "convergenceTransferPrices", "{}" },
        { "dustPercent", "0" }, { "dustPercentUpgrade", "0" }, { "dustToSliver", "0" }, { "fusionChanceBase", "0" },
        { "fusionChanceImproved", "0" }, { "fusionGrades", "{}" }, { "fusionReduceTierLoss", "0" },
        { "hasConvergence", "false" }, { "maxDustCap", "0" }, { "maxDustLevel", "0" }, { "normalDustFusion", "0" },
        { "normalDustTransfer", "0" }, { "sliverToCore", "0" },
    };
    if (convergence) {
        all["convergenceDustFusion"] = "0";
        all["convergenceDustTransfer"] = "0";
    }
    for (const auto& [key, value] : fields)
        all[key] = value;
    return table(all);
}

// Imbuements as the two layouts carry them.
std::string imbuement1509()
{
    return Bytes().u32(7).string("Strike").string("crits").string("Basic").u16(3).u32(3600).u8(1).u8(1).u16(StackableItem)
        .string("fang").u16(20).u32(500).u8(90).u32(1000).bytes();
}
const std::string imbuement1509Table = "{cost=500,description=crits,duration=3600,group=Basic,id=7,imageId=3,name=Strike,"
                                       "premiumOnly=true,protectionCost=1000,sources={[1]={description=fang,item=item101x20}},"
                                       "successRate=90}";
std::string imbuement1510(uint8_t group)
{
    return Bytes().u32(7).string("Strike").string("crits").u8(group).u16(3).u32(3600).u8(0).u32(500).bytes();
}
std::string imbuement1510Table(const std::string& group)
{
    return "{cost=500,description=crits,duration=3600,group=" + group + ",id=7,imageId=3,name=Strike,premiumOnly=false,"
           "protectionCost=0,sources={},successRate=100}";
}

// Over the reader types, with a hook log that shows numeric keys ("[1]=")
// and items as "item<id>x<count>".
class ForgeImbuementTest : public CaseTableTest<ReadersTest>
{
protected:
    void SetUp() override
    {
        CaseTableTest::SetUp();
        m_game->receive("");
        showKeysAndThings();
        listenAll({ "forgeData", "onOpenForge", "onBrowseForgeHistory", "onCloseForgeCloseWindows", "forgeResultData",
                    "onImbuementItem", "onOpenImbuementWindow", "onImbuementScroll", "onCloseImbuementWindow",
                    "onUpdateImbuementTracker" });
        m_next = "\xEC";
        m_nextHooks = "onCloseImbuementWindow";
    }

    std::vector<std::string> caseLog() override { return takeLines(); }
};

std::vector<Case> forgeCases()
{
    using namespace Kvc;
    const std::string oneClass = Bytes().u8(1).u8(2).u8(1).u8(0).raw(forgeU64(1000)).bytes();
    const std::string oneClassTable = "{[1]={classId=2,tiers={[1]={price=1000,tier=0}}}}";
    const std::string dynamicHead =
        Bytes().u8(0).u8(1).u8(1).u8(2).u8(1).u8(1).raw(forgeU64(5)).u8(0).u8(10).u8(20).u8(30).u8(40).bytes();
    const std::string dynamicTail = Bytes().u8(1).u8(2).u8(3).u8(4).u8(5).u8(6).u8(7).bytes();
    const std::map<std::string, std::string> dynamicFields = {
        { "hasConvergence", "true" }, { "fusionGrades", "{[1]={exaltedCores=2,tier=1}}" },
        { "convergenceFusionPrices", "{[1]={price=5,tier=1}}" }, { "dustPercent", "10" }, { "dustToSliver", "20" },
        { "sliverToCore", "30" }, { "dustPercentUpgrade", "40" }, { "normalDustFusion", "1" },
        { "convergenceDustFusion", "2" }, { "normalDustTransfer", "3" }, { "convergenceDustTransfer", "4" },
        { "fusionChanceBase", "5" }, { "fusionChanceImproved", "6" }, { "fusionReduceTierLoss", "7" },
    };
    auto withCaps = [&](const std::string& level, const std::string& cap) {
        std::map<std::string, std::string> fields = dynamicFields;
        fields["maxDustLevel"] = level;
        fields["maxDustCap"] = cap;
        return "forgeData " + forgeData(fields);
    };
    const std::string result = Bytes().u16(100).u8(1).u16(200).u8(2).bytes();
    return {
        { "fixed rules at 1300 skip 11 bytes", 1300, {}, "\x86" + oneClass + std::string(11, '\x09'),
          "forgeData " + forgeData({ { "classPrices", oneClassTable } }) },
        { "fixed rules at 1316 skip 13 bytes", 1316, {}, "\x86" + std::string(1, '\0') + std::string(13, '\x09'),
          "forgeData " + forgeData({}) },
        { "fixed rules with convergence at 1300 skip 13 bytes", 1300, { GameForgeConvergence },
          "\x86" + std::string(1, '\0') + std::string(13, '\x09'), "forgeData " + forgeData({ { "hasConvergence", "true" } }) },
        { "fixed rules with convergence at 1316 skip 15 bytes", 1316, { GameForgeConvergence },
          "\x86" + std::string(1, '\0') + std::string(15, '\x09'), "forgeData " + forgeData({ { "hasConvergence", "true" } }) },
        { "dynamic rules at 1315: one-byte dust caps", 1315, { GameDynamicForgeVariables, GameForgeConvergence },
          "\x86" + dynamicHead + Bytes().u8(50).u8(60).bytes() + dynamicTail, withCaps("50", "60") },
        { "dynamic rules at 1316: two-byte dust caps", 1316, { GameDynamicForgeVariables, GameForgeConvergence },
          "\x86" + dynamicHead + Bytes().u16(300).u16(400).bytes() + dynamicTail, withCaps("300", "400") },
        { "dynamic rules without convergence", 1316, { GameDynamicForgeVariables },
          "\x86" + Bytes().u8(0).u8(0).u8(10).u8(20).u8(30).u8(40).u16(1).u16(2).u8(3).u8(4).u8(5).u8(6).u8(7).bytes(),
          "forgeData " + forgeData({ { "dustPercent", "10" }, { "dustToSliver", "20" }, { "sliverToCore", "30" },
                                     { "dustPercentUpgrade", "40" }, { "maxDustLevel", "1" }, { "maxDustCap", "2" },
                                     { "normalDustFusion", "3" }, { "normalDustTransfer", "4" }, { "fusionChanceBase", "5" },
                                     { "fusionChanceImproved", "6" }, { "fusionReduceTierLoss", "7" } }) },
        { "an empty open forge", 1281, {}, Bytes().u8(0x87).u16(0).u16(0).u8(0).u8(0).u16(9).bytes(),
          "onOpenForge {convergenceFusion={},convergenceTransfers={},dustLevel=9,fusionItems={},transfers={}}" },
        { "an open forge: receivers have tier 0", 1281, {},
          Bytes().u8(0x87).u16(1).u8(0xEE).u16(100).u8(1).u16(2).u16(1).u8(1).u16(101).u8(2).u16(3).u8(1).u16(1).u16(102).u8(3)
              .u16(1).u16(1).u16(103).u16(4).u8(0).u16(5).bytes(),
          "onOpenForge {convergenceFusion={[1]={[1]={count=3,id=101,tier=2}}},convergenceTransfers={},dustLevel=5,"
          "fusionItems={[1]={count=2,id=100,tier=1}},transfers={[1]={donors={[1]={count=1,id=102,tier=3}},"
          "receivers={[1]={count=4,id=103,tier=0}}}}}" },
        { "forge history", 1281, {}, Bytes().u8(0x88).u16(1).u16(3).u8(1).u32(1700000000).u8(2).string("fused").u8(1).bytes(),
          "onBrowseForgeHistory 1 3 1 {[1]={actionType=2,bonus=1,createdAt=1700000000,description=fused}}" },
        { "close forge", 1281, {}, "\x89", "onCloseForgeCloseWindows" },
        { "result of action 1 is ten bytes, its dropped byte no bonus", 1281, {}, Bytes().u8(0x8A).u8(1).u8(1).u8(1).raw(result).u8(9).bytes(),
          "forgeResultData {actionType=1,bonus=0,convergence=true,coreCount=0,leftItemId=100,leftTier=1,rightItemId=200,"
          "rightTier=2,success=true}" },
        { "bonus 2 carries a core count; flag bytes 2 are false", 1281, {}, Bytes().u8(0x8A).u8(0).u8(2).u8(2).raw(result).u8(2).u8(5).bytes(),
          "forgeResultData {actionType=0,bonus=2,convergence=false,coreCount=5,leftItemId=100,leftTier=1,rightItemId=200,"
          "rightTier=2,success=false}" },
        { "bonus 5 replaces the left item", 1281, {}, Bytes().u8(0x8A).u8(0).u8(1).u8(1).raw(result).u8(5).u16(300).u8(3).bytes(),
          "forgeResultData {actionType=0,bonus=5,convergence=true,coreCount=0,leftItemId=300,leftTier=3,rightItemId=200,"
          "rightTier=2,success=true}" },
        { "bonus 3: nothing follows", 1281, {}, Bytes().u8(0x8A).u8(0).u8(1).u8(1).raw(result).u8(3).bytes(),
          "forgeResultData {actionType=0,bonus=3,convergence=true,coreCount=0,leftItemId=100,leftTier=1,rightItemId=200,"
          "rightTier=2,success=true}" },
        { "bonus 9: nothing follows", 1281, {}, Bytes().u8(0x8A).u8(0).u8(1).u8(1).raw(result).u8(9).bytes(),
          "forgeResultData {actionType=0,bonus=9,convergence=true,coreCount=0,leftItemId=100,leftTier=1,rightItemId=200,"
          "rightTier=2,success=true}" },
        { "a result at 1280 reads nothing", 1280, {}, "\x8A", "" },
    };
}

TEST_F(ForgeImbuementTest, ForgeWindow)
{
    expectCases(forgeCases());
}

std::vector<Case> imbuementCases()
{
    const std::string items = Bytes().u32(1).u16(StackableItem).u16(5).bytes();
    const std::string slots1509 = Bytes().u8(3).u8(0).u8(1).raw(imbuement1509()).u32(70).u32(80).u8(2).bytes();
    return {
        { "an item window at 1509: slot 1 of 3, a flag 2 slot empty", 1509, {},
          Bytes().u8(0xEB).u16(PlainItem).raw(slots1509).u16(1).raw(imbuement1509()).raw(items).bytes(),
          "onImbuementItem 100 0 3 {[1]={[1]=" + imbuement1509Table + ",[2]=70,[3]=80}} {[1]=" + imbuement1509Table +
              "} {[1]=item101x5}" },
        { "below 1510 an unknown item is read without a tier", 1509, {},
          Bytes().u8(0xEB).u16(60000).u8(0).u16(0).u32(0).bytes(), "onImbuementItem 60000 0 0 {} {} {}" },
        { "an item window at 1510; group 3 is Unknown", 1510, {},
          Bytes().u8(0xEB).u8(1).u8(0).u16(PlainItem).u8(1).u8(1).raw(imbuement1510(3)).u32(70).u32(80).u16(1)
              .raw(imbuement1510(1)).u32(0).bytes(),
          "onImbuementItem 100 0 1 {[0]={[1]=" + imbuement1510Table("Unknown") + ",[2]=70,[3]=80}} {[1]=" +
              imbuement1510Table("Intricate") + "} {}" },
        { "window type 0 opens the window", 1510, {}, Bytes().u8(0xEB).u8(0).u8(0).u16(7).u32(8).bytes(),
          "onOpenImbuementWindow 7 8" },
        { "window type 2 is a scroll", 1510, {},
          Bytes().u8(0xEB).u8(2).u8(0).u8(0).u8(0).u16(1).raw(imbuement1510(0)).raw(items).bytes(),
          "onImbuementScroll {[1]=" + imbuement1510Table("Basic") + "} {[1]=item101x5}" },
        { "close the window", 1510, {}, "\xEC", "onCloseImbuementWindow" },
        { "tracker: slot 0 empty, slot 1 occupied", 772, {},
          Bytes().u8(0x5D).u8(1).u8(4).u16(PlainItem).u8(2).u8(0).u8(1).string("Strike").u16(3).u32(3600).u8(1).bytes(),
          "onUpdateImbuementTracker {[1]={item=item100x1,slot=4,slots={[2]={duration=3600,iconId=3,id=1,name=Strike,"
          "state=true}},totalSlots=2}}" },
        { "an empty tracker", 772, {}, Bytes().u8(0x5D).u8(0).bytes(), "onUpdateImbuementTracker {}" },
    };
}

TEST_F(ForgeImbuementTest, ImbuementWindowsAndTracker)
{
    expectCases(imbuementCases());
}

TEST_F(ForgeImbuementTest, ImbuementWindowRefusals)
{
    listen("onPingBack");
    use({ "", 1510, {}, "", "" });
    run(Bytes().u8(0xEB).u8(1).u8(0).u16(60000).u8(0).u16(0).u32(0).bytes());
    EXPECT_EQ(hooks(), "");
    std::vector<std::string> lines = takeLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("ProtocolGame::parseImbuementWindow: unable to resolve thing type for item id 60000"),
              std::string::npos)
        << lines[0];

    // An unknown window type: its body is never read as opcodes.
    const std::string message = Bytes().u8(0xEB).u8(3).u8(0x1E).u8(0x1E).bytes();
    EXPECT_EQ(run(message).consumed, static_cast<int>(message.size()));
    EXPECT_EQ(hooks(), "");
    EXPECT_EQ(takeLines(), (std::vector<std::string>{ "ProtocolGame::parseImbuementWindow: unexpected windowType 3" }));
}

TEST_F(ForgeImbuementTest, EveryCutMessageFailsOnItsReadAndTheNextIsHandled)
{
    expectEveryCutFails(forgeCases());
    expectEveryCutFails(imbuementCases());
}

TEST_F(ForgeImbuementTest, AHugeItemCountReservesNothing)
{
    use({ "", 1510, {}, "", "" });
    run(Bytes().u8(0xEB).u8(2).u8(0).u8(0).u8(0).u16(0).u32(0xFFFFFFFF).u16(PlainItem).u16(1).bytes());
    EXPECT_EQ(hooks(), "");
    const std::vector<std::string> lines = takeLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("InputMessage eof reached"), std::string::npos) << lines[0];
}

// The requests, sent by the game actions of a session that is in the game.
struct ForgeRequest
{
    const char* name;
    uint16_t clientVersion;
    std::string call;
    std::vector<std::string> bodies;
    std::vector<std::string> lines;
};

class ProgressRequestsTest : public ProtocolGameTest
{
protected:
    void check(const std::vector<ForgeRequest>& table)
    {
        for (const ForgeRequest& request : table) {
            SCOPED_TRACE(request.name);
            g_game.forceLogout();
            g_game.cancelLogin();
            openSession(ProtocolShape(request.clientVersion, { wirefeature::LoginPacketEncryption }));
            g_game.processGameStart();
            takeLog();
            m_game->takeSent();
            EXPECT_EQ(m_script.run(request.call), "");
            EXPECT_EQ(m_game->takeSent(), request.bodies);
            EXPECT_EQ(takeLog(), request.lines);
        }
    }
};

std::string body(std::initializer_list<int> bytes)
{
    std::string text;
    for (const int b : bytes)
        text.push_back(static_cast<char>(b));
    return text;
}

TEST_F(ProgressRequestsTest, TaskBoard)
{
    check({
        { "bounty task value 300 is capped", 1300, "g_game.bountyTaskAction(1, 300)", { body({ 0x5F, 5, 255 }) }, {} },
        { "hunting shop purchase", 1300, "g_game.taskHuntingShopPurchase(3)", { body({ 0x5F, 11, 3, 0 }) }, {} },
        { "weekly difficulty 4 is 3", 1300, "g_game.weeklyTaskAction(0, 4)", { body({ 0x5F, 9, 3 }) }, {} },
        { "weekly difficulty 0 is corrected to 1", 1300, "g_game.weeklyTaskAction(0, 0)", { body({ 0x5F, 9, 1 }) },
          { "ToServerDifficulty received invalid UI difficulty 0" } },
        { "weekly claim", 1300, "g_game.weeklyTaskAction(2, 0)", { body({ 0x5F, 1 }) }, {} },
        { "preferred list of one race", 1300, "g_game.bountyPreferredAction(1, 0x0203, 0)", { body({ 0x5F, 12, 3, 2 }) }, {} },
        { "preferred pair", 1300, "g_game.bountyPreferredAction(3, 0x0203, 0x0405)", { body({ 0x5F, 16, 3, 2, 5, 4 }) }, {} },
        { "preferred pair with a 0 sends nothing", 1300, "g_game.bountyPreferredAction(2, 7, 0)", {}, {} },
        { "talisman path 3", 1300, "g_game.bountyTalismanUpgrade(3)", { body({ 0x5F, 7, 3 }) }, {} },
        { "talisman path 4 is refused", 1300, "g_game.bountyTalismanUpgrade(4)", {}, { "BountyTalismanUpgrade: invalid pathIndex 4" } },
    });
}

TEST_F(ProgressRequestsTest, PreyForgeImbuingRewardsAndProficiency)
{
    const std::string position = Bytes().u16(100).u16(200).u8(7).bytes();
    check({
        { "prey value of type 4 is 16 bits", 1300, "g_game.preyAction(1, 4, 1000)", { body({ 0xEB, 1, 4, 0xE8, 0x03 }) }, {} },
        { "prey value of type 2 is a byte", 1300, "g_game.preyAction(1, 2, 200)", { body({ 0xEB, 1, 2, 200 }) }, {} },
        { "prey value 1000 of type 2 is refused", 1300, "g_game.preyAction(1, 2, 1000)", {},
          { "ProtocolGame::sendPreyAction: value 1000 does not fit its field" } },
        { "prey type 0 carries nothing", 1300, "g_game.preyAction(1, 0, 1000)", { body({ 0xEB, 1, 0 }) }, {} },
        { "prey request and portable forge are the same byte", 1300, "g_game.preyRequest() g_game.openPortableForgeRequest()",
          { body({ 0xED }), body({ 0xED }) }, {} },
        { "forge fusion", 1300, "g_game.forgeRequest(0, true, 0x0102, 3, 0x0405, false, true)",
          { body({ 0xBF, 0, 1, 2, 1, 3, 5, 4, 0, 1 }) }, {} },
        { "forge action 2 carries nothing", 1300, "g_game.forgeRequest(2, true, 1, 1, 1, true, true)", { body({ 0xBF, 2 }) }, {} },
        { "forge history page 3", 1300, "g_game.sendForgeBrowseHistoryRequest(3)", { body({ 0xC0, 3 }) }, {} },
        { "forge history page 256 is refused", 1300, "g_game.sendForgeBrowseHistoryRequest(256)", {},
          { "ProtocolGame::sendForgeBrowseHistory: page 256 does not fit its field" } },
        { "apply at 1509 has the flag", 1509, "g_game.applyImbuement(1, 7, true)", { body({ 0xD5, 1, 7, 0, 0, 0, 1 }) }, {} },
        { "apply at 1510 has none", 1510, "g_game.applyImbuement(1, 7, true)", { body({ 0xD5, 1, 7, 0, 0, 0 }) }, {} },
        { "clear, close and durations", 1300, "g_game.clearImbuement(2) g_game.closeImbuingWindow() g_game.imbuementDurations(true)",
          { body({ 0xD6, 2 }), body({ 0xD7 }), body({ 0x60, 1 }) }, {} },
        { "select an item and a scroll", 1300,
          "g_game.selectImbuementItem(0x0BB8, {x = 100, y = 200, z = 7}, 2) g_game.selectImbuementScroll()",
          { "\xB2\x01" + position + body({ 0xB8, 0x0B, 2 }), body({ 0xB2, 2 }) }, {} },
        { "proficiency lists of 3 and 5 send 3 pairs", 1300, "g_game.sendWeaponProficiencyApply(0x0102, {1, 2, 3}, {4, 5, 6, 7, 8})",
          { body({ 0xB3, 3, 2, 1, 3, 1, 4, 2, 5, 3, 6 }) }, {} },
        { "proficiency item information", 1300, "g_game.sendWeaponProficiencyAction(0, 0x0102)", { body({ 0xB3, 0, 2, 1 }) }, {} },
        { "proficiency list information", 1300, "g_game.sendWeaponProficiencyAction(1, 0x0102)", { body({ 0xB3, 1 }) }, {} },
        { "reward wall and history", 1300, "g_game.sendOpenRewardWall() g_game.requestOpenRewardHistory()",
          { body({ 0xD8 }), body({ 0xD9 }) }, {} },
        { "daily reward ids ascending", 1300, "g_game.requestGetRewardDaily(1, {[300] = 2, [5] = 1})",
          { body({ 0xDA, 1, 2, 5, 0, 1, 0x2C, 1, 2 }) }, {} },
    });
}

TEST_F(ProgressRequestsTest, LongListsAnnounceOnlyWhatTheyWrite)
{
    openSession(ProtocolShape(1300, { wirefeature::LoginPacketEncryption }));
    g_game.processGameStart();
    m_game->takeSent();
    ASSERT_EQ(m_script.run(R"(
        local counts, first, second = {}, {}, {}
        for i = 1, 256 do counts[i] = 1 first[i] = 1 second[i] = 2 end
        g_game.requestGetRewardDaily(0, counts)
        g_game.sendWeaponProficiencyApply(1, first, second)
    )"),
              "");
    const std::vector<std::string> sent = m_game->takeSent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(static_cast<uint8_t>(sent[0][2]), 255);
    EXPECT_EQ(sent[0].size(), 3u + 255 * 3);
    EXPECT_EQ(static_cast<uint8_t>(sent[1][4]), 255);
    EXPECT_EQ(sent[1].size(), 5u + 255 * 2);
}

const bool forgeRegistered = ProtocolCaseTables::add({ "forge", forgeCases, loadReaderTypes }) &&
                        ProtocolCaseTables::add({ "imbuement", imbuementCases, loadReaderTypes });

} // namespace
} // namespace qentest

namespace qentest {
namespace {

TEST_F(ProgressRequestsTest, AnUnknownTaskBoardCodeSendsNothing)
{
    openSession(ProtocolShape(1300, { wirefeature::LoginPacketEncryption }));
    takeLog();
    m_game->sendTaskBoardAction(17, 1, 1);
    EXPECT_EQ(m_game->takeSent(), std::vector<std::string>{});
    EXPECT_EQ(takeLog(), (std::vector<std::string>{ "Unknown task board action option 17" }));
}

} // namespace
} // namespace qentest
