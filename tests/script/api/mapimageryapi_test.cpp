// Map imagery, its store, attached effects, paperdolls and tiles seen from a
// script, and the digest text the store compares packs with.

#include "game/kit/gamescript.h"
#include "game/kit/gametest.h"

#include "app/core/eventdispatcher.h"
#include "services/imagery/digesthex.h"
#include "services/imagery/mapimagery.h"
#include "script/luainterface.h"
#include "script/luatest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace {

using qentest::FixtureType;
using qentest::FixtureTypes;

// One item, creature, effect and missile type.
class MapImageryApiTest : public qentest::GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        FixtureTypes types;
        types.items.push_back(FixtureType());
        types.creatures.push_back(FixtureType());
        types.effects.push_back(FixtureType());
        types.missiles.push_back(FixtureType());
        loadTypes(types);
        g_mapImagery.resetStats();
        g_mapImagery.setEnabled(true);
        m_script.emplace();
    }
    // Work an attached effect posted runs while its classes are registered.
    void TearDown() override
    {
        g_dispatcher.poll();
        m_script.reset();
        g_mapImagery.resetStats();
        g_mapImagery.setEnabled(true);
        GameTest::TearDown();
    }

    std::string eval(const std::string& expression) { return m_script->eval(expression); }
    std::string run(const std::string& code) { return m_script->run(code); }

    std::optional<qentest::GameScript> m_script;
};

TEST_F(MapImageryApiTest, AttachedEffectCreateRefusesUnknownThings)
{
    struct Case
    {
        int id;
        int category;
    };
    // Category 4 names no store; id 0 is never a thing; id 2 is past the one effect.
    for (const Case c : { Case{ 1, 4 }, Case{ 0, 2 }, Case{ 0, 0 }, Case{ 2, 2 } }) {
        const std::string args = std::to_string(c.id) + ", " + std::to_string(c.category);
        SCOPED_TRACE(args);
        LogCapture log;
        EXPECT_EQ(eval("AttachedEffect.create(" + args + ")"), "nil");
        EXPECT_NE(log.text().find("AttachedEffectManager::getInstance(" + args + "): invalid thing with id or category."),
                  std::string::npos)
            << log.text();
    }
    LogCapture log;
    EXPECT_EQ(eval("getmetatable(AttachedEffect.create(1, 2)) == AttachedEffect_mt"), "true");
    EXPECT_EQ(log.text().find("invalid thing"), std::string::npos);
    EXPECT_EQ(eval("rawget(Paperdoll, 'create')"), "nil");
}

TEST_F(MapImageryApiTest, MinimapLoadsBothKvmmFilesSideBySide)
{
    EXPECT_EQ(eval("type(g_minimap.loadKvmm) == 'function' and type(g_minimap.loadBaseKvmm) == 'function' and "
                   "g_minimap.loadKvmm ~= g_minimap.loadBaseKvmm"),
              "true");
    EXPECT_EQ(eval("tostring(g_minimap.loadKvmm('/absent.kvmm')) .. ' ' .. tostring(g_minimap.loadBaseKvmm('/absent.kvmm'))"),
              "false false");
}

TEST_F(MapImageryApiTest, StatsHoldTheFifteenKeysBeforeAnythingLoads)
{
    EXPECT_EQ(eval("(function() local keys = {} for key, value in pairs(g_mapImagery.stats()) do\n"
                   "  table.insert(keys, key .. '=' .. value) end table.sort(keys) return table.concat(keys, ' ') end)()"),
              "bytes=0 drawCalls=0 drawUsAvg=0 drawUsLast=0 drawUsMax=0 drawUsP95=0 floors=0 inflight=0 jobUsAvg=0 "
              "jobUsLast=0 jobUsMax=0 jobs=0 queued=0 resident=0 uploadsThisFrame=0");
}

TEST_F(MapImageryApiTest, ClearAndResetStatsReachTheirOwnMembers)
{
    g_mapImagery.recordDraw(40);
    g_mapImagery.recordDraw(10);
    EXPECT_EQ(eval("g_mapImagery.clear ~= g_mapImagery.resetStats"), "true");
    ASSERT_EQ(run("g_mapImagery.clear()"), "");
    EXPECT_EQ(eval("(function() local s = g_mapImagery.stats() return s.drawCalls .. ' ' .. s.drawUsLast .. ' ' .. s.drawUsMax .. "
                   "' ' .. s.drawUsP95 end)()"),
              "2 10 40 40");
    ASSERT_EQ(run("g_mapImagery.resetStats()"), "");
    EXPECT_EQ(eval("(function() local s = g_mapImagery.stats() return s.drawCalls .. ' ' .. s.drawUsLast .. ' ' .. s.drawUsMax .. "
                   "' ' .. s.drawUsAvg .. ' ' .. s.drawUsP95 end)()"),
              "0 0 0 0 0");
}

TEST_F(MapImageryApiTest, TheEnabledFlagIsReadBackAndNoFloorIsEverThere)
{
    const std::pair<const char*, const char*> cases[] = { { "false", "false" }, { "true", "true" }, { "nil", "false" }, { "'x'", "true" } };
    for (const auto& [argument, expected] : cases) {
        ASSERT_EQ(run(std::string("g_mapImagery.setEnabled(") + argument + ")"), "") << argument;
        EXPECT_EQ(eval("g_mapImagery.isEnabled()"), expected) << argument;
    }
    for (const char* floor : { "0", "7", "15", "16", "-1", "2^31", "-2^31", "0/0" })
        EXPECT_EQ(eval(std::string("tostring(g_mapImagery.hasFloor(") + floor + "))"), "false") << floor;
    EXPECT_EQ(eval("g_mapImagery.geometryCheck(1000) .. ' ' .. g_mapImagery.geometryCheck(0) .. ' ' .. g_mapImagery.geometryCheck(-5)"),
              "0 0 0");
}

TEST_F(MapImageryApiTest, TheStoreAnswersWithStatusWords)
{
    const std::string dir = eval("g_mapImageryStore.dir()");
    EXPECT_EQ(std::filesystem::path(dir).filename(), "mapimg");
    EXPECT_EQ(std::filesystem::path(dir).parent_path().filename(), "cache");
    EXPECT_FALSE(std::filesystem::exists(dir));
    ASSERT_EQ(run("big = string.rep('f', 65536) sha = string.rep('ab', 32) name = '7.' .. sha:sub(1, 16) .. '.bin'"), "");
    EXPECT_EQ(eval("g_mapImageryStore.verify(7, 'floor-7.pack', 'abc', 10)"), "name");
    EXPECT_EQ(eval("g_mapImageryStore.verify(7, big, big, 2^31)"), "name");
    EXPECT_EQ(eval("g_mapImageryStore.verify(7, name, sha, 10)"), "missing");
    EXPECT_EQ(eval("g_mapImageryStore.load(7, name, sha, 10, big, big)"), "missing");
    EXPECT_EQ(eval("g_mapImageryStore.store(7, '/floor-7.pack', name, sha, 10)"), "missing");
    EXPECT_EQ(eval("g_mapImageryStore.prune({ name }) .. ' ' .. g_mapImageryStore.prune({})"), "0 0");
    EXPECT_EQ(eval("g_mapImageryStore.verify(nil, nil, nil, nil)"), "name");
    EXPECT_EQ(eval("g_mapImageryStore.verify()"), "name");
    EXPECT_EQ(g_lua.stackSize(), 0);
    EXPECT_FALSE(std::filesystem::exists(dir));
}

TEST_F(MapImageryApiTest, HasAddonAnswersANumber)
{
    ASSERT_EQ(run("doll = g_paperdolls.register(7, 1) doll:setAddons(3)"), "");
    EXPECT_EQ(eval("type(doll:hasAddon(1)) .. ' ' .. doll:hasAddon(1) .. ' ' .. doll:hasAddon(3) .. ' ' .. doll:hasAddon(4)"), "number 1 1 0");
    ASSERT_EQ(run("g_paperdolls.clear()"), "");
}

TEST(DigestHex, WritesThirtyTwoBytesAsLowerCaseHex)
{
    EXPECT_EQ(digestHex(std::string(32, '\0'), 0), std::string(64, '0'));
    std::string bytes(32, '\0');
    bytes[0] = 10;
    bytes[31] = static_cast<char>(171);
    EXPECT_EQ(digestHex(bytes, 0), "0a" + std::string(60, '0') + "ab");

    // A 76-byte pack: the dat digest at 44 is the last 32 bytes.
    std::string pack(76, '\0');
    for (size_t i = 0; i < pack.size(); ++i)
        pack[i] = static_cast<char>(i);
    std::string expected;
    for (int i = 44; i < 76; ++i) {
        const char* digits = "0123456789abcdef";
        expected += digits[i >> 4];
        expected += digits[i & 15];
    }
    EXPECT_EQ(digestHex(pack, 44), expected);
    EXPECT_EQ(digestHex(pack, 44).size(), 64u);
    // Too few bytes behind the offset give no text rather than a read past the end.
    EXPECT_EQ(digestHex(pack, 45), "");
    EXPECT_EQ(digestHex(pack, 1000), "");
    EXPECT_EQ(digestHex(std::string(31, '\0'), 0), "");
}

} // namespace
