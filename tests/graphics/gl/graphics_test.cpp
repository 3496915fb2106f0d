#include "glfixture.h"

#include "graphics/imagelimits.h"

TEST(GraphicsStartup, GettersBeforeInit)
{
    EXPECT_FALSE(g_graphics.isReady());
    EXPECT_EQ(g_graphics.getVendor(), "");
    EXPECT_EQ(g_graphics.getRenderer(), "");
    EXPECT_EQ(g_graphics.getVersion(), "");
    EXPECT_EQ(g_graphics.getViewportSize(), Size(-1, -1));
    EXPECT_EQ(g_graphics.getMaxTextureSize(), -1);
    EXPECT_EQ(g_painter, nullptr);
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
