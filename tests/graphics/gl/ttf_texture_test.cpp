#include "glfixture.h"

#include "app/core/graphicalservices.h"
#include "graphics/text/fontmanager.h"
#include "graphics/graphicshooks.h"
#include "graphics/text/ttfloader.h"
#include "resources/resourcemanager.h"

namespace {

class TTFTextureTest : public WindowPoolFixture
{
protected:
    void SetUp() override
    {
        WindowPoolFixture::SetUp();
        g_resources.init("test");
        ASSERT_TRUE(g_resources.addSearchPath("/usr/share/fonts/truetype/dejavu"));
    }
    void TearDown() override
    {
        g_fonts.clearFonts();
        g_graphics.hooks() = Graphics::Hooks();
        TTFLoader::init();
        g_resources.terminate();
        WindowPoolFixture::TearDown();
    }

    int litPixels(const Rect& rect) const
    {
        std::vector<uint8_t> rgba(static_cast<size_t>(rect.width()) * rect.height() * 4);
        glReadPixels(rect.left(), m_window.height - 1 - rect.bottom(), rect.width(), rect.height(), GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        int lit = 0;
        for (size_t i = 0; i < rgba.size(); i += 4)
            lit += rgba[i] > 128;
        return lit;
    }
};

TEST_F(TTFTextureTest, StartUpHooksAndTheFontTexture)
{
    GraphicalServices services;
    connectGraphicsHooks(services);
    TTFLoader::terminate();
    g_graphics.hooks().afterInit();
    ASSERT_TRUE(TTFLoader::isInitialized());

    const BitmapFontPtr font = g_fonts.getFont(g_fonts.importTTF("/DejaVuSans.ttf", 16, ""));
    ASSERT_TRUE(font);
    const TexturePtr texture = font->getTexture();
    EXPECT_EQ(texture->getId(), 0u); // made without GL on the loading thread

    const Rect box(10, 10, 200, 40);
    g_drawPool.preDraw(DrawPoolForeground, [&] { font->drawText("HHHH", box, Color(0xFFFFFFFFu)); });
    drawFrame();
    EXPECT_NE(texture->getId(), 0u);
    EXPECT_FALSE(texture->hasImage());
    EXPECT_GT(litPixels(box), 40);
    EXPECT_EQ(litPixels(Rect(300, 10, 100, 40)), 0);

    g_graphics.hooks().afterTerminate();
    EXPECT_FALSE(TTFLoader::isInitialized());
    EXPECT_TRUE(g_fonts.getFonts().empty());
    EXPECT_FALSE(g_fonts.getDefaultFont());
}

}
