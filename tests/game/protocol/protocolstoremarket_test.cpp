#include "game/kit/assetmessages.h"
#include "game/kit/protocolgametest.h"
#include "game/kit/servermessagebuilder.h"

#include "game/protocol/marketclock.h"
#include "game/things/thingtypemanager.h"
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

constexpr uint16_t Classified = 100;
constexpr uint16_t Plain = 101;
// 2023-11-14 22:15:23 UTC; the rows are dated the day before, at midnight.
constexpr int64_t Now = 1700000123;
const std::string Yesterday = "1699833600";
// A message the client reads whole after a handler that failed.
const std::string next = Bytes().u8(0xE7).u8(1).u16(2).bytes();

// A server message, the shape it is read with, what the scripts get and
// the lines it logs.
struct Case
{
    const char* name;
    uint16_t clientVersion;
    std::vector<F> features;
    std::string message;
    std::string hooks;
    std::vector<std::string> log{};
};

class StoreMarketTest : public ProtocolGameTest
{
protected:
    void SetUp() override
    {
        ProtocolGameTest::SetUp();
        loadItems();
        openSession();
        m_game->receive("");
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
        ProtocolGameTest::TearDown();
        g_things.clear();
    }

    // Item 100 has an upgrade classification, 101 none; ids from 102 on
    // are no item type.
    void loadItems()
    {
        appearances::Appearances file;
        addObject(file, Classified, { 1 })->mutable_flags()->mutable_upgradeclassification()->set_upgrade_classification(2);
        addObject(file, Plain, { 1 });
        writeDiskFile(m_assets.path() / "appearances.dat", fileBytes(file));
        writeDiskFile(m_assets.path() / "catalog-content.json", R"([{"type": "appearances", "file": "appearances.dat"}])");
        ASSERT_TRUE(g_resources.addSearchPath(m_assets.str(), true));
        g_things.init();
        g_gameHook.setClientVersion(1310);
        ASSERT_TRUE(g_things.loadAppearances("/"));
    }

    void use(uint16_t clientVersion, const std::vector<F>& features)
    {
        if (g_game.isOnline())
            g_game.processGameEnd();
        useShape(ProtocolShape(clientVersion, {}));
        for (const F feature : features)
            g_game.setFeature(feature, true);
    }

    // Each case is read whole by its one handler.
    void expectCases(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            use(c.clientVersion, c.features);
            const Run result = run(c.message);
            EXPECT_EQ(result.handlerEnds, (std::vector<int>{ static_cast<int>(c.message.size()) }));
            EXPECT_EQ(hooks(), c.hooks);
            EXPECT_EQ(takeLog(), c.log);
        }
    }

    // Every strict prefix fails on its read: no hook but the offers already
    // read, the dispatch's line, and the next message is read as usual.
    void expectEveryCutFails(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            use(c.clientVersion, c.features);
            for (size_t length = 1; length < c.message.size(); ++length) {
                SCOPED_TRACE(length);
                run(c.message.substr(0, length));
                const std::string raised = hooks();
                if (!raised.empty()) {
                    EXPECT_EQ(raised.rfind("onMarketReadOffer ", 0), 0u) << raised;
                    EXPECT_EQ(raised.find("onMarketBrowse"), std::string::npos) << raised;
                    EXPECT_EQ(c.hooks.rfind(raised, 0), 0u) << raised;
                }
                const std::vector<std::string> lines = takeLog();
                ASSERT_FALSE(lines.empty());
                EXPECT_LE(lines.size(), 1 + c.log.size());
                EXPECT_NE(lines.back().find("InputMessage eof reached"), std::string::npos) << lines.back();
                run(next);
                EXPECT_EQ(hooks(), "onPreyTimeLeft 1 2");
            }
        }
    }

    TempDir m_assets;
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

} // namespace
} // namespace qentest
