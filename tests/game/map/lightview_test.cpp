#include "game/base/gameconfig.h"
#include "game/map/view/lightview.h"

#include "graphics/drawpool/drawpool.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>

namespace {

using Rgb = std::array<int, 3>;

class LightViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_gameConfig = GameConfig();
        m_pool->resetState();
        m_view.setGlobalColor(Color::black);
        m_view.setDark(true);
    }
    void TearDown() override { g_gameConfig = GameConfig(); }

    // A point at the centre of a tile of the 32-pixel grid.
    static Point centre(int column, int row) { return { column * 32 + 16, row * 32 + 16 }; }

    Rgb texel(int column, int row) const
    {
        const auto& pixels = m_view.getPixels();
        const size_t at = (static_cast<size_t>(row) * m_view.getSize().width + column) * 4;
        EXPECT_EQ(pixels[at + 3], 255);
        return { pixels[at], pixels[at + 1], pixels[at + 2] };
    }

    // The light pool's frame: cleared, lit, drawn.
    void frame(const std::function<void()>& lights)
    {
        m_pool->resetState();
        m_view.clear();
        lights();
        m_view.draw(Rect(0, 0, 160, 160), Rect(0, 0, 160, 160));
    }

    std::unique_ptr<DrawPool> m_pool = DrawPool::create(DrawPoolLight);
    LightView m_view{ Size(5, 5), m_pool.get() };
};

TEST_F(LightViewTest, TexelsFromAmbientAndSources)
{
    const Light white(1, 215);
    struct Case
    {
        const char* name;
        Color ambient;
        std::vector<std::pair<Point, Light>> lights;
        std::vector<std::pair<Point, Rgb>> texels; // tile column and row
    };
    const Case cases[] = {
        { "ambient only", Color(0.5f, 0.25f, 1.0f), {}, { { { 0, 0 }, { 127, 63, 255 } }, { { 4, 4 }, { 127, 63, 255 } } } },
        { "strength 0.2 at the centre, 0 one tile away", Color::black, { { centre(2, 2), white } },
          { { { 2, 2 }, { 51, 51, 51 } }, { { 3, 2 }, { 0, 0, 0 } }, { { 2, 1 }, { 0, 0, 0 } } } },
        { "intensity 3 reaches two tiles", Color::black, { { centre(2, 2), Light(3, 215) } },
          { { { 2, 2 }, { 153, 153, 153 } }, { { 4, 2 }, { 51, 51, 51 } }, { { 3, 3 }, { 80, 80, 80 } } } },
        { "strength caps at 1", Color::black, { { centre(0, 0), Light(9, 215) } }, { { { 0, 0 }, { 255, 255, 255 } } } },
        { "cube colours", Color::black,
          { { centre(0, 0), Light(4, 180) }, { centre(4, 0), Light(4, 30) }, { centre(0, 4), Light(4, 5) } },
          { { { 0, 0 }, { 204, 0, 0 } }, { { 4, 0 }, { 0, 204, 0 } }, { { 0, 4 }, { 0, 0, 204 } } } },
        { "colour 0 and codes above 215 add nothing", Color::black,
          { { centre(0, 0), Light(5, 0) }, { centre(4, 4), Light(5, 216) }, { centre(2, 2), Light(5, 255) } },
          { { { 0, 0 }, { 0, 0, 0 } }, { { 4, 4 }, { 0, 0, 0 } }, { { 2, 2 }, { 0, 0, 0 } } } },
        { "the brighter of ambient and source", Color(0.4f, 0.4f, 0.4f), { { centre(1, 1), Light(1, 215) } },
          { { { 1, 1 }, { 102, 102, 102 } } } },
        { "each channel keeps its largest", Color::black, { { centre(1, 1), Light(2, 180) }, { centre(1, 1), Light(1, 5) } },
          { { { 1, 1 }, { 102, 0, 51 } } } },
    };
    for (const auto& c : cases) {
        m_view.clear();
        m_pool->resetState();
        m_view.setGlobalColor(c.ambient);
        for (const auto& [point, light] : c.lights)
            m_view.addLightSource(point, light);
        m_view.updatePixels();
        for (const auto& [tile, rgb] : c.texels)
            EXPECT_EQ(texel(tile.x, tile.y), rgb) << c.name << " at " << tile.x << "," << tile.y;
    }
}

TEST_F(LightViewTest, WhichSourcesAreKept)
{
    m_view.setDark(false);
    m_view.addLightSource(centre(1, 1), Light(3, 215));
    EXPECT_TRUE(m_view.getSources().empty());

    m_view.setDark(true);
    m_view.addLightSource(centre(1, 1), Light(0, 215));
    EXPECT_TRUE(m_view.getSources().empty());

    // The same point and colour: one source with the larger intensity.
    m_view.addLightSource(centre(1, 1), Light(2, 215));
    m_view.addLightSource(centre(1, 1), Light(5, 215));
    m_view.addLightSource(centre(1, 1), Light(3, 215));
    ASSERT_EQ(m_view.getSources().size(), 1u);
    EXPECT_EQ(m_view.getSources()[0].light.intensity, 5);
    // Another colour at the same point is a source of its own.
    m_view.addLightSource(centre(1, 1), Light(2, 5));
    EXPECT_EQ(m_view.getSources().size(), 2u);

    // Brightness is capped at the pool's opacity.
    m_pool->setOpacity(0.5f);
    m_view.addLightSource(centre(3, 3), Light(2, 215), 0.9f);
    ASSERT_EQ(m_view.getSources().size(), 3u);
    EXPECT_FLOAT_EQ(m_view.getSources()[2].brightness, 0.5f);
}

TEST_F(LightViewTest, AShadedTileIgnoresOnlyTheSourcesBeforeIt)
{
    m_view.addLightSource(centre(2, 2), Light(2, 180));
    m_view.setShade(centre(2, 2) + Point(10, -10));
    m_view.addLightSource(centre(2, 2), Light(1, 5));
    // Off the view: ignored.
    for (const Point& off : { Point(-1, 10), Point(10, -1), Point(160, 10), Point(10, 160), Point(100000, 100000) })
        m_view.setShade(off);
    m_view.updatePixels();
    EXPECT_EQ(texel(2, 2), (Rgb{ 0, 0, 51 }));
    EXPECT_EQ(texel(2, 1), (Rgb{ 51, 0, 0 }));
}

TEST_F(LightViewTest, ResizeKeepsSourcesOnlyWhenNothingChanges)
{
    m_view.addLightSource(centre(1, 1), Light(2, 215));
    m_view.resize(Size(5, 5), 32);
    EXPECT_EQ(m_view.getSources().size(), 1u);
    m_view.resize(Size(5, 5), 16);
    EXPECT_TRUE(m_view.getSources().empty());
    m_view.addLightSource(centre(1, 1), Light(2, 215));
    m_view.resize(Size(7, 5), 16);
    EXPECT_TRUE(m_view.getSources().empty());
    EXPECT_EQ(m_view.getPixels().size(), 7u * 5 * 4);
    // An empty view computes nothing.
    m_view.resize(Size(0, 0), 32);
    m_view.updatePixels();
    EXPECT_TRUE(m_view.getPixels().empty());
}

TEST_F(LightViewTest, ThePoolScalesByTileSizeOverSpriteSize)
{
    struct Case
    {
        uint16_t tileSize;
        float scale;
    };
    for (const auto& [tileSize, scale] : { Case{ 16, 0.5f }, Case{ 48, 1.5f }, Case{ 64, 2.0f }, Case{ 32, 1.0f } }) {
        m_view.resize(Size(5, 5), tileSize);
        EXPECT_FLOAT_EQ(m_pool->getScaleFactor(), scale) << tileSize;
    }
}

TEST_F(LightViewTest, UnchangedFramesAreNotComputedAgain)
{
    const auto lights = [&] {
        m_view.addLightSource(centre(1, 1), Light(2, 215));
        m_view.addLightSource(centre(3, 3), Light(1, 180));
    };
    frame(lights);
    EXPECT_EQ(m_view.getComputedFrames(), 1u);
    frame(lights);
    frame(lights);
    EXPECT_EQ(m_view.getComputedFrames(), 1u);

    // A moved source, a new ambient colour or a moved source origin computes again.
    frame([&] { m_view.addLightSource(centre(1, 2), Light(2, 215)); });
    EXPECT_EQ(m_view.getComputedFrames(), 2u);
    m_view.setGlobalColor(Color(0.2f, 0.2f, 0.2f));
    frame([&] { m_view.addLightSource(centre(1, 2), Light(2, 215)); });
    EXPECT_EQ(m_view.getComputedFrames(), 3u);
    m_pool->resetState();
    m_view.clear();
    m_view.addLightSource(centre(1, 2), Light(2, 215));
    m_view.draw(Rect(0, 0, 160, 160), Rect(32, 0, 160, 160));
    EXPECT_EQ(m_view.getComputedFrames(), 4u);
}

} // namespace
