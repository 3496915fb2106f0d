#include "updater/json.h"

#include <gtest/gtest.h>

#include <string>

using qen::updater::JsonValue;
using qen::updater::jsonQuote;
using qen::updater::parseJson;

namespace {

std::string nested(int levels, const std::string& inner)
{
    return std::string(static_cast<size_t>(levels), '[') + inner + std::string(static_cast<size_t>(levels), ']');
}

struct ErrorCase
{
    std::string document;
    std::string error;
};

TEST(UpdaterJson, ReportsTheFirstErrorWithItsOffset)
{
    const ErrorCase cases[] = {
        { "", "unexpected end at byte 0" },
        { "   ", "unexpected end at byte 3" },
        { "[", "unexpected end at byte 1" },
        { "{", "expected key at byte 1" },
        { "[1,]", "bad number at byte 3" },
        { "{\"a\":1,}", "expected key at byte 7" },
        { "{1:2}", "expected key at byte 1" },
        { "[1 2]", "expected , or ] at byte 3" },
        { "[1", "unterminated array at byte 2" },
        { "[1 ", "unterminated array at byte 3" },
        { "{\"a\":1", "unterminated object at byte 6" },
        { "{\"a\":1 \"b\"", "expected , or } at byte 7" },
        { "{\"a\" 1}", "expected : at byte 5" },
        { "{\"a\"", "expected : at byte 4" },
        { "{\"a\":1,\"a\":2}", "duplicate key at byte 10" },
        { "[{\"k\":[{\"x\":1,\"x\":1}]}]", "duplicate key at byte 17" },
        { "01", "trailing data at byte 1" },
        { "truex", "trailing data at byte 4" },
        { "-", "bad number at byte 1" },
        { "-a", "bad number at byte 1" },
        { "x", "bad number at byte 0" },
        { "1.", "bad fraction at byte 2" },
        { "1.e5", "bad fraction at byte 2" },
        { "1e", "bad exponent at byte 2" },
        { "1e+", "bad exponent at byte 3" },
        { "1E-x", "bad exponent at byte 3" },
        { "tru", "bad literal at byte 0" },
        { "[nul]", "bad literal at byte 1" },
        { "\"abc", "unterminated string at byte 4" },
        { "\"\\", "unterminated string at byte 2" },
        { "\"a\tb\"", "control character in string at byte 3" },
        { std::string("\"\0\"", 3), "control character in string at byte 2" },
        { "\"\\x\"", "bad escape at byte 3" },
        { "\"\\u12\"", "bad escape at byte 3" },
        { "\"\\uD800\\u00G1\"", "bad escape at byte 9" },
        { "\"\\uD800\"", "lone surrogate at byte 7" },
        { "\"\\uDC00\"", "lone surrogate at byte 7" },
        { "\"\\uD800\\u0041\"", "lone surrogate at byte 13" },
        { nested(33, "0"), "nesting too deep at byte 33" },
        { "{\"a\":" + nested(32, "0") + "}", "nesting too deep at byte 37" },
    };
    for (const auto& c : cases) {
        JsonValue value;
        std::string error = "left over";
        EXPECT_FALSE(parseJson(c.document.data(), c.document.size(), value, error)) << c.document;
        EXPECT_EQ(error, c.error) << c.document;
    }
}

TEST(UpdaterJson, ReadsValuesWithTheirRawSpans)
{
    const std::string document = " {\"b\" : [ true, false,null ], \"n\": -12.5e+3, \"s\": \"x\\u00e9\\uD83D\\uDE00\\t\\/\", \"\": {} } ";
    JsonValue root;
    std::string error;
    ASSERT_TRUE(parseJson(document.data(), document.size(), root, error)) << error;
    ASSERT_EQ(root.type, JsonValue::Type::Object);
    EXPECT_EQ(root.rawStart, 1u);
    EXPECT_EQ(root.rawEnd, document.size() - 1);
    const JsonValue* array = root.find("b");
    ASSERT_TRUE(array);
    EXPECT_EQ(document.substr(array->rawStart, array->rawEnd - array->rawStart), "[ true, false,null ]");
    ASSERT_EQ(array->items.size(), 3u);
    EXPECT_TRUE(array->items[0].boolValue);
    EXPECT_EQ(array->items[1].type, JsonValue::Type::Bool);
    EXPECT_EQ(array->items[2].type, JsonValue::Type::Null);
    EXPECT_EQ(root.find("n")->text, "-12.5e+3");
    const JsonValue* text = root.find("s");
    EXPECT_EQ(text->text, "x\xC3\xA9\xF0\x9F\x98\x80\t/");
    EXPECT_EQ(document.substr(text->rawStart, 1), "\"");
    EXPECT_EQ(document[text->rawEnd - 1], '"');
    ASSERT_TRUE(root.find(""));
    EXPECT_EQ(root.find("")->type, JsonValue::Type::Object);
    EXPECT_EQ(root.find("missing"), nullptr);
    EXPECT_EQ(array->find("b"), nullptr);

    // 32 levels below the root is the deepest accepted.
    const std::string deep = nested(32, "0");
    ASSERT_TRUE(parseJson(deep.data(), deep.size(), root, error)) << error;
    EXPECT_TRUE(error.empty());
}

TEST(UpdaterJson, UnsignedTokens)
{
    const struct
    {
        const char* document;
        bool accepted;
        uint64_t value;
    } cases[] = {
        { "0", true, 0 },
        { "9999999999999999999", true, 9999999999999999999ull },
        { "10000000000000000000", false, 0 },
        { "-0", false, 0 },
        { "1.0", false, 0 },
        { "1e3", false, 0 },
        { "\"5\"", false, 0 },
    };
    for (const auto& c : cases) {
        JsonValue value;
        std::string error;
        ASSERT_TRUE(parseJson(c.document, std::char_traits<char>::length(c.document), value, error)) << c.document;
        uint64_t out = 77;
        EXPECT_EQ(value.toUnsigned(out), c.accepted) << c.document;
        EXPECT_EQ(out, c.accepted ? c.value : 77u) << c.document;
    }
}

TEST(UpdaterJson, QuotesAnyBytesSoTheyReadBack)
{
    const struct
    {
        std::string bytes;
        std::string quoted;
    } cases[] = {
        { "", "\"\"" },
        { std::string(1, '\0'), "\"\\u0000\"" },
        { "\n", "\"\\u000a\"" },
        { "a\"b\\c/\x1f\x7f\xff", "\"a\\\"b\\\\c/\\u001f\x7f\xff\"" },
    };
    for (const auto& c : cases) {
        const std::string quoted = jsonQuote(c.bytes);
        EXPECT_EQ(quoted, c.quoted);
        JsonValue value;
        std::string error;
        ASSERT_TRUE(parseJson(quoted.data(), quoted.size(), value, error)) << error;
        EXPECT_EQ(value.text, c.bytes);
    }
}

} // namespace
