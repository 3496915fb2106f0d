#include "app/stdext/cast.h"
#include "app/stdext/geometryclamp.h"
#include "app/stdext/demangle.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

template<typename T>
std::string written(const T& value)
{
    std::string text;
    EXPECT_TRUE(stdext::cast(value, text));
    return text;
}

struct Widget
{
};

}

TEST(ValueCast, GeometryToText)
{
    EXPECT_EQ(written(Point(-4, 7)), "-4 7");
    EXPECT_EQ(written(Size(640, 480)), "640 480");
    EXPECT_EQ(written(Rect::fromCorners(1, 2, 3, 5)), "1 2 3 4");
    EXPECT_EQ(written(Rect()), "0 0 0 0");
    EXPECT_EQ(written(Color::red), "#ff0000ff");
}

TEST(ValueCast, TextToRect)
{
    struct Case { const char* text; bool ok; Rect rect; };
    const Case cases[] = {
        { "1 2 3 4", true, Rect::fromCorners(1, 2, 3, 5) },
        { "  -1\t+2  3\n4", true, Rect(-1, 2, 3, 4) },
        { "1 2 3 4 ", false, {} },
        { "1 2 3", false, {} },
        { "1 2 3 4px", false, {} },
        { "1 2 3 4 5", false, {} },
        { "1 2 3 99999999999", false, {} },
        // Corners past the int range stop at the geometry limit.
        { "2147483647 -2147483648 2147483647 -2147483648", true,
          Rect::fromCorners(stdext::GeometryLimit, -stdext::GeometryLimit, stdext::GeometryLimit, -stdext::GeometryLimit) },
        { "", false, {} },
    };
    for (const auto& c : cases) {
        Rect r;
        EXPECT_EQ(stdext::cast(std::string(c.text), r), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(r, c.rect) << c.text;
        }
    }
}

TEST(ValueCast, TextToPointAndSize)
{
    Point p;
    EXPECT_TRUE(stdext::cast(std::string_view(" -4 7"), p));
    EXPECT_EQ(p, Point(-4, 7));
    EXPECT_FALSE(stdext::cast(std::string_view("4"), p));
    EXPECT_FALSE(stdext::cast(std::string_view("4 - 7"), p));
    EXPECT_TRUE(stdext::cast(std::string_view("-2147483648 2147483647"), p));
    EXPECT_EQ(p, Point(INT32_MIN, INT32_MAX));
    EXPECT_FALSE(stdext::cast(std::string_view("2147483648 0"), p));

    Size s;
    EXPECT_TRUE(stdext::cast(std::string("32 64"), s));
    EXPECT_EQ(s, Size(32, 64));
    EXPECT_FALSE(stdext::cast(std::string("32x64"), s));
}

TEST(ValueCast, SafeCastNumbers)
{
    EXPECT_EQ(stdext::safe_cast<int>("-123"), -123);
    EXPECT_EQ(stdext::safe_cast<int>("-"), 0);
    EXPECT_EQ(stdext::safe_cast<int>(""), 0);
    EXPECT_EQ(stdext::safe_cast<int64_t>("12345678901"), 12345678901);
    EXPECT_FLOAT_EQ(stdext::safe_cast<float>("-.5"), -0.5f);
    EXPECT_DOUBLE_EQ(stdext::safe_cast<double>("2.25"), 2.25);
    EXPECT_EQ(stdext::safe_cast<std::string>(" as is "), " as is ");

    for (const char* bad : { "12a", "1-2", "+1", " 1", "1.0" })
        EXPECT_THROW(stdext::safe_cast<int>(bad), stdext::cast_exception) << bad;
    for (const char* bad : { ".", ".5", "5.", "1.5.", "1..5", "1e5", "+1", "1-" })
        EXPECT_THROW(stdext::safe_cast<float>(bad), stdext::cast_exception) << bad;
}

TEST(ValueCast, DemangledTypeNames)
{
    EXPECT_EQ(stdext::demangle_type<bool>(), "bool");
    EXPECT_EQ(stdext::demangle_type<float>(), "float");
    EXPECT_EQ(stdext::demangle_type<int>(), "int");
    EXPECT_EQ(stdext::demangle_type<Widget>(), "(anonymous namespace)::Widget");
    EXPECT_STREQ(stdext::demangle_type("not a mangled name %%"), "");
}
