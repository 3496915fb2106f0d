#include "script/luavaluecasts.h"

#include "app/stdext/format.h"
#include "luatest.h"

#include <cmath>
#include <limits>
#include <optional>
#include <ostream>
#include <string>

// Printers and comparisons for gtest, found by argument lookup.
static std::ostream& operator<<(std::ostream& out, const Rect& r)
{
    return out << "Rect(" << r.x1 << ", " << r.y1 << ")-(" << r.x2 << ", " << r.y2 << ")";
}
static std::ostream& operator<<(std::ostream& out, const Point& p) { return out << "Point(" << p.x << ", " << p.y << ")"; }
static std::ostream& operator<<(std::ostream& out, const Size& s) { return out << "Size(" << s.width << ", " << s.height << ")"; }
static std::ostream& operator<<(std::ostream& out, const Light& l)
{
    return out << "Light(" << int(l.intensity) << ", " << int(l.color) << ")";
}

static bool operator==(const Device& a, const Device& b) { return a.type == b.type && a.os == b.os; }
static std::ostream& operator<<(std::ostream& out, const Device& d) { return out << "Device(" << d.type << ", " << d.os << ")"; }

namespace {

// Every script kind a read may meet; userdata from the io library.
constexpr const char* NilExpr = "nil";
constexpr const char* UserdataExpr = "io.stdout";

class LuaValueCastTest : public LuaTest
{
protected:
    // Evaluates the expression onto an empty stack, reads it as T and checks
    // that the read, and castValue on refusal, keep the stack height.
    template<typename T>
    std::optional<T> castExpr(std::string_view expr)
    {
        g_lua.clearStack();
        const int results = run("return " + std::string(expr));
        EXPECT_EQ(results, 1) << expr;
        // Named as it was given: a refused read leaves the value's type alone.
        const std::string luaType(g_lua.typeName(-1));
        T out{};
        const bool ok = luavalue_cast(-1, out);
        EXPECT_EQ(g_lua.stackSize(), 1) << expr;
        if (ok)
            return out;

        try {
            g_lua.castValue<T>(-1);
            ADD_FAILURE() << "castValue accepted " << expr;
        } catch (const LuaBadValueCastException& e) {
            const std::string message = stdext::format("attempt to cast a '{}' lua value to '{}'", luaType,
                                                       stdext::demangle_type<T>());
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
        EXPECT_EQ(g_lua.stackSize(), 1) << expr;
        return std::nullopt;
    }

    // Pushes a value as the global v and evaluates the expression over it.
    template<typename T>
    std::string pushed(const T& value, std::string_view expr)
    {
        EXPECT_EQ(push_luavalue(value), 1);
        g_lua.setGlobal("v");
        return runString("return " + std::string(expr));
    }
};

template<typename T>
struct CastCase
{
    const char* expr;
    std::optional<T> expected;
};

TEST_F(LuaValueCastTest, TruthReadsEveryValue)
{
    const CastCase<bool> cases[] = {
        { NilExpr, false }, { "false", false }, { "true", true }, { "0", true }, { "''", true },
        { "'0'", true },    { "{}", true },     { "print", true }, { UserdataExpr, true },
    };
    for (const auto& c : cases)
        EXPECT_EQ(castExpr<bool>(c.expr), c.expected) << c.expr;
}

TEST_F(LuaValueCastTest, IntegerReadsTruncateAndKeepLow32Bits)
{
    const CastCase<int> cases[] = {
        { NilExpr, 0 },
        { "true", std::nullopt },
        { "false", std::nullopt },
        { "3.9", 3 },
        { "-3.9", -3 },
        { "0", 0 },
        { "-0", 0 },
        { "2^32 - 1", -1 },
        { "2^31", std::numeric_limits<int>::min() },
        { "2^53", 0 },
        { "2^53 + 8", 8 }, // beyond 32 bits: the low bits are kept
        { "0/0", 0 },
        { "1e19", 0 },
        { "-1/0", 0 },
        { "'42'", 42 },
        { "' 0x10 '", 16 },
        { "'0'", 0 },
        { "'4x'", std::nullopt },
        { "''", std::nullopt },
        { "{}", std::nullopt },
        { "{1}", std::nullopt },
        { "print", std::nullopt },
        { UserdataExpr, std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(castExpr<int>(c.expr), c.expected) << c.expr;
}

TEST_F(LuaValueCastTest, NarrowIntegersKeepTheirLowBits)
{
    const CastCase<unsigned char> bytes[] = {
        { "3.7", 3 }, { "-3.7", 253 }, { "-1", 255 }, { "300", 44 }, { "0/0", 0 }, { "1e19", 0 },
        { "'12'", 12 }, { NilExpr, 0 }, { "true", std::nullopt }, { "'ab'", std::nullopt }, { "{}", std::nullopt },
    };
    for (const auto& c : bytes)
        EXPECT_EQ(castExpr<unsigned char>(c.expr), c.expected) << c.expr;

    EXPECT_EQ(castExpr<signed char>("200"), static_cast<signed char>(-56));
    EXPECT_EQ(castExpr<unsigned short>("70000"), 4464);
    EXPECT_EQ(castExpr<short>("-32769"), 32767);
    EXPECT_EQ(castExpr<Fw::AnchorEdge>("300"), static_cast<Fw::AnchorEdge>(44));
    EXPECT_EQ(castExpr<Fw::AlignmentFlag>("48"), Fw::AlignCenter);
    EXPECT_EQ(castExpr<Fw::AlignmentFlag>("'x'"), std::nullopt);
}

TEST_F(LuaValueCastTest, UnsignedReadsHaveTheirOwnRanges)
{
    const CastCase<unsigned int> words[] = {
        { "-1", 4294967295u }, { "2^32", 0u },       { "3000000000", 3000000000u }, { "2.9", 2u },
        { NilExpr, 0u },       { "0/0", 0u },        { "1e19", 0u },                { "'7'", 7u },
        { "true", std::nullopt }, { "'z'", std::nullopt }, { "{}", std::nullopt }, { UserdataExpr, std::nullopt },
    };
    for (const auto& c : words)
        EXPECT_EQ(castExpr<unsigned int>(c.expr), c.expected) << c.expr;

    const CastCase<unsigned long long> longs[] = {
        { "2^53", 9007199254740992ull },
        { "2^53 + 2", std::nullopt },
        { "1.5", std::nullopt },
        { "-1", std::nullopt },
        { "-0", 0ull },
        { NilExpr, 0ull },
        { "0/0", std::nullopt },
        { "1/0", std::nullopt },
        { "'123'", 123ull },
        { "false", std::nullopt },
        { "{}", std::nullopt },
    };
    for (const auto& c : longs)
        EXPECT_EQ(castExpr<unsigned long long>(c.expr), c.expected) << c.expr;
    // The fixed-width alias is a distinct type on this platform; same rule.
    EXPECT_EQ(castExpr<uint64_t>("2^53 + 2"), std::nullopt);
    EXPECT_EQ(castExpr<uint64_t>("2^40"), uint64_t{ 1 } << 40);
}

TEST_F(LuaValueCastTest, NumberReads)
{
    const CastCase<double> cases[] = {
        { NilExpr, 0.0 },          { "1.25", 1.25 },          { "'-2.5'", -2.5 },        { "'1e3'", 1000.0 },
        { "2^53 + 1", 9007199254740992.0 }, { "true", std::nullopt }, { "'x1'", std::nullopt },
        { "{}", std::nullopt },    { "print", std::nullopt }, { UserdataExpr, std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(castExpr<double>(c.expr), c.expected) << c.expr;

    const auto nan = castExpr<double>("0/0");
    ASSERT_TRUE(nan.has_value());
    EXPECT_TRUE(std::isnan(*nan));
    const auto negativeZero = castExpr<double>("-0");
    ASSERT_TRUE(negativeZero.has_value());
    EXPECT_TRUE(std::signbit(*negativeZero));

    EXPECT_EQ(castExpr<float>("1e300"), std::numeric_limits<float>::infinity());
    EXPECT_EQ(castExpr<float>("-1e300"), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(castExpr<float>(NilExpr), 0.0f);
    EXPECT_EQ(castExpr<float>("0.1"), 0.1f);
    EXPECT_EQ(castExpr<float>("false"), std::nullopt);
}

TEST_F(LuaValueCastTest, TextReadsEveryValue)
{
    const CastCase<std::string> cases[] = {
        { NilExpr, "" },       { "false", "" },       { "true", "" },           { "{}", "" },
        { "print", "" },       { UserdataExpr, "" },  { "'abc'", "abc" },       { "'a\\0b'", std::string("a\0b", 3) },
        { "12", "12" },        { "-3.5", "-3.5" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(castExpr<std::string>(c.expr), c.expected) << c.expr;

    // A number read as text becomes that text on the stack, as in Lua.
    g_lua.pushInteger(12);
    std::string text;
    ASSERT_TRUE(luavalue_cast(-1, text));
    EXPECT_EQ(lua_type(g_lua.getCurrentState(), -1), LUA_TSTRING);
    EXPECT_EQ(text, "12");
}

TEST_F(LuaValueCastTest, ScalarsAndTextPush)
{
    EXPECT_EQ(pushed(true, "type(v) .. tostring(v)"), "booleantrue");
    EXPECT_EQ(pushed(-7, "tostring(v == -7)"), "true");
    EXPECT_EQ(pushed(0.5, "v * 4"), "2");
    EXPECT_EQ(pushed(uint8_t{ 200 }, "v"), "200");
    EXPECT_EQ(pushed(uint16_t{ 65535 }, "v"), "65535");
    // Wide unsigned values go through double and stay positive.
    EXPECT_EQ(pushed(uint32_t{ 3000000000u }, "tostring(v > 0 and v == 3000000000)"), "true");
    EXPECT_EQ(pushed(uint64_t{ 1 } << 63, "tostring(v == 2^63)"), "true");
    EXPECT_EQ(pushed(Fw::AnchorRight, "v"), "4");
    EXPECT_EQ(pushed(std::string("a\0b", 3), "#v"), "3");
    EXPECT_EQ(pushed(std::string_view("xyz", 2), "v"), "xy");
    EXPECT_EQ(pushed("text", "v"), "text");
    EXPECT_EQ(pushed(static_cast<const char*>(nullptr), "type(v)"), "nil");

    const LuaCppFunction twice = [](LuaInterface* lua) {
        lua->pushInteger(lua->toInteger(1) * 2);
        return 1;
    };
    EXPECT_EQ(pushed(twice, "v(21)"), "42");
}

bool sameColor(const std::optional<Color>& a, const Color& b) { return a && a->rgba() == b.rgba(); }

TEST_F(LuaValueCastTest, ColorReads)
{
    struct ColorCase
    {
        const char* expr;
        std::optional<uint32_t> rgba;
    };
    const ColorCase cases[] = {
        { NilExpr, 0xFFFFFFFFu },
        { "{r = 255, g = 0, b = 0}", 0x000000FFu },           // no alpha: transparent
        { "{r = 256, g = 1, b = 2, a = 3}", 0x03020100u },    // 256 wraps to 0
        { "{r = -1, a = 255}", 0xFF0000FFu },                 // -1 wraps to 255
        { "{r = 'x', g = '16', b = 1.9, a = 255}", 0xFF011000u },
        { "{}", 0u },
        { "'#ff000080'", 0x800000FFu },
        { "'red'", 0xFF0000FFu },
        { "'#ff0000 '", std::nullopt },
        { "'nocolor'", std::nullopt },
        { "'rgb(1,2'", std::nullopt },
        { "12", std::nullopt },
        { "true", std::nullopt },
        { "print", std::nullopt },
        { UserdataExpr, std::nullopt },
    };
    for (const auto& c : cases) {
        const auto color = castExpr<Color>(c.expr);
        ASSERT_EQ(color.has_value(), c.rgba.has_value()) << c.expr;
        if (color) {
            EXPECT_EQ(color->rgba(), *c.rgba) << c.expr;
        }
    }

    // Every byte survives a read and a push.
    for (int byte = 0; byte <= 255; ++byte) {
        const auto color = castExpr<Color>(stdext::format("{{r = {0}, g = {0}, b = {0}, a = {0}}}", byte));
        ASSERT_TRUE(color);
        ASSERT_EQ(pushed(*color, "v.r .. ' ' .. v.a"), stdext::format("{0} {0}", byte));
    }
    EXPECT_TRUE(sameColor(castExpr<Color>(NilExpr), Color::white));
}

TEST_F(LuaValueCastTest, ColorPushesByteChannels)
{
    EXPECT_EQ(pushed(Color(1.0f, 0.5f, 0.0f, 1.0f), "v.r .. ' ' .. v.g .. ' ' .. v.b .. ' ' .. v.a"), "255 127 0 255");
}

TEST_F(LuaValueCastTest, GeometryReads)
{
    const CastCase<Rect> rects[] = {
        { "{x = 10, y = 20, width = 30, height = 40}", Rect::fromCorners(10, 20, 39, 59) },
        { "{x = 5}", Rect::fromCorners(5, 0, 4, -1) },
        { NilExpr, Rect::fromCorners(0, 0, -1, -1) },
        { "'1 2 3 4'", Rect(1, 2, 3, 4) },
        { "' -1 2 3 4'", Rect(-1, 2, 3, 4) },
        { "'1 2 3'", std::nullopt },
        { "'1 2 3 4 '", std::nullopt },
        { "'1,2,3,4'", std::nullopt },
        { "5", std::nullopt },
        { "false", std::nullopt },
        { "print", std::nullopt },
        { UserdataExpr, std::nullopt },
    };
    for (const auto& c : rects)
        EXPECT_EQ(castExpr<Rect>(c.expr), c.expected) << c.expr;

    const CastCase<Point> points[] = {
        { "{x = 3, y = -4}", Point(3, -4) }, { "{y = 1}", Point(0, 1) }, { NilExpr, Point(0, 0) },
        { "' 10 20'", Point(10, 20) },       { "'10 20 '", std::nullopt }, { "5", std::nullopt },
        { "true", std::nullopt },           { UserdataExpr, std::nullopt },
    };
    for (const auto& c : points)
        EXPECT_EQ(castExpr<Point>(c.expr), c.expected) << c.expr;

    const CastCase<Size> sizes[] = {
        { "{width = 7, height = 8}", Size(7, 8) }, { "{}", Size(0, 0) }, { NilExpr, Size(0, 0) },
        { "'7 8'", Size(7, 8) },                   { "'7'", std::nullopt }, { "'a b'", std::nullopt },
        { "true", std::nullopt },                  { "print", std::nullopt },
    };
    for (const auto& c : sizes)
        EXPECT_EQ(castExpr<Size>(c.expr), c.expected) << c.expr;

    const CastCase<Device> devices[] = {
        { "{type = 2}", Device{ DeviceMobile, OsUnknown } },
        { "{type = 1, os = 3}", Device{ DeviceDesktop, OsMacOS } },
        { NilExpr, Device{ DeviceUnknown, OsUnknown } },
        { "'1 2'", std::nullopt },
        { "1", std::nullopt },
        { "true", std::nullopt },
        { UserdataExpr, std::nullopt },
    };
    for (const auto& c : devices)
        EXPECT_EQ(castExpr<Device>(c.expr), c.expected) << c.expr;

    const CastCase<Light> lights[] = {
        { "{color = 215, intensity = 3}", Light(3, 215) },
        { "{}", Light(0, 0) },
        { "{color = 256 + 9, intensity = -1}", Light(255, 9) },
        { NilExpr, std::nullopt },
        { "'3 215'", std::nullopt },
        { "7", std::nullopt },
    };
    for (const auto& c : lights)
        EXPECT_EQ(castExpr<Light>(c.expr), c.expected) << c.expr;
}

TEST_F(LuaValueCastTest, GeometryRefusesANumberAndNamesIt)
{
    const auto refused = [](const auto& cast, const char* type) {
        g_lua.pushInteger(5);
        try {
            cast();
            ADD_FAILURE() << type << " accepted a number";
        } catch (const LuaBadValueCastException& e) {
            EXPECT_NE(std::string(e.what()).find(std::string("attempt to cast a 'number' lua value to '") + type + "'"),
                      std::string::npos)
                << e.what();
        }
        EXPECT_EQ(lua_type(g_lua.getCurrentState(), -1), LUA_TNUMBER) << type;
        g_lua.pop();
    };
    refused([] { g_lua.castValue<Point>(-1); }, "TPoint<int>");
    refused([] { g_lua.castValue<Size>(-1); }, "TSize<int>");
    refused([] { g_lua.castValue<Rect>(-1); }, "TRect<int>");
    EXPECT_EQ(g_lua.stackSize(), 0);
}

TEST_F(LuaValueCastTest, GeometryPushesRoundTrip)
{
    EXPECT_EQ(pushed(Rect::fromCorners(10, 20, 39, 59), "v.x .. ' ' .. v.y .. ' ' .. v.width .. ' ' .. v.height"),
              "10 20 30 40");
    EXPECT_EQ(pushed(Rect(), "v.x .. ' ' .. v.y .. ' ' .. v.width .. ' ' .. v.height"), "0 0 0 0");
    EXPECT_EQ(pushed(Point(-5, 7), "v.x .. ' ' .. v.y"), "-5 7");
    EXPECT_EQ(pushed(Size(3, 4), "v.width .. ' ' .. v.height"), "3 4");
    EXPECT_EQ(pushed(Device{ DeviceBrowser, OsAndroid }, "v.type .. ' ' .. v.os"), "3 4");
    EXPECT_EQ(pushed(Light(3, 215), "v.intensity .. ' ' .. v.color"), "3 215");

    // Extreme extents wrap instead of overflowing.
    EXPECT_EQ(castExpr<Rect>("{x = 2147483647, y = 0, width = 2, height = 1}"),
              Rect::fromCorners(2147483647, 0, std::numeric_limits<int>::min(), 0));
}

TEST_F(LuaValueCastTest, FieldReadsGoThroughMetamethods)
{
    const auto color = castExpr<Color>("setmetatable({}, {__index = function(_, k) return 255 end})");
    ASSERT_TRUE(color);
    EXPECT_EQ(color->rgba(), 0xFFFFFFFFu);
}

}
