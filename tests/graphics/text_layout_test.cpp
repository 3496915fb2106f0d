#include "graphics/text/bitmapfont.h"
#include "graphics/drawpool/drawpoolmanager.h"
#include "graphics/fontfixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace fixtures;

namespace {

struct AtlasScope
{
    explicit AtlasScope(AtlasRegion* region)
    {
        s_region = region;
        Texture::setRegionLookup([](const Texture&) { return s_region; });
    }
    ~AtlasScope() { Texture::setRegionLookup(nullptr); }
    static inline AtlasRegion* s_region = nullptr;
};

std::vector<Rect> rects(const VertexArray& array)
{
    // Two triangles a rect: corners at vertices 0 and 5 of each six.
    std::vector<Rect> out;
    const float* v = array.vertices();
    for (int i = 0; i + 6 <= array.vertexCount(); i += 6)
        out.push_back(Rect::fromCorners(static_cast<int>(v[i * 2]), static_cast<int>(v[i * 2 + 1]), static_cast<int>(v[i * 2 + 10]) - 1,
                                        static_cast<int>(v[i * 2 + 11]) - 1));
    return out;
}

}

TEST(TextLayout, PositionsAndBoxSizes)
{
    const auto font = syntheticFont(5, Size(1, 2));
    font->setYOffset(3);
    std::vector<Point> positions;
    Size box;

    font->calculateGlyphsPositions("AB", Fw::AlignTopLeft, positions, &box);
    ASSERT_GE(positions.size(), 2u);
    EXPECT_EQ(positions[0], Point(0, 0));
    EXPECT_EQ(positions[1], Point(6, 0));
    EXPECT_EQ(box, Size(11, 13));

    font->calculateGlyphsPositions("A\nB", Fw::AlignTopLeft, positions, &box);
    EXPECT_EQ(positions[2], Point(0, 12));
    EXPECT_EQ(box, Size(5, 25));

    // A tab takes no room and keeps whatever its entry held.
    positions.assign(3, Point(-7, -7));
    font->calculateGlyphsPositions("A\tB", Fw::AlignTopLeft, positions, &box);
    EXPECT_EQ(positions[1], Point(-7, -7));
    EXPECT_EQ(positions[2], Point(6, 0));
    EXPECT_EQ(box.width, 11);

    // é: the first byte holds the glyph's pen position, the second the one after it.
    font->calculateGlyphsPositions("A\xC3\xA9Z", Fw::AlignTopLeft, positions, &box);
    EXPECT_EQ(positions[1], Point(6, 0));
    EXPECT_EQ(positions[2], Point(12, 0));
    EXPECT_EQ(positions[3], Point(12, 0));
    EXPECT_EQ(box.width, 17); // spacing counted once across the two bytes

    EXPECT_EQ(font->calculateTextRectSize(""), Size(0, 13));
    EXPECT_EQ(font->calculateTextRectSize("AB"), Size(11, 13));
    positions.clear();
    font->calculateGlyphsPositions("", Fw::AlignTopLeft, positions, &box);
    EXPECT_EQ(box, Size(0, 13));
    EXPECT_TRUE(positions.empty());
}

TEST(TextLayout, LineAlignment)
{
    const auto font = syntheticFont(5);
    std::vector<Point> positions;
    struct Row
    {
        Fw::AlignmentFlag align;
        int firstLine;
    };
    for (const Row& row : { Row{ Fw::AlignTopLeft, 0 }, Row{ Fw::AlignRight, 10 }, Row{ Fw::AlignHorizontalCenter, 5 },
                            Row{ Fw::AlignCenter, 5 }, Row{ Fw::AlignmentFlag(Fw::AlignRight | Fw::AlignHorizontalCenter), 10 } }) {
        SCOPED_TRACE(row.align);
        font->calculateGlyphsPositions("A\nBBB", row.align, positions);
        EXPECT_EQ(positions[0], Point(row.firstLine, 0));
        EXPECT_EQ(positions[2], Point(0, 10));
    }
}

TEST(TextLayout, RectsAreClippedAndPlaced)
{
    const auto font = syntheticFont(5);
    font->setTextureScale(2);
    std::vector<Point> positions;
    Size box;

    font->calculateGlyphsPositions("AB", Fw::AlignTopLeft, positions, &box);
    auto pairs = font->getDrawTextCoords("AB", box, Fw::AlignTopLeft, Rect(100, 50, 40, 20), positions);
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0].first, Rect(100, 50, 5, 10));
    EXPECT_EQ(pairs[0].second, font->getGlyphTextureCoords('A'));
    EXPECT_EQ(pairs[1].first, Rect(105, 50, 5, 10));

    // Right-aligned in a 7-wide rect: the box (10 wide) sticks out 3 px left.
    pairs = font->getDrawTextCoords("AB", box, Fw::AlignRight, Rect(0, 0, 7, 10), positions);
    ASSERT_EQ(pairs.size(), 2u);
    Rect source = font->getGlyphTextureCoords('A');
    EXPECT_EQ(pairs[0].first, Rect(0, 0, 2, 10));
    EXPECT_EQ(pairs[0].second, Rect::fromCorners(source.x1 + 6, source.y1, source.x2, source.y2));
    EXPECT_EQ(pairs[1].first, Rect(2, 0, 5, 10));

    // A glyph wholly right of the rect yields nothing; one across the right edge is cut.
    pairs = font->getDrawTextCoords("AB", box, Fw::AlignTopLeft, Rect(0, 0, 4, 10), positions);
    ASSERT_EQ(pairs.size(), 1u);
    source = font->getGlyphTextureCoords('A');
    EXPECT_EQ(pairs[0].first, Rect(0, 0, 4, 10));
    EXPECT_EQ(pairs[0].second, Rect::fromCorners(source.x1, source.y1, source.x2 - 2, source.y2));

    // A box higher than the rect, bottom-aligned: the top line is cut away.
    font->calculateGlyphsPositions("A\nB\nC", Fw::AlignTopLeft, positions, &box);
    pairs = font->getDrawTextCoords("A\nB\nC", box, Fw::AlignBottom, Rect(0, 0, 20, 15), positions);
    ASSERT_EQ(pairs.size(), 2u);
    source = font->getGlyphTextureCoords('B');
    EXPECT_EQ(pairs[0].first, Rect(0, 0, 5, 5));
    EXPECT_EQ(pairs[0].second, Rect::fromCorners(source.x1, source.y1 + 10, source.x2, source.y2));
    EXPECT_EQ(pairs[1].first, Rect(0, 5, 5, 10));

    // Centred both ways in a larger rect.
    font->calculateGlyphsPositions("AB", Fw::AlignCenter, positions, &box);
    pairs = font->getDrawTextCoords("AB", box, Fw::AlignCenter, Rect(0, 0, 21, 21), positions);
    EXPECT_EQ(pairs[0].first, Rect(5, 5, 5, 10));

    // Invalid rect, empty text, no texture: nothing.
    EXPECT_TRUE(font->getDrawTextCoords("AB", box, Fw::AlignTopLeft, Rect(0, 0, 0, 10), positions).empty());
    EXPECT_TRUE(font->getDrawTextCoords("", Size(0, 10), Fw::AlignTopLeft, Rect(0, 0, 10, 10), positions).empty());
    BitmapFont bare("bare");
    EXPECT_TRUE(bare.getDrawTextCoords("AB", box, Fw::AlignTopLeft, Rect(0, 0, 10, 10), positions).empty());
}

TEST(TextLayout, DrawTextAddsThePairsOfGetDrawTextCoordsInOrder)
{
    // Right-aligned and cut by the rect on both sides, over two lines.
    const auto font = syntheticFont(5);
    const std::string text = "ABC\nD";
    const Rect screen(3, 4, 12, 14);
    std::vector<Point> positions;
    Size box;
    font->calculateGlyphsPositions(text, Fw::AlignRight, positions, &box);
    const auto pairs = font->getDrawTextCoords(text, box, Fw::AlignRight, screen, positions);
    ASSERT_EQ(pairs.size(), 4u);
    EXPECT_EQ(pairs[0].first.width(), 2); // A, cut on the left
    EXPECT_EQ(pairs[3].first.height(), 4); // D, cut at the bottom

    g_drawPool.init(32);
    g_drawPool.preDraw(DrawPoolLight, [&] { font->drawText(text, screen, Color(0xFF00FF00u), Fw::AlignRight); });
    DrawPool& pool = *g_drawPool.get(DrawPoolLight);
    ASSERT_TRUE(pool.takeFrame());
    ASSERT_EQ(pool.getDrawingObjects().size(), 1u); // one texture, one colour: one batch
    const DrawObject& batch = pool.getDrawingObjects().front();
    EXPECT_EQ(batch.state.color, Color(0xFF00FF00u));
    const std::vector<Rect> dests = rects(batch.coords->getVertexArray());
    const std::vector<Rect> sources = rects(batch.coords->getTextureCoordArray());
    ASSERT_EQ(dests.size(), pairs.size());
    ASSERT_EQ(sources.size(), pairs.size());
    for (size_t i = 0; i < pairs.size(); ++i) {
        EXPECT_EQ(dests[i], pairs[i].first) << i;
        EXPECT_EQ(sources[i], pairs[i].second) << i;
    }
    g_drawPool.terminate();
}

TEST(TextLayout, FillAddsTheAtlasOffsetAndDropsEmptySources)
{
    const auto font = syntheticFont(5);
    std::vector<Point> positions;
    Size box;
    font->calculateGlyphsPositions("AB", Fw::AlignTopLeft, positions, &box);
    const Rect screen(0, 0, 40, 10);

    const auto coords = std::make_shared<CoordsBuffer>();
    coords->addRect(Rect(0, 0, 1, 1), Rect(0, 0, 1, 1)); // emptied first
    font->fillTextCoords(coords, "AB", box, Fw::AlignTopLeft, screen, positions);
    EXPECT_EQ(rects(coords->getTextureCoordArray()), (std::vector<Rect>{ font->getGlyphTextureCoords('A'), font->getGlyphTextureCoords('B') }));

    AtlasRegion region;
    region.x = 100;
    region.y = 200;
    {
        const AtlasScope atlas(&region);
        font->fillTextCoords(coords, "AB", box, Fw::AlignTopLeft, screen, positions);
        EXPECT_EQ(rects(coords->getTextureCoordArray())[1], font->getGlyphTextureCoords('B').translated(Point(100, 200)));
        // Rect pairs never carry the offset.
        EXPECT_EQ(font->getDrawTextCoords("AB", box, Fw::AlignTopLeft, screen, positions)[1].second, font->getGlyphTextureCoords('B'));
    }

    // A glyph whose source is invalid adds neither rect.
    font->setGlyphTextureCoords('A', Rect());
    font->fillTextCoords(coords, "AB", box, Fw::AlignTopLeft, screen, positions);
    EXPECT_EQ(coords->getVertexCount(), 6);
    EXPECT_EQ(coords->getTextureCoordArray().vertexCount(), 6);
    font->fillTextCoords(coords, "AB", box, Fw::AlignTopLeft, Rect(0, 0, -1, 10), positions);
    EXPECT_EQ(coords->getVertexCount(), 0);
}

TEST(TextLayout, ColorRunsShareBuffersByColor)
{
    const auto font = syntheticFont(5);
    std::vector<Point> positions;
    Size box;
    const std::string text = "ABCDE";
    font->calculateGlyphsPositions(text, Fw::AlignTopLeft, positions, &box);
    const Color red(255, 0, 0), blue(0, 0, 255);
    BitmapFont::ColorBuffers out;
    font->fillTextColorCoords(out, text, { { 0, red }, { 2, blue }, { 4, red } }, box, Fw::AlignTopLeft, Rect(0, 0, 100, 10), positions);
    ASSERT_EQ(out.size(), 2u);
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first.rgba() < b.first.rgba(); });
    EXPECT_EQ(out[0].first, red);
    EXPECT_EQ(out[0].second->getVertexCount(), 18); // A, B and E
    EXPECT_EQ(rects(out[0].second->getVertexArray())[2], Rect(20, 0, 5, 10));
    EXPECT_EQ(out[1].first, blue);
    EXPECT_EQ(out[1].second->getVertexCount(), 12);

    font->fillTextColorCoords(out, text, {}, box, Fw::AlignTopLeft, Rect(0, 0, 100, 10), positions);
    EXPECT_TRUE(out.empty());
}

TEST(TextLayout, MalformedTextAndForeignPositionsStayInBounds)
{
    const auto font = syntheticFont(5);
    std::vector<Point> positions;
    Size box;
    const std::string bad = "\xF0\x9F\x98\xE2\x80\xC3";
    font->calculateGlyphsPositions(bad, Fw::AlignCenter, positions, &box);
    EXPECT_EQ(box.width, 6 * 5); // each stray byte is a Windows-1252 or Latin-1 character
    // Positions of a shorter text: rects only for the bytes they cover.
    std::vector<Point> shortPositions(2);
    EXPECT_EQ(font->getDrawTextCoords("ABCD", box, Fw::AlignTopLeft, Rect(0, 0, 50, 10), shortPositions).size(), 2u);
}
