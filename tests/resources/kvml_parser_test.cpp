#include "kvml_test_helpers.h"

#include <streambuf>

using kvmltest::dump;
using kvmltest::dumpChildren;
using kvmltest::parse;
using kvmltest::parseError;

namespace {

struct LineCase
{
    const char* line;
    const char* expected;
};

}

TEST(KVMLParser, SingleLineForms)
{
    const LineCase cases[] = {
        { "a:b", "a!=b" },
        { "a: b: c", "a!=b: c" },
        { "a:", "a!" },
        { "a", "a" },
        { "-", "-" },
        { "-x", "-=x" },
        { "- ~", "-~" },
        { "~", "~" },
        { ":", "-!" },
        { "tags: []", "tags!" },
        { "tags: [ a,, b ]", "tags!(-=a, -=b)" },
        { "tags: [ a, , b ]", "tags!(-=a, -, -=b)" },
        { "tags: [a", "tags!=[a" },
        { "http://host/x: y", "http://host/x!=y" },
        { "http://host/x:y", "http://host/x:y" },
        { "http://host:80/x:", "http://host:80/x!" },
        { "link: http://host/x", "link!=http://host/x" },
        { "http://host/x: y:", "http://host/x: y!" },
        { "https://host:8080/p:\tv", "https://host:8080/p!=v" },
        { "- key: value", "-!=key: value" },
        { "a:\tb", "a!=b" },
        { "a: b\r", "a!=b" },
    };
    for (const auto& c : cases) {
        const auto doc = parse(c.line);
        EXPECT_EQ(dumpChildren(doc), c.expected) << c.line;
    }
}

TEST(KVMLParser, WorkedExample)
{
    const auto doc = parse("Window\n"
                           "  id: main\n"
                           "  size: 200 100\n"
                           "  // a comment line\n"
                           "  tags: [ red, green ]\n"
                           "  hidden: ~\n"
                           "  help: |\n"
                           "    first line\n"
                           "      indented line\n"
                           "\n"
                           "  - item one\n"
                           "  - key: value\n"
                           "Footer\n",
                           "/ui/w.kvui");
    EXPECT_EQ(dumpChildren(doc), "Window(id!=main, size!=200 100, tags!(-=red, -=green), hidden!~, "
                                 "help!=first line\\n  indented line\\n, -=item one, -!=key: value), Footer");
    EXPECT_EQ(doc->source(), "/ui/w.kvui");
    EXPECT_TRUE(doc->tag().empty());
    const auto window = doc->at("Window");
    EXPECT_EQ(window->source(), "/ui/w.kvui:1");
    EXPECT_EQ(window->at("id")->source(), "/ui/w.kvui:2");
    EXPECT_EQ(window->at("tags")->atIndex(0)->source(), "");
    EXPECT_EQ(window->atIndex(5)->source(), "/ui/w.kvui:11");
    EXPECT_EQ(doc->at("Footer")->source(), "/ui/w.kvui:13");
}

TEST(KVMLParser, Documents)
{
    const LineCase cases[] = {
        { "", "" },
        { "a\nb", "a, b" },
        { "a\nb\n", "a, b" },
        { "A\n  B\n    C\n  D\nE", "A(B(C), D), E" },
        { "A\n  B\n    C\nD", "A(B(C)), D" },
        // Comments and blank lines, indented or not, leave the parent alone.
        { "A\n    // deep comment\n  B\n#top\n  C", "A(B, C)" },
        { "A\n  B\n   \n  C\n\n", "A(B, C)" },
        // A later unique node replaces the earlier one with its children.
        { "A:\n  x\nA:\n  y\n", "A!(y)" },
        { "P\n  width: 1\n  height: 2\n  width: 3", "P(width!=3, height!=2)" },
        { "P\n  - a\n  - b\n  - a", "P(-=a, -=b, -=a)" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(dumpChildren(parse(c.line)), c.expected) << c.line;
}

TEST(KVMLParser, BlockValues)
{
    const LineCase cases[] = {
        { "t: |\n  a\n  b\nn", "t!=a\\nb\\n, n" },
        { "t: |-\n  a\n  b\nn", "t!=a\\nb, n" },
        { "t: |+\n  a\n\n\nn", "t!=a\\n\\n\\n, n" },
        { "t: |\n  a\n\n\nn", "t!=a\\n, n" },
        { "t: |\nn", "t!=\\n, n" },
        { "t: |-\nn", "t!, n" },
        { "t: |+\nn", "t!, n" },
        // Content keeps deeper indentation, odd indentation, tabs, colons and comments.
        { "t: |\n   odd\n  \tx\n  k: v\n  // c\n  # h\n", "t!= odd\\n\\tx\\nk: v\\n// c\\n# h\\n" },
        // Block owned by a node at depth 1 strips four characters.
        { "W\n  t: |-\n      six\n    four\n  n: 1", "W(t!=  six\\nfour, n!=1)" },
        // A carriage return inside the block stays.
        { "t: |-\n  a\r\nn", "t!=a\r, n" },
        { "- |-\n  a\n  b", "-=a\\nb" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(dumpChildren(parse(c.line)), c.expected) << c.line;
}

TEST(KVMLParser, PlusBlockAtEndGainsTheFinalNewline)
{
    EXPECT_EQ(parse("t: |+\n  a")->at("t")->rawValue(), "a\n");
    EXPECT_EQ(parse("t: |+\n  a\n")->at("t")->rawValue(), "a\n\n");
    EXPECT_EQ(parse("t: |\n  a")->at("t")->rawValue(), "a\n");
    EXPECT_EQ(parse("t: |\n  a\n")->at("t")->rawValue(), "a\n");
}

TEST(KVMLParser, LineNumbersCountEveryPhysicalLine)
{
    const auto doc = parse("// c\n\nA: |\n  x\n\n  y\nB\n  # c\n  C\n");
    EXPECT_EQ(doc->at("A")->source(), "test.kvml:3");
    EXPECT_EQ(doc->at("B")->source(), "test.kvml:7");
    EXPECT_EQ(doc->at("B")->at("C")->source(), "test.kvml:9");
}

TEST(KVMLParser, SyntaxErrorsNameSourceAndLine)
{
    const LineCase cases[] = {
        { "a\n\tb", "KVML error in 'f.kvml' at line 2: indentation with tabs are not allowed" },
        { "a\n  \tb", "KVML error in 'f.kvml' at line 2: indentation with tabs are not allowed" },
        { "a\n   b", "KVML error in 'f.kvml' at line 2: must indent every 2 spaces" },
        { "a\n\n   // comment", "KVML error in 'f.kvml' at line 3: must indent every 2 spaces" },
        { "a\n\t# comment", "KVML error in 'f.kvml' at line 2: indentation with tabs are not allowed" },
        { "a\n    b", "KVML error in 'f.kvml' at line 2: invalid indentation depth, are you indenting correctly?" },
        { "a\n  b\n      c", "KVML error in 'f.kvml' at line 3: invalid indentation depth, are you indenting correctly?" },
        { "  a", "KVML error in 'f.kvml' at line 1: orphaned node detected (indentation error?): 'a'" },
        { "\n  - x", "KVML error in 'f.kvml' at line 2: orphaned node detected (indentation error?): ''" },
        { "    a", "KVML error in 'f.kvml' at line 1: invalid indentation depth, are you indenting correctly?" },
        // Inside a block only lines deeper than the owner escape the checks.
        { "W\n  t: |\n    ok\n \tbad", "KVML error in 'f.kvml' at line 4: indentation with tabs are not allowed" },
        { "W\n  t: |\n    ok\n\n   bad", "KVML error in 'f.kvml' at line 5: must indent every 2 spaces" },
        // The orphan's line is its own, even with a block value after it.
        { "  t: |\n    x\n    y", "KVML error in 'f.kvml' at line 1: orphaned node detected (indentation error?): 't'" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseError(c.line, "f.kvml"), c.expected) << c.line;

    EXPECT_EQ(parseError("a\n   b", ""), "KVML error: must indent every 2 spaces");
}

namespace {

// Hands out its text, then fails as a broken device would.
class BrokenBuffer : public std::streambuf
{
public:
    explicit BrokenBuffer(std::string text) : m_text(std::move(text)) { setg(m_text.data(), m_text.data(), m_text.data() + m_text.size()); }

protected:
    int_type underflow() override { throw std::runtime_error("device error"); }

private:
    std::string m_text;
};

}

TEST(KVMLParser, UnreadableStreamsGiveNoDocument)
{
    std::istringstream failed("a: 1");
    failed.setstate(std::ios::failbit);
    try {
        KVMLDocument::parse(failed, "/s.kvml");
        FAIL();
    } catch (const KVMLException& e) {
        EXPECT_STREQ(e.what(), "KVML error in '/s.kvml': cannot read from input stream");
    }

    std::istringstream atEnd("");
    atEnd.get();
    EXPECT_THROW(KVMLDocument::parse(atEnd, "/s.kvml"), KVMLException);

    BrokenBuffer buffer("a: 1\nb: 2\nc: 3");
    std::istream broken(&buffer);
    try {
        KVMLDocument::parse(broken, "/s.kvml");
        FAIL();
    } catch (const KVMLException& e) {
        EXPECT_STREQ(e.what(), "KVML error in '/s.kvml' at line 3: cannot read from input stream");
    }
}
