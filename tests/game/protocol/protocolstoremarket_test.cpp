#include "classifiedsessiontest.h"

#include "game/kit/assetmessages.h"
#include "game/kit/casetabletest.h"
#include "game/kit/classifieditems.h"
#include "game/kit/protocolcasetables.h"
#include "game/kit/protocolgametest.h"
#include "game/kit/servermessagebuilder.h"

#include "game/protocol/panels/marketclock.h"
#include "game/things/types/thingtypemanager.h"
#include "net/gamefeature.h"
#include "net/gamehook.h"
#include "resources/resourcemanager.h"
#include "resources/resources_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace qentest {
namespace {

using Bytes = ServerMessageBuilder;
using F = Kvc::GameFeature;

constexpr uint16_t StoreClassified = ClassifiedItem;
constexpr uint16_t StorePlain = UnclassifiedItem;
// 2023-11-14 22:15:23 UTC; the rows are dated the day before, at midnight.
constexpr int64_t Now = 1700000123;
const std::string Yesterday = "1699833600";
// A message the client reads whole after a handler that failed.
const std::string nextPage = Bytes().u8(0xE7).u8(1).u16(2).bytes();

using Case = ProtocolCase;

class StoreMarketTest : public ClassifiedSessionTest
{
protected:
    void SetUp() override
    {
        ClassifiedSessionTest::SetUp();
        if (HasFatalFailure())
            return;
        listenAll({ "onParseStoreGetCategories", "onParseStoreGetCoin", "onParseStoreGetPurchaseStatus",
                    "onParseStoreError", "onParseStoreOfferDescriptions", "onParseStoreGetHistory",
                    "onParseStoreCreateHome", "onParseStoreCreateProducts", "onMarketEnter", "onMarketReadOffer",
                    "onMarketBrowse", "onPreyTimeLeft" });
        // The texts' keys are the point: show them as an array of "key:text".
        ASSERT_EQ(m_script.run(R"(
            g_game.onMarketDetail = function(itemId, texts, purchases, sales, tier)
                local keys = {}
                for key in pairs(texts) do keys[#keys + 1] = key end
                table.sort(keys)
                for i, key in ipairs(keys) do keys[i] = key .. ':' .. texts[key] end
                record('onMarketDetail', itemId, keys, purchases, sales, tier)
            end
        )"),
                  "");
        MarketClock::setSource([] { return Now; });
        takeLog();
    }
    void TearDown() override
    {
        MarketClock::setSource({});
        ClassifiedSessionTest::TearDown();
    }

    using CaseTableTest::use;
    void use(uint16_t clientVersion, const std::vector<F>& features) { use(Case{ "", clientVersion, features, "", "" }); }

    // A cut market page may have handed the offers read before the cut.
    void expectCutHooks(const Case& c, const std::string& raised) override
    {
        if (raised.empty())
            return;
        EXPECT_EQ(raised.rfind("onMarketReadOffer ", 0), 0u) << raised;
        EXPECT_EQ(raised.find("onMarketBrowse"), std::string::npos) << raised;
        EXPECT_EQ(c.hooks.rfind(raised, 0), 0u) << raised;
    }

};

// A category of the 1291+ layout without highlights.
std::string category(const std::string& name, const std::string& parent)
{
    return Bytes().string(name).u8(0).string(parent).bytes();
}

std::string node(const std::string& name, const std::string& parent = {}, const std::string& children = "{}")
{
    return "{icons={},name=" + name + (parent.empty() ? "" : ",parent=" + parent) + ",state=0,subCategories=" + children + "}";
}

std::vector<Case> categoryCases()
{
    const std::string fb = "\xFB";
    return {
        { "no categories", 1291, {}, fb + Bytes().u16(0).bytes(), "onParseStoreGetCategories {}" },
        { "a child before its parent still lands under it", 1291, {},
          fb + Bytes().u16(2).raw(category("B", "A")).raw(category("A", "")).bytes(),
          "onParseStoreGetCategories {" + node("A", "", "{" + node("B", "A") + "}") + "," + node("B", "A") + "}" },
        { "a grandchild and an orphan are dropped", 1291, {},
          fb + Bytes().u16(4).raw(category("A", "")).raw(category("B", "A")).raw(category("C", "B")).raw(category("D", "X")).bytes(),
          "onParseStoreGetCategories {" + node("A", "", "{" + node("B", "A") + "}") + "," + node("B", "A") + "}" },
        { "two tops of one name both get the child", 1291, {},
          fb + Bytes().u16(3).raw(category("A", "")).raw(category("B", "A")).raw(category("A", "")).bytes(),
          "onParseStoreGetCategories {" + node("A", "", "{" + node("B", "A") + "}") + "," + node("B", "A") + "," +
              node("A", "", "{" + node("B", "A") + "}") + "," + node("B", "A") + "}" },
        { "an empty name takes every top, itself too", 1291, {},
          fb + Bytes().u16(2).raw(category("", "")).raw(category("A", "")).bytes(),
          "onParseStoreGetCategories {" + node("", "", "{" + node("") + "," + node("A") + "}") + "," + node("") + "," +
              node("A") + "," + node("A") + "}" },
        { "1100 begins with the coin balance and has the older string", 1100, {},
          fb + Bytes().u8(1).u32(500).u32(200).u16(1).string("A").string("old").u8(0).string("").bytes(),
          "onParseStoreGetCategories {" + node("A") + "}" },
        { "1101 has no coin balance; highlights add the state", 1101, { F::GameIngameStoreHighlights },
          fb + Bytes().u16(1).string("A").string("old").u8(3).u8(2).string("a.png").string("b.png").string("").bytes(),
          "onParseStoreGetCategories {{icons={a.png,b.png},name=A,state=3,subCategories={}}}" },
        { "1332 ends with two bytes", 1332, {}, fb + Bytes().u16(0).u8(1).u8(2).bytes(), "onParseStoreGetCategories {}" },
    };
}

std::vector<Case> balanceAndHistoryCases()
{
    const std::string olderEntry = Bytes().u32(1000).u8(1).u32(0xFFFFFFFF).string("gift").bytes();
    const std::string newerEntry = Bytes().u32(9).u32(1000).u8(1).u32(0xFFFFFFFF).u8(0).string("gift").u8(5).bytes();
    return {
        { "updating at 1290 is a flag alone", 1290, {}, "\xF2\x01", "" },
        { "updating at 1291 with flag 0 ends there", 1291, {}, Bytes().u8(0xF2).u8(0).bytes(), "" },
        { "updating at 1291", 1291, {}, Bytes().u8(0xF2).u8(1).u8(0).u8(0).u32(100).u32(50).u32(7).bytes(),
          "onParseStoreGetCoin 100 50" },
        { "updating with tournament coins", 1291, { F::GameTournamentPackets },
          Bytes().u8(0xF2).u8(1).u8(0).u8(0).u32(100).u32(50).u32(7).u32(8).bytes(), "onParseStoreGetCoin 100 50" },
        { "purchase at 1290: the coins first", 1290, {}, Bytes().u8(0xFE).u8(0).string("Thanks").u32(90).u32(40).bytes(),
          "onParseStoreGetCoin 90 40; onParseStoreGetPurchaseStatus Thanks" },
        { "purchase at 1291", 1291, {}, Bytes().u8(0xFE).u8(0).string("Thanks").bytes(),
          "onParseStoreGetPurchaseStatus Thanks" },
        { "error: the text before its type", 1291, {}, Bytes().u8(0xE0).u8(3).string("No").bytes(), "onParseStoreError No 3" },
        { "description", 1291, {}, Bytes().u8(0xEA).u32(77).string("Shiny").bytes(), "onParseStoreOfferDescriptions 77 Shiny" },
        { "history at 1096: the narrow header widened", 1096, {},
          Bytes().u8(0xFD).u16(0xFFFF).u8(0xFF).u8(1).raw(olderEntry).bytes(), "onParseStoreGetHistory 65535 255 {{1000,1,-1,1,gift}}" },
        { "history at 1097", 1097, {}, Bytes().u8(0xFD).u32(0x80000000).u32(3).u8(1).raw(olderEntry).bytes(),
          "onParseStoreGetHistory 2147483648 3 {{1000,1,-1,1,gift}}" },
        { "history at 1290", 1290, {}, Bytes().u8(0xFD).u32(2).u32(3).u8(2).raw(olderEntry).raw(olderEntry).bytes(),
          "onParseStoreGetHistory 2 3 {{1000,1,-1,1,gift},{1000,1,-1,1,gift}}" },
        { "history at 1291", 1291, {}, Bytes().u8(0xFD).u32(2).u32(3).u8(1).raw(newerEntry).bytes(),
          "onParseStoreGetHistory 2 3 {{1000,1,-1,0,gift}}" },
    };
}

TEST_F(StoreMarketTest, CategoryTreeBalancesAndHistory)
{
    expectCases(categoryCases());
    expectCases(balanceAndHistoryCases());
}

TEST_F(StoreMarketTest, CategoryAndHistoryMessagesCutAnywhereFail)
{
    expectEveryCutFails(categoryCases());
    expectEveryCutFails(balanceAndHistoryCases());
}


// The page header of 1291+ up to the offer count; from 1310 with the
// disable-reason list.
std::string pageHeader(const std::string& name, uint16_t version, uint16_t offers)
{
    Bytes bytes;
    bytes.u8(0xFC).string(name).u32(5).u8(0).u8(1).string("all").u16(3).u8(9).u8(9).u8(9);
    if (version >= 1310)
        bytes.u16(1).string("Too poor");
    return bytes.u16(offers).bytes();
}

// An offer of 1291+: its sub-offers, its type and what follows the type.
std::string offer(uint16_t version, const std::string& subOffers, const std::string& appearance)
{
    Bytes bytes;
    bytes.string("Mount").raw(subOffers).raw(appearance).u8(1);
    if (version >= 1311)
        bytes.u16(12);
    else
        bytes.string("set");
    return bytes.u16(30).u32(400).u8(1).u16(1).string("p").u8(2).u16(3).bytes();
}

// A 1311 offer's table: the keys by type go where they sort.
std::string offerTable(const std::string& beforeName, const std::string& afterName, const std::string& beforeState,
                       const std::string& subOffers, int type)
{
    return "{collection=12,configurable=true," + beforeName + "name=Mount," + afterName + "popularityScore=30,productsCapacity=1," +
           beforeState + "stateNewUntil=400,subOffers={" + subOffers + "},tryOnType=1,type=" + std::to_string(type) + "}";
}

std::vector<Case> offerCases()
{
    const std::string plainSub = Bytes().u32(11).u16(1).u32(250).u8(0).u8(0).u8(0).bytes();
    const std::string icon = Bytes().u8(0).string("i.png").bytes();
    const std::string noSubs(1, '\0');
    const std::string plainSubTable = "{coinType=0,count=1,disabled=false,id=11,price=250,state=0}";
    return {
        { "Home with no offers still reads banners and delay", 1311, {},
          pageHeader("Home", 1311, 0) + Bytes().u8(0).u8(7).bytes(),
          "onParseStoreCreateHome {bannerDelay=7,banners={},categoryName=Home,disableReasons={Too poor},menuFilter={all},"
          "offers={},redirectId=5}" },
        { "Home offers: a disabled one keeps its reason, the next has none; a banner", 1300, {},
          pageHeader("Home", 1300, 2) +
              Bytes().string("Suit").u8(1).u32(21).u16(2).u32(300).u8(1).u8(1).u8(0).u16(4).u8(3).u8(2).u16(128).u8(1).u8(2).u8(3)
                  .u8(4).u8(0).u16(5).u16(6).u32(7).u8(8).u16(9).bytes() +
              Bytes().string("Gem").u8(0).u32(22).u16(0).u32(10).u8(0).u8(0).u8(0).u8(0).string("g.png").u8(0).u16(0).u16(0).u32(0)
                  .u8(0).u16(0).bytes() +
              Bytes().u8(1).string("b.png").u8(2).u32(21).u8(3).u8(4).u8(10).bytes(),
          "onParseStoreCreateHome {bannerDelay=10,banners={{bannerType=2,image=b.png,offerId=21,unknownByte1=3,unknownByte2=4}},"
          "categoryName=Home,disableReasons={},menuFilter={all},offers={{coinType=1,collection=5,disabledReasonIndex=4,id=21,"
          "name=Suit,outfit={lookBody=2,lookFeet=4,lookHead=1,lookLegs=3},popularityScore=6,price=300,productsCapacity=9,"
          "sexId=128,stateNewUntil=7,tryOnType=0,type=2,unknownByte=1,unknownByte2=3,unknownU16=2,userConfiguration=8},"
          "{coinType=0,collection=0,disabledReasonIndex=0,icon=g.png,id=22,name=Gem,popularityScore=0,price=10,"
          "productsCapacity=0,stateNewUntil=0,tryOnType=0,type=0,unknownByte=0,unknownByte2=0,unknownU16=0,"
          "userConfiguration=0}},redirectId=5}" },
        { "another case of Home is an ordinary page", 1311, {}, pageHeader("home", 1311, 0),
          "onParseStoreCreateProducts {categoryName=home,disableReasons={Too poor},menuFilter={all},offers={},redirectId=5}" },
        { "a longer name is an ordinary page", 1311, {}, pageHeader("Homes", 1311, 0),
          "onParseStoreCreateProducts {categoryName=Homes,disableReasons={Too poor},menuFilter={all},offers={},redirectId=5}" },
        { "Search reads its last byte", 1311, {}, pageHeader("Search", 1311, 0) + "\x01",
          "onParseStoreCreateProducts {categoryName=Search,disableReasons={Too poor},menuFilter={all},offers={},redirectId=5,"
          "tooManyResults=true}" },
        { "sub-offers: disabled 2 reads nothing, three reasons keep the last, state 2", 1311, {},
          pageHeader("Mounts", 1311, 1) +
              offer(1311,
                    Bytes().u8(2).u32(11).u16(1).u32(250).u8(0).u8(2).u8(0).u32(12).u16(5).u32(900).u8(1).u8(1).u8(3).u16(7)
                        .u16(8).u16(9).u8(2).u32(1234).u32(1000).bytes(),
                    Bytes().u8(1).u16(368).bytes()),
          "onParseStoreCreateProducts {categoryName=Mounts,disableReasons={Too poor},menuFilter={all},offers={" +
              offerTable("mountId=368,", "", "",
                         "{coinType=0,count=1,disabled=false,id=11,price=250,state=0},{basePrice=1000,coinType=1,"
                         "count=5,disabled=true,disabledReason=0,id=12,price=900,reasonIdDisable=9,state=2,validUntil=1234}",
                         1) +
              "},redirectId=5}" },
        { "every appearance type; type 5 has none", 1311, {},
          pageHeader("Looks", 1311, 5) + offer(1311, noSubs, icon) +
              offer(1311, noSubs, Bytes().u8(2).u16(128).u8(1).u8(2).u8(3).u8(4).bytes()) +
              offer(1311, noSubs, Bytes().u8(3).u16(3031).bytes()) +
              offer(1311, noSubs, Bytes().u8(4).u8(1).u16(128).u16(136).u8(1).u8(2).u8(3).u8(4).bytes()) +
              offer(1311, noSubs, "\x05"),
          "onParseStoreCreateProducts {categoryName=Looks,disableReasons={Too poor},menuFilter={all},offers={" +
              offerTable("icon=i.png,", "", "", "", 0) + "," +
              offerTable("", "outfitBody=2,outfitFeet=4,outfitHead=1,outfitId=128,outfitLegs=3,", "", "", 2) + "," +
              offerTable("itemId=3031,", "", "", "", 3) + "," +
              offerTable("femaleOutfitId=136,maleOutfitId=128,", "outfitBody=2,outfitFeet=4,outfitHead=1,outfitLegs=3,",
                         "sex=1,", "", 4) +
              "," + offerTable("", "", "", "", 5) + "},redirectId=5}" },
        { "1310 reads a string for the collection", 1310, {}, pageHeader("Mounts", 1310, 1) + offer(1310, "\x01" + plainSub, icon),
          "onParseStoreCreateProducts {categoryName=Mounts,disableReasons={Too poor},menuFilter={all},offers={{collection=0,"
          "configurable=true,icon=i.png,name=Mount,popularityScore=30,productsCapacity=1,stateNewUntil=400,subOffers={" +
              plainSubTable + "},tryOnType=1,type=0}},redirectId=5}" },
        { "1299: reasons are strings; the older offer keys", 1299, {},
          pageHeader("Mounts", 1299, 1) +
              offer(1299, Bytes().u8(1).u32(11).u16(1).u32(250).u8(0).u8(1).u8(1).string("no").u8(0).bytes(), icon),
          "onParseStoreCreateProducts {categoryName=Mounts,disableReasons={},menuFilter={all},offers={{basePrice=0,collection=0,"
          "description=,disabled=false,icon=i.png,id=0,name=Mount,popularityScore=30,price=0,productsCapacity=1,state=0,"
          "stateNewUntil=400,subOffers={{coinType=0,count=1,description=,disabled=true,disabledReason=0,icons={},id=11,name=,"
          "parent=,price=250,reasonIdDisable=0,state=0}},tryOnType=1,type=0}},redirectId=5}" },
        { "1300: reasons are numbers", 1300, {},
          pageHeader("Mounts", 1300, 1) +
              offer(1300, Bytes().u8(1).u32(11).u16(1).u32(250).u8(0).u8(1).u8(1).u16(6).u8(0).bytes(), icon),
          "onParseStoreCreateProducts {categoryName=Mounts,disableReasons={},menuFilter={all},offers={{basePrice=0,collection=0,"
          "description=,disabled=false,icon=i.png,id=0,name=Mount,popularityScore=30,price=0,productsCapacity=1,state=0,"
          "stateNewUntil=400,subOffers={{coinType=0,count=1,description=,disabled=true,disabledReason=0,icons={},id=11,name=,"
          "parent=,price=250,reasonIdDisable=6,state=0}},tryOnType=1,type=0}},redirectId=5}" },
        { "older page with highlights: state 2 dates, the reason, the last icon", 1290, { F::GameIngameStoreHighlights },
          Bytes().u8(0xFC).string("Home").u16(1).u32(31).string("Potion").string("heals").u32(60).u8(2).u32(500).u32(80).u8(1)
              .string("full").u8(2).string("a.png").string("b.png").u16(1).string("Part").string("half").u8(1).string("c.png")
              .string("Potion").bytes(),
          "onParseStoreCreateProducts {categoryName=Home,disableReasons={},menuFilter={},offers={{basePrice=80,collection=0,"
          "description=heals,disabled=true,icon=b.png,id=31,name=Potion,popularityScore=0,price=60,productsCapacity=0,"
          "reasonIdDisable=full,state=2,stateNewUntil=500,subOffers={{coinType=0,count=0,description=half,disabled=false,"
          "icons={c.png},id=0,name=Part,parent=Potion,price=0,state=0}},tryOnType=0,type=0}},redirectId=0}" },
        { "older page without highlights: state 2 alone, no reason", 1290, {},
          Bytes().u8(0xFC).string("Potions").u16(1).u32(31).string("Potion").string("heals").u32(60).u8(2).u8(1).u8(0).u16(0)
              .bytes(),
          "onParseStoreCreateProducts {categoryName=Potions,disableReasons={},menuFilter={},offers={{basePrice=0,collection=0,"
          "description=heals,disabled=true,icon=,id=31,name=Potion,popularityScore=0,price=60,productsCapacity=0,"
          "reasonIdDisable=,state=2,stateNewUntil=0,subOffers={},tryOnType=0,type=0}},redirectId=0}" },
    };
}

TEST_F(StoreMarketTest, StorePages)
{
    expectCases(offerCases());
}

TEST_F(StoreMarketTest, StorePagesCutAnywhereFail)
{
    expectEveryCutFails(offerCases());
}

TEST_F(StoreMarketTest, SkippedBlockPastTheEndFailsOnItsLength)
{
    use(1311, {});
    const std::string message = Bytes().u8(0xFC).string("Mounts").u32(5).u8(0).u8(0).u16(300).u16(0).u16(0).bytes();
    run(message);
    EXPECT_EQ(hooks(), "");
    const std::vector<std::string> lines = takeLog();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("InputMessage eof reached"), std::string::npos) << lines[0];
    run(nextPage);
    EXPECT_EQ(hooks(), "onPreyTimeLeft 1 2");
}


std::vector<Case> marketCases()
{
    const std::vector<std::string> invalid{ "Invalid thing type client id 5000 in category 0" };
    const uint64_t wide = 1099511627777ull;
    const std::string item = Bytes().u16(100).u16(5).bytes();
    return {
        { "enter at 949 with its vocation", 949, {}, Bytes().u8(0xF6).u32(1000).u8(4).u8(2).u16(1).raw(item).bytes(),
          "onMarketEnter {{100,5}} 2 1000 4" },
        { "enter at 950 takes the player's vocation", 950, {}, Bytes().u8(0xF6).u32(1000).u8(2).u16(1).raw(item).bytes(),
          "onMarketEnter {{100,5}} 2 1000 0" },
        { "enter at 980", 980, {}, Bytes().u8(0xF6).u32(1000).u8(2).u16(0).bytes(), "onMarketEnter {} 2 1000 0" },
        { "enter at 981 has an eight-byte value", 981, {}, Bytes().u8(0xF6).u64(wide).u8(2).u16(0).bytes(),
          "onMarketEnter {} 2 1099511627777 0" },
        { "enter at 1280 has no tiers", 1280, {}, Bytes().u8(0xF6).u64(wide).u8(2).u16(1).raw(item).bytes(),
          "onMarketEnter {{100,5}} 2 1099511627777 0" },
        { "enter at 1281: tiers for classified items only; an unknown id has none", 1281, {},
          Bytes().u8(0xF6).u8(2).u16(3).u16(100).u8(3).u16(5).u16(101).u16(6).u16(5000).u16(7).bytes(),
          "onMarketEnter {{100,3,5},{101,0,6},{5000,0,7}} 2 -1 -1", {}, invalid },
        { "browse with no offers", 1281, {}, Bytes().u8(0xF9).u8(3).u16(100).u8(2).u32(0).u32(0).bytes(), "onMarketBrowse {} {}" },
        { "item browse: each offer handed as read, tier 0 although the header had one", 1281, {},
          Bytes().u8(0xF9).u8(3).u16(100).u8(2).u32(1).u32(1000).u16(1).u16(2).u64(wide).string("Eve").u32(1).u32(1001)
              .u16(2).u16(3).u64(50).string("Bob").bytes(),
          "onMarketReadOffer 0 2 1 100 Eve 1099511627777 0 1000 100 0; onMarketReadOffer 1 3 2 100 Bob 50 0 1001 100 0; "
          "onMarketBrowse {{0,2,1,100,1099511627777,0,1000,100,0},{1,3,2,100,50,0,1001,100,0}} {Eve,Bob}" },
        { "own history at 1281 with a tier and a state", 1281, {},
          Bytes().u8(0xF9).u8(1).u32(1).u32(1000).u16(1).u16(100).u8(4).u16(2).u64(70).u8(3).u32(0).bytes(),
          "onMarketReadOffer 0 2 1 100  70 3 1000 1 4; onMarketBrowse {{0,2,1,100,70,3,1000,1,4}} {}" },
        { "own offers at 1281 of an unclassified item", 1281, {},
          Bytes().u8(0xF9).u8(2).u32(0).u32(1).u32(1000).u16(1).u16(101).u16(2).u64(70).bytes(),
          "onMarketReadOffer 1 2 1 101  70 0 1000 2 0; onMarketBrowse {{1,2,1,101,70,0,1000,2,0}} {}" },
        { "browsing item 1 reads the own-history layout", 1281, {},
          Bytes().u8(0xF9).u8(3).u16(1).u32(1).u32(1000).u16(1).u16(101).u16(2).u64(70).u8(2).u32(0).bytes(),
          "onMarketReadOffer 0 2 1 101  70 2 1000 1 0; onMarketBrowse {{0,2,1,101,70,2,1000,1,0}} {}" },
        { "browsing item 2 at 1280 reads the own-offers layout", 1280, {},
          Bytes().u8(0xF9).u16(2).u32(1).u32(1000).u16(1).u16(100).u16(2).u32(70).u32(0).bytes(),
          "onMarketReadOffer 0 2 1 100  70 0 1000 2 0; onMarketBrowse {{0,2,1,100,70,0,1000,2,0}} {}" },
        { "the older own history at 1280", 1280, {},
          Bytes().u8(0xF9).u16(0xFFFF).u32(0).u32(1).u32(1000).u16(1).u16(100).u16(2).u32(70).u8(1).bytes(),
          "onMarketReadOffer 1 2 1 100  70 1 1000 65535 0; onMarketBrowse {{1,2,1,100,70,1,1000,65535,0}} {}" },
        { "item browse at 1280: four-byte prices", 1280, {},
          Bytes().u8(0xF9).u16(100).u32(1).u32(1000).u16(1).u16(2).u32(70).string("Eve").u32(0).bytes(),
          "onMarketReadOffer 0 2 1 100 Eve 70 0 1000 100 0; onMarketBrowse {{0,2,1,100,70,0,1000,100,0}} {Eve}" },
        { "detail at 1281: a tier, an empty text left out, dated rows", 1281, { F::GameItemAugment },
          Bytes().u8(0xF8).u16(100).u8(4).string("a").string("").raw(std::string(20 * 2, '\0')).u8(1).u32(3).u64(wide).u64(20)
              .u64(10).u8(2).u32(1).u64(5).u64(5).u64(5).u32(2).u64(6).u64(6).u64(6).bytes(),
          "onMarketDetail 100 {1:a} {{" + Yesterday + ",0,3,1099511627777,20,10}} {{" + Yesterday + ",1,1,5,5,5},{" +
              Yesterday + ",1,2,6,6,6}} 4" },
        { "detail at 1280: no tier, four-byte prices, empty lists", 1280, {},
          Bytes().u8(0xF8).u16(100).raw(std::string(21 * 2, '\0')).u8(0).u8(1).u32(1).u32(7).u32(8).u32(9).bytes(),
          "onMarketDetail 100 {} {} {{" + Yesterday + ",1,1,7,8,9}} 0" },
        { "detail of an unknown item at 1281 has no tier", 1281, {},
          Bytes().u8(0xF8).u16(5000).raw(std::string(21 * 2, '\0')).u8(0).u8(0).bytes(), "onMarketDetail 5000 {} {} {} 0",
          {}, invalid },
    };
}

TEST_F(StoreMarketTest, MarketEnterBrowseAndDetail)
{
    expectCases(marketCases());
}

TEST_F(StoreMarketTest, MarketMessagesCutAnywhereFailKeepingTheOffersHanded)
{
    expectEveryCutFails(marketCases());
}

TEST_F(StoreMarketTest, DetailSlotsByVersionAndAugments)
{
    struct Row
    {
        uint16_t version;
        bool augments;
        int lastSlot;
    };
    for (const Row& row : std::vector<Row>{ { 1099, false, 15 }, { 1099, true, 15 }, { 1100, false, 17 }, { 1100, true, 17 },
                                            { 1269, false, 17 }, { 1270, false, 22 }, { 1281, true, 22 }, { 1282, false, 23 },
                                            { 1499, true, 23 }, { 1500, false, 25 }, { 1509, true, 25 }, { 1510, false, 26 },
                                            { 1510, true, 26 } }) {
        SCOPED_TRACE(std::to_string(row.version) + (row.augments ? " with augments" : ""));
        use(row.version, row.augments ? std::vector<F>{ F::GameItemAugment } : std::vector<F>{});
        Bytes message;
        message.u8(0xF8).u16(StorePlain);
        std::string texts;
        for (int slot = 1; slot <= row.lastSlot; ++slot) {
            if (slot == 16 && !row.augments)
                continue;
            message.string("t" + std::to_string(slot));
            texts += (texts.empty() ? "" : ",") + std::to_string(slot) + ":t" + std::to_string(slot);
        }
        message.u8(0).u8(0);
        EXPECT_EQ(run(message.bytes()).handlerEnds, (std::vector<int>{ static_cast<int>(message.bytes().size()) }));
        EXPECT_EQ(hooks(), "onMarketDetail 101 {" + texts + "} {} {} 0");
        EXPECT_EQ(takeLog(), std::vector<std::string>{});
    }
}

TEST_F(StoreMarketTest, OfferCountsBeyondTheBytesReserveNothing)
{
    use(1281, {});
    run(Bytes().u8(0xF9).u8(2).u32(0xFFFFFFFF).bytes());
    EXPECT_EQ(hooks(), "");
    const std::vector<std::string> lines = takeLog();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("InputMessage eof reached"), std::string::npos) << lines[0];
}


// A request, the shape it is sent with and the bodies that went out.
struct StoreRequest
{
    const char* name;
    uint16_t clientVersion;
    std::vector<F> features;
    std::function<void(ProtocolGame&)> send;
    std::string body;
};

TEST_F(StoreMarketTest, MarketAndStoreRequests)
{
    const uint64_t price = 0x0102030405060708ull;
    const std::string priceBytes = Bytes().u64(price).bytes();
    const std::vector<StoreRequest> requests{
        { "browse at 1250: the item alone", 1250, {}, [](ProtocolGame& p) { p.sendMarketBrowse(3, StoreClassified, 2); },
          Bytes().u8(0xF5).u16(StoreClassified).bytes() },
        { "browse at 1251: type, item and the tier of a classified item", 1251, {},
          [](ProtocolGame& p) { p.sendMarketBrowse(3, StoreClassified, 2); }, Bytes().u8(0xF5).u8(3).u16(StoreClassified).u8(2).bytes() },
        { "browse at 1251 of an unclassified item", 1251, {}, [](ProtocolGame& p) { p.sendMarketBrowse(3, StorePlain, 2); },
          Bytes().u8(0xF5).u8(3).u16(StorePlain).bytes() },
        { "browse at 1251, another type: no tier", 1251, {}, [](ProtocolGame& p) { p.sendMarketBrowse(2, StoreClassified, 2); },
          Bytes().u8(0xF5).u8(2).u16(StoreClassified).bytes() },
        { "browse at 1251 of item 0: the type alone", 1251, {}, [](ProtocolGame& p) { p.sendMarketBrowse(1, 0, 2); },
          Bytes().u8(0xF5).u8(1).bytes() },
        { "create with a tier", 1281, {}, [&](ProtocolGame& p) { p.sendMarketCreate(1, StoreClassified, 3, 5, price, 1); },
          Bytes().u8(0xF6).u8(1).u16(StoreClassified).u8(3).u16(5).raw(priceBytes).u8(1).bytes() },
        { "create without a tier", 1281, {}, [&](ProtocolGame& p) { p.sendMarketCreate(0, StorePlain, 3, 5, price, 0); },
          Bytes().u8(0xF6).u8(0).u16(StorePlain).u16(5).raw(priceBytes).u8(0).bytes() },
        { "cancel", 1281, {}, [](ProtocolGame& p) { p.sendMarketCancel(0x01020304, 7); }, Bytes().u8(0xF7).u32(0x01020304).u16(7).bytes() },
        { "accept", 1281, {}, [](ProtocolGame& p) { p.sendMarketAccept(0x01020304, 7, 9); },
          Bytes().u8(0xF8).u32(0x01020304).u16(7).u16(9).bytes() },
        { "leave", 1281, {}, [](ProtocolGame& p) { p.sendMarketLeave(); }, "\xF4" },
        { "open store with service types", 1281, { F::GameIngameStoreServiceType },
          [](ProtocolGame& p) { p.sendOpenStore(2, "Mounts"); }, Bytes().u8(0xFA).u8(2).string("Mounts").bytes() },
        { "open store without: the bare opcode", 1281, {}, [](ProtocolGame& p) { p.sendOpenStore(2, "Mounts"); }, "\xFA" },
        { "home", 1281, {}, [](ProtocolGame& p) { p.sendRequestStoreHome(); }, Bytes().u8(0xFB).u8(0).bytes() },
        { "premium boost", 1281, {}, [](ProtocolGame& p) { p.sendRequestStorePremiumBoost(); }, Bytes().u8(0xFB).u8(1).u8(1).bytes() },
        { "category offers", 1281, {}, [](ProtocolGame& p) { p.sendRequestStoreOffers("Mounts", "New", 4, 5); },
          Bytes().u8(0xFB).u8(2).string("Mounts").string("New").u8(4).u8(5).bytes() },
        { "useful things", 1281, {}, [](ProtocolGame& p) { p.sendRequestUsefulThings(6); }, Bytes().u8(0xFB).u8(3).u8(6).bytes() },
        { "offer by id", 1281, {}, [](ProtocolGame& p) { p.sendRequestStoreOfferById(77, 4, 5); },
          Bytes().u8(0xFB).u8(4).u32(77).u8(4).u8(5).bytes() },
        { "search", 1281, {}, [](ProtocolGame& p) { p.sendRequestStoreSearch("gem", 4, 5); },
          Bytes().u8(0xFB).u8(5).string("gem").u8(4).u8(5).bytes() },
        { "purchase of type 0: no texts", 1281, {}, [](ProtocolGame& p) { p.sendBuyStoreOffer(77, 0, "Eve", 9, "Bob"); },
          Bytes().u8(0xFC).u32(77).u8(0).bytes() },
        { "purchase of type 1: the text", 1281, {}, [](ProtocolGame& p) { p.sendBuyStoreOffer(77, 1, "Eve", 9, "Bob"); },
          Bytes().u8(0xFC).u32(77).u8(1).string("Eve").bytes() },
        { "purchase of type 3: the text and the byte", 1281, {}, [](ProtocolGame& p) { p.sendBuyStoreOffer(77, 3, "Eve", 9, "Bob"); },
          Bytes().u8(0xFC).u32(77).u8(3).string("Eve").u8(9).bytes() },
        { "purchase of type 5: all three", 1281, {}, [](ProtocolGame& p) { p.sendBuyStoreOffer(77, 5, "Eve", 9, "Bob"); },
          Bytes().u8(0xFC).u32(77).u8(5).string("Eve").u8(9).string("Bob").bytes() },
        { "purchase of type 6: nothing more", 1281, {}, [](ProtocolGame& p) { p.sendBuyStoreOffer(77, 6, "Eve", 9, "Bob"); },
          Bytes().u8(0xFC).u32(77).u8(6).bytes() },
        { "open history", 1281, {}, [](ProtocolGame& p) { p.sendOpenTransactionHistory(20); }, Bytes().u8(0xFD).u8(20).bytes() },
        { "history page at 1096", 1096, {}, [](ProtocolGame& p) { p.sendRequestTransactionHistory(3, 20); },
          Bytes().u8(0xFE).u16(3).u32(20).bytes() },
        { "history page at 1097", 1097, {}, [](ProtocolGame& p) { p.sendRequestTransactionHistory(3, 20); },
          Bytes().u8(0xFE).u32(3).u8(20).bytes() },
    };
    for (const StoreRequest& request : requests) {
        SCOPED_TRACE(request.name);
        use(request.clientVersion, request.features);
        m_game->takeSent();
        request.send(*m_game);
        EXPECT_EQ(m_game->takeSent(), std::vector<std::string>{ request.body });
    }
    EXPECT_EQ(takeLog(), std::vector<std::string>{});
}

TEST_F(StoreMarketTest, CoinTransfersFromTheScriptsKeepTheirFullAmount)
{
    g_game.processGameStart();
    m_game->takeSent();
    for (const uint32_t amount : { 65535u, 70000u }) {
        SCOPED_TRACE(amount);
        ASSERT_EQ(m_script.run("g_game.transferCoins('Eve', " + std::to_string(amount) + ")"), "");
        EXPECT_EQ(m_game->takeSent(), std::vector<std::string>{ Bytes().u8(0xEF).string("Eve").u32(amount).bytes() });
    }
}

const bool storeRegistered = ProtocolCaseTables::add({ "store categories", categoryCases, loadClassifiedItems }) &&
                        ProtocolCaseTables::add({ "store balance and history", balanceAndHistoryCases, loadClassifiedItems }) &&
                        ProtocolCaseTables::add({ "store offers", offerCases, loadClassifiedItems }) &&
                        ProtocolCaseTables::add({ "market", marketCases, loadClassifiedItems });

} // namespace
} // namespace qentest
