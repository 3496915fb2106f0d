#include "graphics/gl/glfixture.h"

#include "graphics/shaders/shadermanager.h"
#include "script/api/framework/applicationapi.h"
#include "script/luatest.h"

// After gtest: it brings the X11 headers, whose macros clash with gtest.
#include "app/gl/windowtitle.h"

#include <string>
#include <thread>

namespace {

// The whole framework registration over the open window and graphics.
class DisplayApiTest : public GlFixture
{
protected:
    void SetUp() override
    {
        GlFixture::SetUp();
        g_lua.init();
        script::registerFrameworkApi();
        g_shaders.init();
    }
    void TearDown() override
    {
        g_shaders.terminate();
        g_mainDispatcher.poll();
        g_lua.terminate();
        g_painter->refreshState();
        GlFixture::TearDown();
    }

    static std::string runString(std::string_view code)
    {
        g_lua.loadBuffer(code, "=test");
        g_lua.safeCall(0, 1);
        return g_lua.popString();
    }
};

TEST_F(DisplayApiTest, WindowTitleSizeAndKeysFromScripts)
{
    EXPECT_EQ(runString("g_window.setTitle('set by a script') return 'done'"), "done");
    g_window.poll();
    EXPECT_EQ(currentWindowTitle(), "set by a script");

    const Size size = g_window.getSize();
    EXPECT_EQ(runString("local s = g_window.getSize() return s.width .. 'x' .. "
                        "s.height .. ' ' .. g_window.getWidth()"),
              std::to_string(size.width) + "x" + std::to_string(size.height) + " " + std::to_string(size.width));
    EXPECT_EQ(runString("return tostring(g_window.isKeyPressed(65)) .. ' ' .. "
                        "g_window.getPlatformType()"),
              "false " + g_window.getPlatformType());
    // A table is no key: the cast error names the type, nothing else changes.
    const std::string error = runString("return select(2, pcall(g_window.isKeyPressed, {}))");
    EXPECT_NE(error.find("attempt to cast a 'table' lua value to 'Fw::Key'"), std::string::npos) << error;
    EXPECT_EQ(g_lua.stackSize(), 0);
    EXPECT_EQ(currentWindowTitle(), "set by a script");
}

TEST_F(DisplayApiTest, GraphicsTablesAnswerFromTheirOwnObjects)
{
    EXPECT_EQ(runString("return g_graphics.getVendor() .. '|' .. g_graphics.getRenderer()"),
              g_graphics.getVendor() + "|" + g_graphics.getRenderer());
    EXPECT_EQ(runString("return g_atlas.getStats()"), g_drawPool.getStats());
    const Size viewport = g_graphics.getViewportSize();
    EXPECT_EQ(runString("local s = g_graphics.getViewportSize() return s.width "
                        ".. ' ' .. s.height"),
              std::to_string(viewport.width) + " " + std::to_string(viewport.height));
}

TEST_F(DisplayApiTest, ShadersClearedFromTheScriptThreadGoAtTheNextMainPoll)
{
    g_shaders.createShader("s", false);
    g_mainDispatcher.poll();
    ASSERT_TRUE(g_shaders.getShader("s"));
    EXPECT_EQ(runString("local p = g_shaders.getShader('s') return "
                        "type(p.addMultiTexture) .. ' ' .. p:getClassName()"),
              "function PainterShaderProgram");

    std::string result;
    std::thread([&] {
        result = runString("g_shaders.clear(1, 2) return "
                           "tostring(g_shaders.getShader('s') ~= nil)");
    }).join();
    EXPECT_EQ(result, "true");
    EXPECT_TRUE(g_shaders.getShader("s"));
    g_mainDispatcher.poll();
    EXPECT_FALSE(g_shaders.getShader("s"));

    // On the main thread itself the release runs at once.
    g_shaders.createShader("t", false);
    g_mainDispatcher.poll();
    EXPECT_EQ(runString("g_shaders.clear() return tostring(g_shaders.getShader('t'))"), "nil");
}

} // namespace
