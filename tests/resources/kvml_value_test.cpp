#include "kvml_test_helpers.h"

#include <optional>

namespace {

KVMLNodePtr valueNode(const std::string& text)
{
    auto node = KVMLNode::create("v", text);
    node->setSource("/cfg.kvml:4");
    return node;
}

template<typename T>
std::optional<T> read(const std::string& text)
{
    try {
        return valueNode(text)->value<T>();
    } catch (const KVMLException&) {
        return std::nullopt;
    }
}

template<typename T>
struct Case
{
    const char* text;
    std::optional<T> expected; // nothing: the text must be refused
};

template<typename T>
void check(std::initializer_list<Case<T>> cases)
{
    for (const auto& c : cases)
        EXPECT_EQ(read<T>(c.text), c.expected) << "text '" << c.text << "'";
}

}

TEST(KVMLValue, Strings)
{
    check<std::string>({
        { "plain", "plain" },
        { "\"quoted: \\\"x\\\"\\tand\\nnew\"", "quoted: \"x\"\tand\nnew" },
        { "no quotes \\\"x\\\"\\t", "no quotes \\\"x\\\"\\t" },
        { "'single'", "'single'" },
        { "\"", "" },
        { "\"\"", "" },
        { "\"\\\\n\"", "\n" },
        { "\"a\\\\b\"", "a\\b" },
        { "\"it\\'s\"", "it's" },
        { "", "" },
    });
}

TEST(KVMLValue, Booleans) { check<bool>({ { "true", true }, { "false", false }, { "True", {} }, { "1", {} }, { "yes", {} }, { "", {} } }); }

TEST(KVMLValue, Integers)
{
    check<int>({ { "-5", -5 }, { "42", 42 }, { "", 0 }, { "-", 0 }, { "007", 7 },
                 { "5-", {} }, { "--5", {} }, { "+5", {} }, { "1e5", {} }, { " 5", {} }, { "5 ", {} }, { "1.5", {} } });
}

TEST(KVMLValue, FloatingPoint)
{
    check<float>({ { "-.5", -0.5f }, { "1.25", 1.25f }, { "", 0.0f }, { "3", 3.0f },
                   { ".5", {} }, { "5.", {} }, { "1.2.3", {} }, { "1e5", {} }, { "+1", {} } });
    check<double>({ { "-.5", -0.5 }, { "2.5", 2.5 }, { "", 0.0 }, { ".5", {} }, { "5.", {} }, { "1.2.3", {} }, { "1e5", {} } });
}

TEST(KVMLValue, SmallUnsignedNumbers)
{
    check<unsigned short>({ { "5", 5 }, { "+5", 5 }, { "65535", 65535 }, { "", {} }, { "5 ", {} }, { "x", {} } });
    check<unsigned char>({ { "0", 0 }, { "2", 2 }, { "+7", 7 }, { "255", 255 },
                           { "256", {} }, { "-1", {} }, { "a", {} }, { "", {} }, { "2 ", {} } });
}

TEST(KVMLValue, Geometry)
{
    check<TSize<int>>({ { "10 20", TSize<int>(10, 20) }, { "+5 6", TSize<int>(5, 6) }, { "10 20 ", {} }, { "10", {} }, { "", {} } });
    check<TRect<int>>({ { "1 2 3 4", TRect<int>(1, 2, 3, 4) }, { "10 20", {} }, { "1 2 3 4 ", {} } });
    check<TPoint<int>>({ { " -4 7", TPoint<int>(-4, 7) }, { "1 2 3", {} }, { "1.5 2", {} } });
    check<TPoint<float>>({ { "1.5 -2", TPoint<float>(1.5f, -2.0f) }, { ".5 1e1", TPoint<float>(0.5f, 10.0f) }, { "1", {} }, { "1 2 ", {} } });

    const auto rect = valueNode("1 2 3 4")->value<TRect<int>>();
    EXPECT_EQ(rect.x1, 1);
    EXPECT_EQ(rect.y1, 2);
    EXPECT_EQ(rect.x2, 3);
    EXPECT_EQ(rect.y2, 5);
}

TEST(KVMLValue, Colors)
{
    check<Color>({ { "#ff0000", Color::red }, { "green", Color::green }, { "rgba(0,0,0,0)", Color::alpha },
                   { "nocolour", {} }, { "", {} }, { "#ff0000 ", {} }, { " #ff0000", {} },
                   // Malformed numbers inside a known form are refused the same way.
                   { "#gg0000", {} }, { "rgb(a,b,c)", {} }, { "rgb(99999999999,0,0)", {} } });
}

TEST(KVMLValue, RefusedTextsNameValueTypeAndSource)
{
    const auto expectMessage = [](auto read, const std::string& message) {
        try {
            read();
            ADD_FAILURE() << "no error for " << message;
        } catch (const KVMLException& e) {
            EXPECT_EQ(e.what(), message);
        }
    };
    const std::string prefix = "KVML error in '/cfg.kvml:4': failed to cast node value ";
    expectMessage([] { valueNode("5-")->value<int>(); }, prefix + "'5-' to type 'int'");
    expectMessage([] { valueNode("True")->value<bool>(); }, prefix + "'True' to type 'bool'");
    expectMessage([] { valueNode("1.")->value<float>(); }, prefix + "'1.' to type 'float'");
    expectMessage([] { valueNode("1.")->value<double>(); }, prefix + "'1.' to type 'double'");
    expectMessage([] { valueNode("x")->value<unsigned short>(); }, prefix + "'x' to type 'unsigned short'");
    expectMessage([] { valueNode("x")->value<unsigned char>(); }, prefix + "'x' to type 'unsigned char'");
    expectMessage([] { valueNode("#gg0000")->value<Color>(); }, prefix + "'#gg0000' to type 'Color'");
    expectMessage([] { valueNode("1")->value<TRect<int>>(); }, prefix + "'1' to type 'TRect<int>'");
    expectMessage([] { valueNode("1")->value<TSize<int>>(); }, prefix + "'1' to type 'TSize<int>'");
    expectMessage([] { valueNode("1")->value<TPoint<int>>(); }, prefix + "'1' to type 'TPoint<int>'");
    expectMessage([] { valueNode("1")->value<TPoint<float>>(); }, prefix + "'1' to type 'TPoint<float>'");
}

TEST(KVMLValue, ValueAtFallsBackOnlyForMissingOrNullChildren)
{
    const auto doc = kvmltest::parse("width: 12\nbad: twelve\nnone: ~\nname: \"a b\"\nflag: true\n", "/s.kvml");
    EXPECT_EQ(doc->valueAt("width", 0), 12);
    EXPECT_EQ(doc->valueAt("missing", 7), 7);
    EXPECT_EQ(doc->valueAt("none", 7), 7);
    EXPECT_EQ(doc->valueAt("name", "default"), "a b");
    EXPECT_EQ(doc->valueAt("missing", "default"), "default");
    EXPECT_TRUE(doc->valueAt("flag", false));
    try {
        doc->valueAt("bad", 0);
        FAIL();
    } catch (const KVMLException& e) {
        EXPECT_STREQ(e.what(), "KVML error in '/s.kvml:2': failed to cast node value 'twelve' to type 'int'");
    }
}
