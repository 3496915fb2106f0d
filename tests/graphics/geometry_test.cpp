#include "graphics/painter/coordsbuffer.h"
#include "graphics/painter/matrix3.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>

TEST(Matrix3, HashFollowsTheValues)
{
    const Matrix3 m(1, 2, 3, 4, 5, 6, 7, 8, 9);
    const Matrix3 withNegativeZero(1, -0.0f, 0, 0, 1, 0, 0, 0, 1);
    const Matrix3 withPositiveZero(1, 0.0f, 0, 0, 1, 0, 0, 0, 1);
    const Matrix3 t = m.transposed();
    const Matrix3 back = t.transposed();
    const Matrix3 product = Matrix3::identity * m;

    EXPECT_EQ(Matrix3().hash(), Matrix3::identity.hash());
    EXPECT_EQ(withNegativeZero.hash(), withPositiveZero.hash());
    EXPECT_EQ(t[1], 4.0f);
    EXPECT_EQ(t[3], 2.0f);
    EXPECT_NE(t.hash(), m.hash());
    EXPECT_EQ(back, m);
    EXPECT_EQ(back.hash(), m.hash());
    EXPECT_EQ(product, m);
    EXPECT_EQ(product.hash(), m.hash());
    EXPECT_NE(Matrix3(1, 0, 0, 0, 1, 0, 5, 0, 1).hash(), Matrix3(1, 0, 0, 0, 1, 0, 0, 5, 1).hash());

    // Row-major product: a translation composed after a scale.
    const Matrix3 scale(2, 0, 0, 0, 2, 0, 0, 0, 1);
    const Matrix3 translate(1, 0, 0, 0, 1, 0, 10, 20, 1);
    const Matrix3 both = translate * scale;
    EXPECT_EQ(both[6], 20.0f);
    EXPECT_EQ(both[7], 40.0f);
}

namespace {

// Pixels covered by the triangles pairs of a vertex array, counted.
std::map<std::pair<int, int>, int> coverage(const VertexArray& array)
{
    std::map<std::pair<int, int>, int> pixels;
    const float* v = array.vertices();
    for (int quad = 0; quad < array.vertexCount() / 6; ++quad) {
        const float* q = v + quad * 12;
        const int x1 = static_cast<int>(q[0]);
        const int y1 = static_cast<int>(q[1]);
        const int x2 = static_cast<int>(q[10]);
        const int y2 = static_cast<int>(q[11]);
        for (int y = y1; y < y2; ++y) {
            for (int x = x1; x < x2; ++x)
                ++pixels[{ x, y }];
        }
    }
    return pixels;
}

}

TEST(CoordsBuffer, MethodsBecomeVertices)
{
    {
        CoordsBuffer buffer;
        DrawMethod rect;
        rect.dest = Rect(0, 0, 10, 10);
        buffer.add(rect);
        EXPECT_EQ(buffer.getVertexCount(), 6);
        EXPECT_FALSE(buffer.isTextured());
        const float expected[12] = { 0, 0, 10, 0, 0, 10, 0, 10, 10, 0, 10, 10 };
        EXPECT_TRUE(std::equal(expected, expected + 12, buffer.getVertexArray().vertices()));
    }
    {
        CoordsBuffer buffer;
        DrawMethod outline;
        outline.type = DrawMethodType::BoundingRect;
        outline.dest = Rect(0, 0, 10, 10);
        outline.intValue = 2;
        buffer.add(outline);
        EXPECT_EQ(buffer.getVertexCount(), 24);
        const auto pixels = coverage(buffer.getVertexArray());
        EXPECT_EQ(pixels.size(), 64u);
        for (const auto& [pixel, count] : pixels) {
            EXPECT_EQ(count, 1) << pixel.first << "," << pixel.second;
            const bool inFrame = pixel.first < 2 || pixel.first > 7 || pixel.second < 2 || pixel.second > 7;
            EXPECT_TRUE(inFrame) << pixel.first << "," << pixel.second;
        }
    }
    {
        CoordsBuffer buffer;
        buffer.addRepeatedRects(Rect(100, 100, 25, 20), Rect(5, 5, 10, 10));
        ASSERT_EQ(buffer.getVertexCount(), 6 * 6);
        const float* tex = buffer.getTextureCoordArray().vertices();
        // Third tile of the first row: cut to 5 texels.
        EXPECT_EQ(tex[2 * 12 + 0], 5.0f);
        EXPECT_EQ(tex[2 * 12 + 10], 10.0f);
        EXPECT_EQ(tex[0 * 12 + 10], 15.0f);
        const float* pos = buffer.getVertexArray().vertices();
        EXPECT_EQ(pos[2 * 12 + 10], 125.0f);
        EXPECT_EQ(coverage(buffer.getVertexArray()).size(), 500u);

        CoordsBuffer exact;
        exact.addRepeatedRects(Rect(0, 0, 20, 20), Rect(0, 0, 10, 10));
        EXPECT_EQ(exact.getVertexCount(), 4 * 6);
        CoordsBuffer invalid;
        invalid.addRepeatedRects(Rect(0, 0, 20, 20), Rect());
        EXPECT_EQ(invalid.getVertexCount(), 0);
    }
    {
        CoordsBuffer buffer;
        DrawMethod flipped;
        flipped.type = DrawMethodType::UpsideDownRect;
        flipped.dest = Rect(0, 0, 4, 2);
        flipped.src = Rect(0, 0, 4, 2);
        buffer.add(flipped);
        EXPECT_EQ(buffer.getVertexCount(), 6);
        const float* pos = buffer.getVertexArray().vertices();
        const float* tex = buffer.getTextureCoordArray().vertices();
        EXPECT_EQ(pos[1], 2.0f); // first vertex at the bottom ...
        EXPECT_EQ(tex[1], 0.0f); // ... samples the top row
        std::set<std::pair<float, float>> corners;
        for (int i = 0; i < 6; ++i)
            corners.insert({ pos[i * 2], pos[i * 2 + 1] });
        EXPECT_EQ(corners, (std::set<std::pair<float, float>>{ { 0, 0 }, { 4, 0 }, { 0, 2 }, { 4, 2 } }));
    }
    {
        CoordsBuffer buffer;
        DrawMethod triangle;
        triangle.type = DrawMethodType::Triangle;
        triangle.a = Point(1, 2);
        triangle.b = Point(3, 4);
        triangle.c = Point(5, 6);
        buffer.add(triangle);
        EXPECT_EQ(buffer.getVertexCount(), 3);
        EXPECT_EQ(buffer.getVertexArray().vertices()[4], 5.0f);
        const size_t capacity = buffer.getVertexArray().capacity();
        buffer.clear();
        EXPECT_EQ(buffer.getVertexArray().capacity(), capacity);
        EXPECT_GE(capacity, CoordsBuffer::ReservedFloats);
    }
}

// The storage grows past what a buffer reserved, moves under an append of
// the array to itself, and a copy keeps its own vertices.
TEST(VertexArray, GrowsAppendsToItselfAndCopiesDeep)
{
    VertexArray array;
    for (int i = 0; i < 100; ++i)
        array.addVertex(static_cast<float>(i), static_cast<float>(-i));
    ASSERT_EQ(array.vertexCount(), 100);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(array.vertices()[2 * i], static_cast<float>(i));
        EXPECT_EQ(array.vertices()[2 * i + 1], static_cast<float>(-i));
    }

    array.append(array);
    ASSERT_EQ(array.vertexCount(), 200);
    EXPECT_TRUE(std::equal(array.vertices(), array.vertices() + 200, array.vertices() + 200));

    VertexArray copy = array;
    VertexArray assigned;
    assigned.addRect(Rect(0, 0, 2, 2));
    assigned = array;
    array.clear();
    array.addVertex(7, 7);
    for (const VertexArray* kept : { &copy, &assigned }) {
        ASSERT_EQ(kept->vertexCount(), 200);
        EXPECT_EQ(kept->vertices()[2], 1.0f);
        EXPECT_EQ(kept->vertices()[399], -99.0f);
    }
    EXPECT_EQ(array.vertices()[0], 7.0f);

    // A moved-from array is empty and takes vertices again.
    VertexArray moved = std::move(copy);
    EXPECT_EQ(moved.vertexCount(), 200);
    EXPECT_EQ(copy.vertexCount(), 0); // NOLINT(bugprone-use-after-move)
    copy.addVertex(3, 4);
    assigned = std::move(copy);
    ASSERT_EQ(assigned.vertexCount(), 1);
    EXPECT_EQ(assigned.vertices()[1], 4.0f);
    EXPECT_EQ(copy.vertexCount(), 0); // NOLINT(bugprone-use-after-move)
    copy.addQuad(0, 0, 1, 1);
    EXPECT_EQ(copy.vertexCount(), 6);
}
