#include "graphics/text/cachedtext.h"
#include "graphics/drawpool/drawpoolmanager.h"
#include "graphics/fontfixtures.h"

#include <gtest/gtest.h>

using namespace fixtures;

namespace {

// Corner of the i-th rect of a vertex array.
Point firstCorner(const VertexArray& array, int rect)
{
    return Point(static_cast<int>(array.vertices()[rect * 12]), static_cast<int>(array.vertices()[rect * 12 + 1]));
}

class CachedTextTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_drawPool.init(32);
        g_drawPool.select(DrawPoolForeground);
    }
    void TearDown() override
    {
        Texture::setRegionLookup(nullptr);
        g_drawPool.resetSelectedPool();
        g_drawPool.terminate();
    }

    static DrawPool& pool() { return *g_drawPool.get(DrawPoolForeground); }
    static size_t objectCount()
    {
        size_t count = 0;
        for (int order = 0; order < DrawOrderCount; ++order)
            count += pool().getObjects(static_cast<DrawOrder>(order)).size();
        return count;
    }

    // Source corner of the first glyph of the last draw of a text of `glyphs` glyphs.
    static Point lastSourceCorner(int glyphs)
    {
        for (int order = 0; order < DrawOrderCount; ++order) {
            const auto& objects = pool().getObjects(static_cast<DrawOrder>(order));
            if (!objects.empty() && objects.back().coords) {
                const VertexArray& sources = objects.back().coords->getTextureCoordArray();
                return firstCorner(sources, sources.vertexCount() / 6 - glyphs);
            }
        }
        return Point(-1, -1);
    }

    static inline AtlasRegion* s_region = nullptr;
};

}

TEST_F(CachedTextTest, LaysOutAndRebuildsOnlyOnChange)
{
    const auto font = syntheticFont(10);
    CachedText text;
    EXPECT_EQ(text.getAlign(), Fw::AlignCenter);
    text.setText("A\nBBB");
    EXPECT_EQ(text.getTextSize(), Size(-1, -1)); // no font yet
    EXPECT_EQ(text.getCounters().layouts, 0);
    text.setFont(font);
    EXPECT_EQ(text.getTextSize(), Size(30, 20));
    EXPECT_EQ(text.getCounters().layouts, 1);

    text.setText("A\nBBB");
    text.setAlign(Fw::AlignCenter);
    text.setFont(font);
    EXPECT_EQ(text.getCounters().layouts, 1);

    const Rect screen(0, 0, 100, 100);
    text.draw(screen, Color(255, 0, 0));
    text.draw(screen, Color(0, 255, 0));
    EXPECT_EQ(text.getCounters().rebuilds, 1);
    EXPECT_GT(objectCount(), 0u);
    text.draw(Rect(1, 0, 100, 100), Color(0, 255, 0));
    EXPECT_EQ(text.getCounters().rebuilds, 2);

    // The same text again after a change lays out and rebuilds once more.
    text.setAlign(Fw::AlignTopLeft);
    EXPECT_EQ(text.getCounters().layouts, 2);
    text.draw(Rect(1, 0, 100, 100), Color());
    EXPECT_EQ(text.getCounters().rebuilds, 3);
}

TEST_F(CachedTextTest, CentresTheBoxAndFollowsTheAtlas)
{
    const auto font = syntheticFont(10);
    CachedText text;
    text.setFont(font);
    text.setText("A\nBBB");
    // The box (30 x 20) sits in the middle of 100 x 100; line 1 is centred in the box.
    font->calculateGlyphsPositions("A\nBBB", Fw::AlignCenter, BitmapFont::threadBuffers().positions);
    const auto coords = std::make_shared<CoordsBuffer>();
    font->fillTextCoords(coords, "A\nBBB", Size(30, 20), Fw::AlignCenter, Rect(0, 0, 100, 100), BitmapFont::threadBuffers().positions);
    EXPECT_EQ(firstCorner(coords->getVertexArray(), 0), Point(45, 40));
    EXPECT_EQ(firstCorner(coords->getVertexArray(), 1), Point(35, 50));

    text.draw(Rect(0, 0, 100, 100), Color());
    EXPECT_EQ(text.getCounters().rebuilds, 1);
    static AtlasRegion region;
    region.x = 64;
    region.y = 128;
    s_region = &region;
    Texture::setRegionLookup([](const Texture&) { return s_region; });
    text.draw(Rect(0, 0, 100, 100), Color());
    EXPECT_EQ(text.getCounters().rebuilds, 2);
    const Rect source = font->getGlyphTextureCoords('A');
    EXPECT_EQ(lastSourceCorner(4), Point(source.x1 + 64, source.y1 + 128));
    text.draw(Rect(0, 0, 100, 100), Color());
    EXPECT_EQ(text.getCounters().rebuilds, 2);
    Texture::setRegionLookup(nullptr);
    text.draw(Rect(0, 0, 100, 100), Color());
    EXPECT_EQ(text.getCounters().rebuilds, 3);
    EXPECT_EQ(lastSourceCorner(4), source.topLeft());
}

TEST_F(CachedTextTest, WrapsWithItsFontOnly)
{
    CachedText text;
    text.setText("aaa bbb");
    text.wrapText(45);
    EXPECT_EQ(text.getText(), "aaa bbb");

    text.setFont(syntheticFont(10));
    text.wrapText(45);
    EXPECT_EQ(text.getText(), "aaa \nbbb");
    EXPECT_EQ(text.getTextSize(), Size(40, 20));

    // Rewrapping reuses the earlier buffers: nothing of the longer text stays.
    text.setText("aaa bbb ccc ddd");
    text.wrapText(45);
    EXPECT_EQ(text.getText(), "aaa \nbbb \nccc \nddd");
    text.setText("ee");
    text.wrapText(45);
    EXPECT_EQ(text.getText(), "ee");
    EXPECT_EQ(text.getTextSize(), Size(20, 10));
}

TEST_F(CachedTextTest, NothingToDrawIsNoFault)
{
    CachedText text;
    text.setText("abc");
    text.draw(Rect(0, 0, 50, 50), Color());
    EXPECT_EQ(objectCount(), 0u); // no font: nothing at all
    EXPECT_EQ(text.getCounters().rebuilds, 0);

    text.setFont(syntheticFont(10));
    text.draw(Rect(0, 0, -1, -1), Color());
    text.draw(Rect(0, 0, -1, -1), Color());
    EXPECT_EQ(text.getCounters().rebuilds, 2); // an invalid rect is never taken as built

    // A font whose texture never came: an empty buffer, still handed over.
    CachedText bare;
    bare.setFont(std::make_shared<BitmapFont>("bare"));
    bare.setText("abc");
    bare.draw(Rect(0, 0, 50, 50), Color());
    EXPECT_EQ(bare.getCounters().rebuilds, 1);
}
