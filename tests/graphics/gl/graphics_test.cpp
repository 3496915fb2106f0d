#include "glfixture.h"

#include "graphics/textures/imagelimits.h"

TEST(GraphicsStartupDeathTest, GettersBeforeInit)
{
    // A fresh process (the threadsafe style runs the test anew) has not started graphics.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const bool pristine = !g_graphics.isReady() && g_graphics.getVendor().empty() && g_graphics.getRenderer().empty() &&
                                  g_graphics.getVersion().empty() && g_graphics.getViewportSize() == Size(-1, -1) &&
                                  g_graphics.getMaxTextureSize() == -1 && g_painter == nullptr;
            std::exit(pristine ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

using GraphicsTest = GlFixture;

TEST_F(GraphicsTest, DriverFactsAndTextureLimit)
{
    EXPECT_TRUE(g_graphics.isReady());
    EXPECT_NE(g_graphics.getRenderer(), "");
    EXPECT_NE(g_graphics.getVersion(), "");
    EXPECT_NE(g_painter, nullptr);
    GLint driver = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &driver);
    EXPECT_EQ(g_graphics.getMaxTextureSize(), driver);
    EXPECT_EQ(ImageLimits::maxSide(), driver);

    g_graphics.setMaxTextureSizeLimit(64);
    EXPECT_EQ(g_graphics.getMaxTextureSize(), 64);
    EXPECT_EQ(ImageLimits::maxSide(), 64);
    g_graphics.setMaxTextureSizeLimit(driver * 2);
    EXPECT_EQ(g_graphics.getMaxTextureSize(), driver);
    g_graphics.setMaxTextureSizeLimit(-1);
    EXPECT_EQ(g_graphics.getMaxTextureSize(), driver);

    g_graphics.resize(Size(320, 200));
    EXPECT_EQ(g_graphics.getViewportSize(), Size(320, 200));
}
