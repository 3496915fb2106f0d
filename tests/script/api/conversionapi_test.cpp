#include "script/api/framework/conversionapi.h"

#include "script/luatest.h"

#include <string>

namespace {

class ConversionApiTest : public LuaTest
{
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        script::registerConversionApi();
    }
};

TEST_F(ConversionApiTest, TextToValues)
{
    run(R"(
        function show(t)
            if t.r then return t.r .. ' ' .. t.g .. ' ' .. t.b .. ' ' .. t.a end
            if t.width and t.x then return t.x .. ' ' .. t.y .. ' ' .. t.width .. ' ' .. t.height end
            if t.width then return t.width .. ' ' .. t.height end
            return t.x .. ' ' .. t.y
        end
    )");
    const struct
    {
        const char* call;
        const char* result;
    } cases[] = {
        { "tocolor('#ff000080')", "255 0 0 128" },
        { "tocolor('red')", "255 0 0 255" },
        { "tocolor('nocolor')", "255 255 255 255" },
        { "tocolor('rgb(1,2')", "255 255 255 255" },
        { "tocolor()", "255 255 255 255" },
        { "tocolor({})", "255 255 255 255" },
        { "tocolor('#00ff00', 'extra')", "0 255 0 255" },
        { "torect('1 2 3 4')", "1 2 3 4" },
        { "torect('1 2 3')", "0 0 0 0" },
        { "torect('1 2 3 4 ')", "0 0 0 0" },
        { "torect(nil)", "0 0 0 0" },
        { "topoint(' 5 6')", "5 6" },
        { "topoint(5)", "0 0" },
        { "topoint('a b')", "0 0" },
        { "tosize('7 8')", "7 8" },
        { "tosize('a b')", "-1 -1" },
        { "tosize('1 2\\0 3')", "1 2" }, // text ends at the zero byte
    };
    for (const auto& c : cases)
        EXPECT_EQ(runString(std::string("return show(") + c.call + ")"), c.result) << c.call;
}

TEST_F(ConversionApiTest, PointToString)
{
    EXPECT_EQ(runString("return pointtostring({x = 3, y = 4})"), "3 4");
    EXPECT_EQ(runString("return pointtostring('3 4')"), "3 4");
    EXPECT_EQ(runString("return pointtostring(nil)"), "0 0");
    EXPECT_EQ(runString("return pointtostring({x = -5, y = 7})"), "-5 7");

    const std::string error = runString("return select(2, pcall(pointtostring, true))");
    EXPECT_NE(error.find("attempt to cast a 'boolean' lua value to 'TPoint<int>'"), std::string::npos) << error;
    const std::string badText = runString("return select(2, pcall(pointtostring, '3 4 '))");
    EXPECT_NE(badText.find("'string' lua value to 'TPoint<int>'"), std::string::npos) << badText;
}

TEST_F(ConversionApiTest, ValuesToTextAndAddresses)
{
    run("function list(t) local parts = {} for i, v in ipairs(t) do parts[i] = tostring(v) end "
        "return #t .. ':' .. table.concat(parts, ',') end");
    const struct
    {
        const char* call;
        const char* result;
    } cases[] = {
        { "recttostring({x = 1, y = 2, width = 3, height = 4})", "1 2 3 4" },
        { "recttostring('5 6 7 8')", "5 6 7 8" },
        { "recttostring(nil)", "0 0 0 0" },
        { "sizetostring({width = 32, height = 16})", "32 16" },
        { "colortostring('white')", "#ffffffff" },
        { "colortostring({r = 255, g = 0, b = 0, a = 255})", "#ff0000ff" },
        { "iptostring(0)", "0.0.0.0" },
        { "iptostring(127 + 2^24)", "127.0.0.1" },
        { "tostring(stringtoip('127.0.0.1'))", "16777343" },
        { "list(listSubnetAddresses(stringtoip('10.0.0.9'), 32))", "1:150994954" },
        { "list(listSubnetAddresses(stringtoip('10.0.0.9'), 200))", "1:150994954" },
        { "list(listSubnetAddresses(stringtoip('10.0.0.8'), 31))", "2:134217738,150994954" },
        { "list(listSubnetAddresses(stringtoip('10.0.0.254'), 31))", "1:4261412874" },
        { "#listSubnetAddresses(stringtoip('192.168.1.7'), 24) .. ' ' .. iptostring(listSubnetAddresses(stringtoip('192.168.1.7'), 24)[254])",
          "254 192.168.1.254" },
        { "ucwords('hello  world\\tagain 9lives')", "Hello  World\tAgain 9lives" },
        { "ucwords('') .. '|' .. ucwords(nil)", "|" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(runString(std::string("return ") + c.call), c.result) << c.call;

    const struct
    {
        const char* call;
        const char* error;
    } failures[] = {
        { "recttostring(true)", "attempt to cast a 'boolean' lua value to 'TRect<int>'" },
        { "sizetostring({}, 1) .. sizetostring(false)", "attempt to cast a 'boolean' lua value to 'TSize<int>'" },
        { "colortostring(true)", "attempt to cast a 'boolean' lua value to 'Color'" },
        { "iptostring({})", "attempt to cast a 'table' lua value to 'unsigned int'" },
        { "listSubnetAddresses(1, {})", "attempt to cast a 'table' lua value to 'unsigned char'" },
        { "stringtoip('host')", "" },
    };
    for (const auto& c : failures) {
        LogCapture log;
        const std::string result = runString(std::string("local ok, err = pcall(function() return ") + c.call +
                                              " end) return tostring(ok) .. ' ' .. tostring(err)");
        log.text();
        EXPECT_TRUE(result.starts_with("false ")) << c.call << ": " << result;
        EXPECT_NE(result.find(c.error), std::string::npos) << c.call << ": " << result;
    }
    EXPECT_EQ(g_lua.stackSize(), 0);
}

TEST_F(ConversionApiTest, RegexMatchListsEveryMatchWithItsGroups)
{
    run("function show(lists) local out = {} for i, l in ipairs(lists) do out[i] = table.concat(l, '/') end "
        "return #lists .. ':' .. table.concat(out, ' ') end");
    const struct
    {
        const char* call;
        const char* result;
    } cases[] = {
        { "regexMatch('x a1 y b22 z', '([a-z])([0-9]+)')", "2:a1/a/1 b22/b/22" },
        { "regexMatch('name: value', '^(\\\\w+):\\\\s*(.*)$')", "1:name: value/name/value" },
        { "regexMatch('ab', '(x)?b')", "1:b/" },
        { "regexMatch('abc', '(')", "0:" },
        { "regexMatch('', 'a')", "0:" },
        { "regexMatch('abc', '')", "0:" },
        { "regexMatch('aaa', '^a')", "3:a a a" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(runString(std::string("return show(") + c.call + ")"), c.result) << c.call;

    // An empty match repeats up to the limit.
    EXPECT_EQ(runString("local t = regexMatch('abc', 'x*') return #t .. ' ' .. #t[1] .. ' ' .. t[10000][1]"), "10000 1 ");
    // A long text returns (no recursion per character).
    EXPECT_EQ(runString("local t = regexMatch(string.rep('ab', 512 * 1024), '(a)(b)+$') return #t .. ' ' .. #t[1][1]"),
              "1 2");
    EXPECT_EQ(runString("local t = regexMatch(string.rep('x', 1024 * 1024), '^(x+)$') return #t .. ' ' .. #t[1][2]"),
              "1 1048576");
    EXPECT_EQ(g_lua.stackSize(), 0);
}

}
