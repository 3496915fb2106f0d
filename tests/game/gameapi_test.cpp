#include "kit/gamescript.h"

#include "game/base/gameconfig.h"
#include "game/luavalues/gameluavalues.h"
#include "script/luaexception.h"
#include "script/luainterface.h"
#include "script/luavaluecasts.h"

#include <gtest/gtest.h>

namespace {

using qentest::GameScript;

class GameApiTest : public ::testing::Test
{
protected:
    void SetUp() override { g_gameConfig = GameConfig(); }
    void TearDown() override { g_gameConfig = GameConfig(); }
    GameScript m_script;
};

TEST_F(GameApiTest, PositionsAsScriptTables)
{
    push_luavalue(Position(100, 200, 7));
    ASSERT_TRUE(g_lua.isTable());
    const Position back = g_lua.castValue<Position>();
    EXPECT_EQ(back, Position(100, 200, 7));
    g_lua.pop();

    // The invalid position is nil; nil and other non-tables do not convert.
    push_luavalue(Position());
    EXPECT_TRUE(g_lua.isNil());
    EXPECT_THROW(g_lua.castValue<Position>(), LuaBadValueCastException);
    g_lua.pop();
    g_lua.pushInteger(5);
    EXPECT_THROW(g_lua.castValue<Position>(), LuaBadValueCastException);
    g_lua.pop();
    // Missing fields read 0; z keeps its low byte.
    ASSERT_EQ(m_script.run("probe = { x = 3, z = 263 }"), "");
    g_lua.getGlobal("probe");
    EXPECT_EQ(g_lua.castValue<Position>(), Position(3, 0, 7));
    g_lua.pop();
}

TEST_F(GameApiTest, AngleAndDirectionFromScripts)
{
    EXPECT_EQ(m_script.eval("getAngleFromPos({x=100,y=100,z=7}, {x=100,y=100,z=6})"), "-1");
    EXPECT_EQ(m_script.eval("math.abs(getAngleFromPos({x=100,y=100,z=7}, {x=100,y=99,z=7}) - math.pi / 2) < 1e-9"), "true");
    EXPECT_EQ(m_script.eval("getDirectionFromPos({x=100,y=100,z=7}, {x=102,y=101,z=7})"), "5");
    EXPECT_EQ(m_script.eval("getDirectionFromPos({x=100,y=100,z=7}, {x=100,y=100,z=3})"), "1");
    const std::string error = m_script.eval("getDirectionFromPos(nil, {x=1,y=1,z=7})");
    EXPECT_NE(error.find("attempt to cast a 'nil' lua value to"), std::string::npos) << error;
}

TEST_F(GameApiTest, GameConfigFromScripts)
{
    EXPECT_EQ(m_script.eval("g_gameConfig.getSpriteSize()"), "32");
    EXPECT_EQ(m_script.eval("g_gameConfig.getShieldBlinkTicks()"), "500");
    EXPECT_EQ(m_script.eval("g_gameConfig.getWidgetTextFontName()"), "text");
    EXPECT_EQ(m_script.eval("g_gameConfig.isUseCropSizeForUIDraw()"), "true");
    ASSERT_EQ(m_script.run("g_gameConfig.setLastSupportedVersion(1100)"), "");
    EXPECT_EQ(g_gameConfig.getLastSupportedVersion(), 1100);
}

} // namespace
