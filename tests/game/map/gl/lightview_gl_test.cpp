#include "graphics/gl/glfixture.h"

#include "game/map/view/lightview.h"
#include "graphics/drawpool/drawpool.h"
#include "graphics/textures/texture.h"

#include <cmath>
#include <functional>
#include <memory>

namespace {

class LightViewGlTest : public GlFixture
{
protected:
    // One light-pool frame built and drawn over the target.
    void drawFrame(const std::function<void()>& lights)
    {
        m_pool->resetState();
        m_view.clear();
        lights();
        m_view.draw(Rect(0, 0, 128, 128), Rect(0, 0, 128, 128));
        m_pool->publishFrame();
        g_drawPool.drawPool(*m_pool);
    }

    static std::vector<int> multiplied(const std::vector<int>& under, const std::vector<int>& light)
    {
        std::vector<int> out;
        for (size_t i = 0; i < 3; ++i)
            out.push_back(static_cast<int>(std::lround(under[i] * light[i] / 255.0)));
        return out;
    }

    std::unique_ptr<DrawPool> m_pool = DrawPool::create(DrawPoolLight);
    LightView m_view{ Size(4, 4), m_pool.get() };
};

TEST_F(LightViewGlTest, TheOverlayIsUploadedAndMultipliedOverTheMap)
{
    ASSERT_NE(m_view.getTexture(), nullptr);
    EXPECT_TRUE(m_view.getTexture()->isSmooth());
    const std::vector<int> under{ 200, 100, 50 };

    // Ambient light only: every texel the same, the map darkened by it.
    m_view.setDark(true);
    m_view.setGlobalColor(Color(0.5f, 1.0f, 0.25f));
    clearAll(200, 100, 50, 255);
    drawFrame([] {});
    EXPECT_TRUE(near(pixel(64, 64), multiplied(under, { 127, 255, 63 })));
    EXPECT_TRUE(near(pixel(5, 120), multiplied(under, { 127, 255, 63 })));
    // Beyond the destination the map is untouched.
    EXPECT_TRUE(near(pixel(300, 300), under));

    // A source bright enough for every tile: new texels are uploaded.
    m_view.setGlobalColor(Color::black);
    clearAll(200, 100, 50, 255);
    drawFrame([&] { m_view.addLightSource(Point(48, 48), Light(9, 215)); });
    EXPECT_TRUE(near(pixel(64, 64), under));
    EXPECT_TRUE(near(pixel(120, 8), under));
}

} // namespace
