#include "game/map/minimaptest.h"

#include "script/api/framework/applicationapi.h"
#include "script/api/game/gameapi.h"
#include "script/luaexception.h"

#include "game/map/minimap/satellitemap.h"

#include <filesystem>

#include <gtest/gtest.h>

namespace {

class MinimapApiTest : public qentest::MinimapTest
{
protected:
    void SetUp() override
    {
        MinimapTest::SetUp();
        script::registerFrameworkApi();
        script::registerGameApi();
    }

    // A script error as its text, success as "".
    static std::string run(const std::string& code)
    {
        try {
            g_lua.loadBuffer(code, "=test");
            g_lua.safeCall(0, 0);
            return {};
        } catch (const LuaException& e) {
            return e.what();
        }
    }
    static std::string eval(const std::string& expression)
    {
        const std::string error = run("result = tostring(" + expression + ")");
        if (!error.empty())
            return error;
        g_lua.getGlobal("result");
        return g_lua.popString();
    }
};

TEST_F(MinimapApiTest, ScriptsSaveCleanAndLoad)
{
    const MinimapTileSource seen{ 24, true, true, 100 };
    g_minimap.updateTile(Position(100, 200, 7), &seen);
    ASSERT_EQ(run("g_minimap.saveKvmm('/minimap.kvmm') g_minimap.clean()"), "");
    EXPECT_EQ(g_minimap.getTile(Position(100, 200, 7)).color, 255);
    EXPECT_EQ(eval("g_minimap.loadKvmm('/minimap.kvmm')"), "true");
    EXPECT_EQ(g_minimap.getTile(Position(100, 200, 7)).color, 24);
    EXPECT_EQ(eval("g_minimap.loadBaseKvmm('/missing.kvmm')"), "false");
    EXPECT_EQ(eval("g_minimap.loadImage('/missing.png', {x = 1, y = 2, z = 7}, 1.0)"), "false");
    EXPECT_EQ(run("g_minimap.saveImage('/shot.png', {x = 0, y = 0, width = 10, height = 10})"), "");
}

TEST_F(MinimapApiTest, ScriptsIndexSatelliteChunks)
{
    std::filesystem::create_directories(m_data.path() / "chunks");
    writeFile("chunks/satellite-32-1-2-7-.bmp.lzma", "");
    writeFile("chunks/satellite-32-1-2-9-.bmp.lzma", "");
    writeFile("chunks/minimap-16-1-2-8-.bmp.lzma", "");
    EXPECT_EQ(eval("g_satelliteMap.loadFloors('/chunks', 0, 7)"), "1");
    EXPECT_EQ(eval("g_satelliteMap.loadFloors('/chunks', 8, 15)"), "2");
    EXPECT_EQ(eval("g_satelliteMap.hasChunksForFloor(9)"), "true");
    EXPECT_EQ(eval("g_satelliteMap.hasChunksForView(6)"), "true");
    EXPECT_EQ(eval("g_satelliteMap.hasChunksForView(9)"), "false");
    EXPECT_EQ(eval("g_satelliteMap.hasMinimapChunksForFloor(8)"), "true");
    EXPECT_EQ(eval("g_satelliteMap.loadDirectory('/chunks')"), "3");
    ASSERT_EQ(run("g_satelliteMap.clear()"), "");
    EXPECT_EQ(eval("g_satelliteMap.hasChunksForFloor(7)"), "false");
}

} // namespace
