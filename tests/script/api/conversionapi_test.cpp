#include "script/api/conversionapi.h"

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

}
