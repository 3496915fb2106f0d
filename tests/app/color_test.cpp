#include "app/stdext/cast.h"
#include "app/stdext/exception.h"
#include "app/util/color.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

namespace {

// The colour read from the whole text, or "none" when it is no colour.
std::string readWhole(const std::string& text)
{
    Color color;
    return stdext::cast(text, color) ? color.toString() : "none";
}

}

TEST(Color, PackedValueAndWrittenForm)
{
    EXPECT_EQ(Color().rgba(), 0xFFFFFFFFu);
    EXPECT_EQ(Color::red.toString(), "#ff0000ff");
    EXPECT_EQ(Color(0.0f, 0.5f, 0.0f, 1.0f).toString(), "#007f00ff");
    EXPECT_EQ(Color(0x80402010u).toString(), "#10204080");
    for (uint32_t value : { 0x00000000u, 0x01020304u, 0x7F80FE01u, 0xFFFFFFFFu })
        EXPECT_EQ(Color(value).rgba(), value);

    Color c = Color::black;
    c.setGreen(1.0f);
    EXPECT_EQ(c.rgba(), 0xFF00FF00u);
    c.setAlpha(0.0f);
    EXPECT_EQ(c.a(), 0);

    std::ostringstream out;
    out << std::hex << std::setfill('0') << Color::teal << ' ' << 255;
    EXPECT_EQ(out.str(), "#00ffffff 255");
}

TEST(Color, ReadsEveryForm)
{
    struct Case { const char* text; const char* written; };
    const Case cases[] = {
        // "#" forms
        { "#f00", "#ff0000ff" },
        { "#ff0000", "#ff0000ff" },
        { "#f008", "#ff000088" },
        { "#ff00", "#ffff0000" },
        { "#FF8000", "#ff8000ff" },
        { "#01020304", "#01020304" },
        { "#0g0000", "#000000ff" },
        { "#ff000", "none" },
        { "#", "none" },
        { " #ff0000", "none" },
        // engine names first, case-sensitive; then CSS case-insensitive
        { "green", "#00ff00ff" },
        { "Green", "#008000ff" },
        { "GREEN", "#008000ff" },
        { "alpha", "#00000000" },
        { "Transparent", "#00000000" },
        { "grey", "#808080ff" },
        { "gray", "#a0a0a0ff" },
        { "darkRed", "#800000ff" },
        { "darkred", "#8b0000ff" },
        { "orange", "#ff8c00ff" },
        { "Orange", "#ffa500ff" },
        { "aliceblue", "#f0f8ffff" },
        { "rebeccapurple", "#663399ff" },
        { "YellowGreen", "#9acd32ff" },
        { "  red", "#ff0000ff" },
        { "notacolor", "none" },
        { "", "none" },
        // functions
        { "rgb(255, 0, 0)", "#ff0000ff" },
        { "rgb(300,-5,50%)", "#ff0080ff" },
        { "rgb(1,2,3,4)", "none" },
        { "rgba(1,2,3)", "none" },
        { "rgb()", "none" },
        { "rgb(1,2,3", "none" },
        { "RGB(1,2,3)", "none" },
        { "rgba(0,0,0,0.5)", "#00000080" },
        { "rgba(0,0,0,1)", "#00000001" },
        { "rgba(0,0,0,1.0)", "#000000ff" },
        { "rgba(0,0,0,50%)", "#00000080" },
        { "rgba(0,0,0,2.5)", "#000000ff" },
        { "rgba(0,0,0,-0.5)", "#00000000" },
        { "rgba(0,0,0,1e0)", "#000000ff" },
        { "hsl(120,100%,50%)", "#00ff00ff" },
        { "hsl(-240,100%,50%)", "#00ff00ff" },
        { "hsl(0,0%,50%)", "#808080ff" },
        { "hsl(0, 100%, 50%)", "#ff0000ff" },
        { "hsl(240,100%,25%)", "#000080ff" },
        { "hsla(0,100%,50%,0.5)", "#ff000080" },
        { "hsl(x,1,0.5)", "#ff0000ff" },
        { "hsl(0,100%,50%) ", "#ff0000ff" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(readWhole(c.text), c.written) << "text: '" << c.text << "'";
}

TEST(Color, CastNeedsTheWholeText)
{
    EXPECT_EQ(readWhole("#ff0000 "), "none");
    EXPECT_EQ(readWhole("red x"), "none");
    EXPECT_EQ(readWhole("rgb(1,2,3) x"), "none");
}

TEST(Color, TextThatIsNoColourLeavesWhite)
{
    EXPECT_EQ(Color("nothing").rgba(), 0xFFFFFFFFu);
    EXPECT_EQ(Color("#ff000").rgba(), 0xFFFFFFFFu);
    EXPECT_EQ(Color(std::string("#000000")).rgba(), 0xFF000000u);
}

TEST(Color, MalformedNumbersThrow)
{
    try {
        Color("#gg0000");
        FAIL() << "no exception";
    } catch (const stdext::string_error& e) {
        EXPECT_STREQ(e.what(), "Invalid hexadecimal input");
    }
    EXPECT_THROW(Color("rgb(a,b,c)"), std::invalid_argument);
    EXPECT_THROW(Color("rgb(1,,3)"), std::invalid_argument);
    EXPECT_THROW(Color("rgba(1,2,3,)"), std::invalid_argument);
    EXPECT_THROW(Color("rgb(99999999999,0,0)"), std::out_of_range);
    // A NaN or infinite percentage is limited like any other value.
    EXPECT_EQ(Color("rgb(nan%,inf%,0)").toString(), "#00ff00ff");
}

TEST(Color, StreamReaderPutsBackWhatIsNoColour)
{
    std::istringstream in("rgb(1, 2, 3)  #00ff00 bogus");
    Color a;
    Color b;
    in >> a >> b;
    EXPECT_EQ(a.toString(), "#010203ff");
    EXPECT_EQ(b.toString(), "#00ff00ff");

    Color c = Color::red;
    in >> c;
    EXPECT_EQ(c, Color::red);
    std::string rest;
    in >> rest;
    EXPECT_EQ(rest, "bogus");
}

TEST(Color, SafeCast)
{
    EXPECT_EQ(stdext::safe_cast<Color>("teal"), Color::teal);
    try {
        stdext::safe_cast<Color>("not a colour");
        FAIL() << "no exception";
    } catch (const stdext::cast_exception& e) {
        EXPECT_STREQ(e.what(), "failed to cast value");
    }
}
