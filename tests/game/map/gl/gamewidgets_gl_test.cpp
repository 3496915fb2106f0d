#include "graphics/gl/glfixture.h"

#include "game/kit/spritewriter.h"
#include "game/map/uiprogressrect.h"
#include "game/map/uisprite.h"
#include "game/things/spritemanager.h"
#include "resources/resourcemanager.h"
#include "resources/resources_support.h"

#include <memory>
#include <optional>

namespace {

class GameWidgetsGlTest : public WindowPoolFixture
{
protected:
    void SetUp() override
    {
        WindowPoolFixture::SetUp();
        g_resources.init(nullptr);
        ASSERT_TRUE(g_resources.addSearchPath(m_data.str(), true));
    }
    void TearDown() override
    {
        // Geometry changes post work that holds the widgets.
        g_dispatcher.poll();
        g_sprites.unload();
        g_resources.terminate();
        WindowPoolFixture::TearDown();
    }

    template<typename W>
    void drawWidget(const std::shared_ptr<W>& widget)
    {
        g_drawPool.preDraw(DrawPoolForeground, [&] { widget->drawSelf(DrawPoolForeground); });
        drawFrame();
    }

    qentest::TempDir m_data;
};

TEST_F(GameWidgetsGlTest, AWipeAt30PercentCoversWhatIsLeft)
{
    auto wipe = std::make_shared<UIProgressRect>();
    wipe->setRect(Rect(20, 20, 41, 41));
    wipe->setBackgroundColor(Color(255, 0, 0));
    wipe->setPercent(30);
    drawWidget(wipe);
    // Passed: the top-right sector from 12 o'clock to about 4 o'clock.
    for (const auto& [x, y] : { std::pair{ 45, 22 }, { 58, 25 }, { 58, 40 } })
        EXPECT_TRUE(near(windowPixel(x, y), { 0, 0, 0 })) << x << "," << y;
    // Left: the bottom, the left side and the top-left.
    for (const auto& [x, y] : { std::pair{ 40, 58 }, { 22, 40 }, { 25, 22 }, { 55, 58 } })
        EXPECT_TRUE(near(windowPixel(x, y), { 255, 0, 0 })) << x << "," << y;
    // Beyond the widget nothing.
    EXPECT_TRUE(near(windowPixel(70, 70), { 0, 0, 0 }));
}

TEST_F(GameWidgetsGlTest, ASpriteFillsThePaddingRectInItsColour)
{
    qentest::writeDiskFile(m_data.path() / "s.spr", qentest::sprFile(1, { qentest::SprPixels().solid(0, 1024, { 200, 10, 20, 255 }).bytes() }));
    ASSERT_TRUE(g_sprites.loadSpr("/s.spr"));
    auto sprite = std::make_shared<UISprite>();
    sprite->setRect(Rect(100, 100, 64, 64));
    sprite->setSpriteId(1);
    ASSERT_TRUE(sprite->hasSprite());
    drawWidget(sprite);
    EXPECT_TRUE(near(windowPixel(101, 101), { 200, 10, 20 }));
    EXPECT_TRUE(near(windowPixel(162, 162), { 200, 10, 20 }));
    EXPECT_TRUE(near(windowPixel(170, 130), { 0, 0, 0 }));

    sprite->setSpriteColor(Color(0.5f, 1.0f, 1.0f));
    drawWidget(sprite);
    EXPECT_TRUE(near(windowPixel(130, 130), { 100, 10, 20 }));
}

} // namespace
