#include "app/util/light.h"
#include "app/util/point.h"
#include "app/util/rect.h"
#include "app/util/size.h"

#include <gtest/gtest.h>

namespace {

Rect corners(int x1, int y1, int x2, int y2) { return Rect::fromCorners(x1, y1, x2, y2); }

}

TEST(Geometry, DefaultsAndConstruction)
{
    EXPECT_EQ(Point(), Point(0, 0));
    EXPECT_EQ(Size(), Size(-1, -1));
    EXPECT_EQ(Rect(), corners(0, 0, -1, -1));
    EXPECT_EQ(Light().intensity, 0);
    EXPECT_EQ(Light().color, 215);

    const Rect r(Point(10, 20), Size(3, 4));
    EXPECT_EQ(r, corners(10, 20, 12, 23));
    EXPECT_EQ(r.width(), 3);
    EXPECT_EQ(r.height(), 4);
    EXPECT_EQ(r.size(), Size(3, 4));
    EXPECT_EQ(r.topLeft(), Point(10, 20));
    EXPECT_EQ(r.center(), Point(11, 21));
    EXPECT_EQ(Rect(10, 20, 3, 4), r);
}

TEST(Geometry, NullAndValidRectangles)
{
    struct Case { Rect rect; bool null; bool valid; };
    const Case cases[] = {
        { Rect(), true, false },
        { Rect(7, 9, 0, 0), true, false },
        { Rect(0, 0, 0, 5), false, false },
        { Rect(0, 0, 1, 1), false, true },
        { corners(5, 5, 2, 2), false, false },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.rect.isNull(), c.null) << c.rect.x1 << "," << c.rect.y1 << "," << c.rect.x2 << "," << c.rect.y2;
        EXPECT_EQ(c.rect.isValid(), c.valid) << c.rect.x1 << "," << c.rect.y1 << "," << c.rect.x2 << "," << c.rect.y2;
    }
    EXPECT_FALSE(Rect().contains(Point(0, 0)));
}

TEST(Geometry, CenterTruncatesTowardZero)
{
    EXPECT_EQ(corners(-3, -3, 0, 0).center(), Point(-1, -1));
}

TEST(Geometry, ContainsIncludesEdges)
{
    const Rect r = corners(0, 0, 9, 9);
    EXPECT_TRUE(r.contains({ 0, 0 }));
    EXPECT_TRUE(r.contains({ 9, 9 }));
    EXPECT_FALSE(r.contains({ 10, 5 }));
    EXPECT_FALSE(r.contains({ -1, 5 }));
}

TEST(Geometry, IntersectionRules)
{
    const Rect a = corners(0, 0, 9, 9);
    EXPECT_TRUE(a.intersects(corners(9, 9, 20, 20)));
    EXPECT_EQ(a.intersection(corners(9, 9, 20, 20)), corners(9, 9, 9, 9));
    EXPECT_FALSE(a.intersects(corners(10, 0, 20, 9)));
    EXPECT_TRUE(a.intersection(corners(10, 0, 20, 9)).isNull());
    EXPECT_EQ(a.intersection(corners(-5, 3, 4, 30)), corners(0, 3, 4, 9));
    // A null rectangle inside another still overlaps by the plain rule.
    EXPECT_TRUE(a.intersects(Rect(5, 5, 1, 0)));
}

TEST(Geometry, FitInside)
{
    const Rect bounds = corners(0, 0, 99, 99);
    struct Case { Rect in; Rect out; };
    const Case cases[] = {
        { corners(90, 10, 109, 19), corners(80, 10, 99, 19) },
        { corners(-5, -5, 4, 4), corners(0, 0, 9, 9) },
        { corners(50, 150, 59, 159), corners(50, 90, 59, 99) },
        { corners(50, 0, 169, 9), corners(0, 0, 119, 9) },
        { corners(-50, 0, 69, 9), corners(0, 0, 119, 9) },
        { corners(0, -20, 9, 199), corners(0, 0, 9, 219) },
        { corners(150, 10, 149, 19), corners(100, 10, 99, 19) },
        { Rect(150, 150, 0, 0), Rect(150, 150, 0, 0) },
    };
    for (const auto& c : cases) {
        Rect r = c.in;
        EXPECT_EQ(&r.fitInside(bounds), &r);
        EXPECT_EQ(r, c.out) << r.x1 << "," << r.y1 << "," << r.x2 << "," << r.y2;
    }
    Rect outside = corners(150, 150, 160, 160);
    EXPECT_EQ(outside.fitInside(Rect()), corners(150, 150, 160, 160));
}

TEST(Geometry, AlignIn)
{
    const Rect area = corners(0, 0, 99, 49);
    struct Case { Fw::AlignmentFlag align; Rect out; };
    const Case cases[] = {
        { Fw::AlignCenter, corners(45, 20, 54, 29) },
        { Fw::AlignNone, corners(45, 20, 54, 29) },
        { Fw::AlignTopLeft, corners(0, 0, 9, 9) },
        { Fw::AlignTopRight, corners(90, 0, 99, 9) },
        { Fw::AlignBottomLeft, corners(0, 40, 9, 49) },
        { Fw::AlignBottomRight, corners(90, 40, 99, 49) },
        { Fw::AlignTopCenter, corners(45, 0, 54, 9) },
        { Fw::AlignBottomCenter, corners(45, 40, 54, 49) },
        { Fw::AlignLeftCenter, corners(0, 20, 9, 29) },
        { Fw::AlignRightCenter, corners(90, 20, 99, 29) },
        { Fw::AlignLeft, Rect(200, 300, 10, 10) },
        { Fw::AlignVerticalCenter, Rect(200, 300, 10, 10) },
    };
    for (const auto& c : cases) {
        Rect r(200, 300, 10, 10);
        r.alignIn(area, c.align);
        EXPECT_EQ(r, c.out) << "align " << c.align;
    }
}

TEST(Geometry, MoveCenterPutsTheExtraColumnRight)
{
    Rect even(0, 0, 4, 4);
    even.moveCenter({ 10, 10 });
    EXPECT_EQ(even, corners(9, 9, 12, 12));
    Rect odd(0, 0, 5, 5);
    odd.moveCenter({ 10, 10 });
    EXPECT_EQ(odd, corners(8, 8, 12, 12));

    Rect moved(1, 2, 3, 4);
    moved.translate({ -1, 10 });
    EXPECT_EQ(moved, Rect(0, 12, 3, 4));
}

TEST(Geometry, DivisionTruncatesTowardZero)
{
    EXPECT_EQ(Size(100, 100) / 1.5f, Size(66, 66));
    EXPECT_EQ(Point(-3, 5) / 2.0f, Point(-1, 2));
    EXPECT_EQ(Point(5, 7) - Point(8, 2), Point(-3, 5));
}
