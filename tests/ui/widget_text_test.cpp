#include "widgettextfixture.h"

#include "resources/kvml/kvmlexception.h"
#include "ui/base/uitranslator.h"

#include <gtest/gtest.h>

TEST(WidgetTextUtf8, CharactersDecodeByTheirBytesAndNeverReadPastTheEnd)
{
    struct Case
    {
        std::string bytes;
        uint32_t codePoint;
        int length;
    };
    const Case cases[] = {
        { "A", 'A', 1 },
        { "\xC3\xA9", 0xE9, 2 },
        { "\x80", 0x20AC, 1 },         // Windows-1252
        { "\x81", 0x81, 1 },           // undefined there: Latin-1
        { "\xE9", 0xE9, 1 },           // a lone Latin-1 byte
        { "\xE2\x80\x94", 0x2014, 3 },
        { "\xE0\x80\x80", 0xE0, 1 },   // overlong
        { "\xED\xA0\x80", 0xED, 1 },   // surrogate
        { "\xF0\x9F\x98\x80", 0x1F600, 4 },
        { "\xF0\x9F\x98", 0xF0, 1 },   // four-byte form cut at the end
        { "\xF4\x90\x80\x80", 0xF4, 1 }, // above U+10FFFF
        { "\xC3(", 0xC3, 1 },
    };
    for (const auto& c : cases) {
        int length = -1;
        EXPECT_EQ(decodeUtf8Char(c.bytes.data(), c.bytes.data() + c.bytes.size(), length), c.codePoint) << c.bytes;
        EXPECT_EQ(length, c.length) << c.bytes;
        EXPECT_EQ(utf8CharLength(c.bytes, 0), c.length) << c.bytes;
    }
    int length = -1;
    const char* empty = "";
    EXPECT_EQ(decodeUtf8Char(empty, empty, length), 0u);
    EXPECT_EQ(length, 0);

    const std::string abc = "abc";
    EXPECT_EQ(utf8CharLength(abc, 3), 0);
    EXPECT_EQ(utf8CharLength(abc, -1), 0);
    EXPECT_EQ(utf8CharLength(abc, 2), 1);
    EXPECT_EQ(utf8CharLength("\xC3\xA9", 1), 1); // a continuation byte alone
}

TEST_F(WidgetTextTest, TheSameTextChangesNothingAndUpperCaseTouchesOnlyAscii)
{
    auto widget = makeText(Rect(0, 0, 100, 20));
    widget->setText("hello");
    widget->setText("hello");
    EXPECT_EQ(widget->textChanges, 1);
    EXPECT_EQ(widget->getDrawText(), "hello");
    EXPECT_EQ(widget->getTextSize(), Size(40, 16));
    EXPECT_EQ(widget->getGlyphPositions().size(), 5u);

    widget->setText("", true);
    EXPECT_EQ(widget->textChanges, 1);
    EXPECT_EQ(widget->getGlyphPositions().size(), 0u);

    widget->setPropertyRaw(FlagTextOnlyUpperCase, true);
    widget->setText("ab\xC3\xA9z");
    EXPECT_EQ(widget->getText(), "AB\xC3\xA9Z");
    EXPECT_EQ(widget->lastOldText, "");
}

TEST_F(WidgetTextTest, AnOverLongTextIsCutWithoutSplittingACharacter)
{
    struct Case
    {
        uint16_t limit;
        std::string text;
        std::string drawn;
    };
    const Case cases[] = {
        { 10, "abcdefghijkl", "abcdefg..." },
        { 10, "abcdefghij", "abcdefghij" },
        { 2, "abcdef", "abcdef..." },
        { 0, "abcdefghijkl", "abcdefghijkl" },
        // The cut at 7 bytes falls inside the two-byte character at 6.
        { 10, "abcdef\xC3\xA9xyzw", "abcdef..." },
        { 10, "abcdefg\xE2\x80\x94xy", "abcdefg..." },
    };
    for (const auto& c : cases) {
        auto widget = makeText(Rect(0, 0, 200, 20));
        widget->setTextOverflowLength(c.limit);
        widget->setText(c.text);
        EXPECT_EQ(widget->getDrawText(), c.drawn) << c.text;
        EXPECT_EQ(widget->getText(), c.text);
    }
}

TEST_F(WidgetTextTest, WrappingNeedsAValidRectangle)
{
    auto unsized = makeText();
    unsized->setTextWrap(true);
    unsized->setText("aaa bbb ccc");
    EXPECT_EQ(unsized->getDrawText(), "aaa bbb ccc");
    EXPECT_EQ(unsized->wrapWidth(), -1);
    // Still sized from its text at the first layout.
    EXPECT_EQ(unsized->getRect(), Rect(0, 0, 88, 16));

    auto sized = makeText(Rect(0, 0, 40, 20));
    sized->setTextWrap(true);
    sized->setText("aaa bbb ccc");
    // The space that overflows ends the line.
    EXPECT_EQ(sized->getDrawText(), "aaa \nbbb \nccc");
    EXPECT_EQ(sized->wrapWidth(), 40);

    // With both bits the width stays and the height follows the lines.
    sized->setTextAutoResize(true);
    EXPECT_EQ(sized->getRect(), Rect(0, 0, 40, 48));
}

TEST_F(WidgetTextTest, AutoResizeRoundsTheFontScaleToWholeSizes)
{
    const std::pair<float, int> cases[] = { { 0.5f, 1 }, { 1.0f, 1 }, { 1.4f, 1 }, { 1.5f, 2 }, { 2.4f, 2 }, { 2.5f, 3 } };
    for (const auto& [scale, factor] : cases) {
        auto widget = makeText(Rect(10, 10, 5, 5));
        widget->setPadding({ 1, 2, 3, 4 });
        widget->setText("abcd");
        widget->setFontScale(scale);
        widget->setTextAutoResize(true);
        EXPECT_EQ(widget->getRect(), Rect(10, 10, (6 + 32) * factor, (4 + 16) * factor)) << scale;
    }

    // A font that does not scale by whole steps grows with the scale, never shrinks.
    font->setIntegerScale(false);
    for (const auto& [scale, width] : { std::pair{ 0.5f, 32 }, std::pair{ 1.5f, 48 } }) {
        auto widget = makeText(Rect(0, 0, 5, 5));
        widget->setText("abcd");
        widget->setFontScale(scale);
        widget->setTextHorizontalAutoResize(true);
        EXPECT_EQ(widget->getRect().width(), width) << scale;
        EXPECT_EQ(widget->getRect().height(), 5);
    }
}

TEST_F(WidgetTextTest, ResizeToTextCountsPaddingAndOffset)
{
    auto widget = makeText(Rect(3, 4, 100, 100));
    widget->setText("abc");
    widget->setPadding({ 1, 1, 1, 1 });
    widget->setTextOffset(Point(5, 2));
    widget->resizeToText();
    EXPECT_EQ(widget->getRect(), Rect(3, 4, 2 + 24 + 5, 2 + 16 + 2));
}

TEST_F(HtmlWidgetTextTest, WhiteSpaceRulesFollowTheNodeStyleAndItsNeighbours)
{
    enum Neighbour
    {
        None,
        InlineText,
        Block
    };
    struct Case
    {
        std::string whiteSpace;
        std::string text;
        Neighbour before;
        Neighbour after;
        std::string result;
        bool wraps;
    };
    const Case cases[] = {
        { "", "  a \n b  ", None, None, "a b", true },
        { "normal", "  a \n b  ", InlineText, InlineText, " a b ", true },
        { "normal", "  a \n b  ", Block, Block, "a b", true },
        { "nowrap", "a  \tb", None, None, "a b", false },
        { "pre", "\nx  y ", InlineText, None, "x  y ", false },
        { "pre-wrap", "\r\nx  y", None, None, "x  y", true },
        { "pre-line", " a \n  b \n", None, None, "a \n b \n", true },
        { "normal", "   ", None, None, "", true },
        { "normal", "   ", None, InlineText, " ", true },
        { "unknown", "\na  b", None, None, "a b", true },
    };
    for (const auto& c : cases) {
        auto parent = makeHtmlNode("");
        auto neighbour = [](Neighbour kind) {
            auto node = makeHtmlNode("");
            if (kind == InlineText)
                node->type = HtmlNodeType::Text;
            else
                node->inlineStyle["display"] = "block";
            return node;
        };
        auto node = makeHtmlNode("");
        if (!c.whiteSpace.empty())
            node->inlineStyle["white-space"] = c.whiteSpace;
        if (c.before != None)
            parent->appendChild(neighbour(c.before));
        parent->appendChild(node);
        if (c.after != None)
            parent->appendChild(neighbour(c.after));

        auto widget = makeText(Rect(0, 0, 100, 20));
        bindHtmlNode(widget, node);
        widget->setTextAutoResize(true);
        widget->setText(c.text);
        EXPECT_EQ(widget->getText(), c.result) << c.whiteSpace << " '" << c.text << "'";
        EXPECT_EQ(widget->isTextWrap(), c.wraps) << c.whiteSpace;
        EXPECT_EQ(widget->hasProperty(FlagTextHorizontalAutoResize), !c.wraps) << c.whiteSpace;
        EXPECT_EQ(widget->hasProperty(FlagTextVerticalAutoResize), !c.wraps) << c.whiteSpace;
        EXPECT_EQ(widget->getNaturalTextSize(), font->calculateTextRectSize(c.result)) << c.whiteSpace;
        widget->setHtmlNode(nullptr);
        node->widget = nullptr;
    }
}

TEST_F(WidgetTextTest, ScriptsSetAndReadTheText)
{
    auto widget = makeText(Rect(0, 0, 100, 20));
    setGlobal("label", widget);
    EXPECT_EQ(runString("label:setText('abcdef') label:setTextOverflowLength(5) return label:getDrawText()"), "ab...");
    EXPECT_EQ(runString("return label:getText() .. ' ' .. label:getFont()"), "abcdef synthetic");
    EXPECT_EQ(widget->textChanges, 1);
}

TEST_F(WidgetTextTest, TrueTypeFontsAreNamedByTheirFileAndLoadedOncePerKey)
{
    installDejaVu();
    auto widget = makeText(Rect(0, 0, 200, 40));
    widget->setText("Hello");

    widget->setTTFFont("fonts/DejaVuSans.ttf", 12, 0, Color::black);
    EXPECT_EQ(widget->getTTFFontName(), "DejaVuSans");
    EXPECT_EQ(widget->getTTFFontFile(), "fonts/DejaVuSans.ttf");
    EXPECT_EQ(widget->getFont(), "DejaVuSans_12");
    const BitmapFontPtr loaded = widget->getFontObject();
    const size_t fontCount = g_fonts.getFonts().size();

    // The key exists, so a backslash path needs no file and loads nothing.
    widget->setTTFFont("fonts\\DejaVuSans.ttf", 12, 0, Color::black);
    EXPECT_EQ(widget->getTTFFontName(), "DejaVuSans");
    EXPECT_EQ(widget->getFontObject(), loaded);
    EXPECT_EQ(g_fonts.getFonts().size(), fontCount);
    EXPECT_EQ(widget->fontChanges, (std::vector<std::string>{ "fonts/DejaVuSans.ttf", "fonts\\DejaVuSans.ttf" }));

    widget->setTTFFont("DejaVuSans", 13, 0, Color::black);
    EXPECT_EQ(widget->getTTFFontName(), "DejaVuSans");
    EXPECT_EQ(widget->getFont(), "DejaVuSans_13");

    // The layout measures with the new font.
    EXPECT_EQ(widget->getTextSize().height, widget->getFontObject()->getGlyphHeight());
    EXPECT_GT(widget->getTextSize().width, 0);

    // A new stroke renders the same file again with it.
    widget->setStroke(1, Color::black);
    EXPECT_EQ(widget->getFont(), "DejaVuSans_13_s1_000000ff");
    EXPECT_EQ(widget->getTTFFontSize(), 13);
}

TEST_F(WidgetTextTest, StrokeOfANamedFontFollowsTheNameRule)
{
    installDejaVu();
    auto widget = makeText();
    // "synthetic" has no size in its name: only the stroke is kept.
    widget->setStroke(2, Color::red);
    EXPECT_EQ(widget->getFont(), "synthetic");
    EXPECT_EQ(widget->getStrokeWidth(), 2);

    g_fonts.addFont(std::make_shared<BitmapFont>("DejaVuSans_11_s3_ff0000ff"));
    widget->setFont("DejaVuSans_11_s3_ff0000ff");
    widget->setStroke(1, Color::black);
    EXPECT_EQ(widget->getFont(), "DejaVuSans_11_s1_000000ff");
    EXPECT_EQ(widget->getTTFFontFile(), "DejaVuSans");
}

TEST_F(WidgetTextTest, AMissingTrueTypeFileChangesNothing)
{
    TTFLoader::init();
    auto widget = makeText();
    widget->setText("abc");
    LogCapture log;
    widget->setTTFFont("fonts/Missing.ttf", 12, 1, Color::red);
    EXPECT_TRUE(contains(log.text(), "Failed to load TTF font: fonts/Missing.ttf")) << log.text();
    EXPECT_EQ(widget->getFont(), "synthetic");
    EXPECT_EQ(widget->getTTFFontFile(), "");
    EXPECT_EQ(widget->getStrokeWidth(), 0);
    EXPECT_TRUE(widget->fontChanges.empty());

    // An unknown name gives the default font, whatever it is.
    widget->setFont("nothing");
    EXPECT_EQ(widget->getFontObject(), g_fonts.getDefaultFont());
    EXPECT_EQ(widget->fontChanges, std::vector<std::string>{ "nothing" });
}

TEST_F(WidgetTextTest, TextStyleKeys)
{
    installDejaVu();
    for (const char* style : { "Label\n  ttf-font: fonts/DejaVuSans.ttf\n  font: synthetic\n",
                               "Label\n  font: synthetic\n  ttf-font: fonts/DejaVuSans.ttf\n  ttf-font-size: 14\n" }) {
        auto widget = makeText();
        widget->parseTextStyle(styleNode(style));
        EXPECT_EQ(widget->getTTFFontName(), "DejaVuSans") << style;
        EXPECT_NE(widget->getFont(), "synthetic") << style;
    }

    auto widget = makeText();
    widget->parseTextStyle(styleNode("Label\n  font-size: 12\n  text: hi\n  text-align: right\n  text-overflow-length: 4\n"
                                     "  word-break: break-all\n  overflow-wrap: anywhere\n  hyphens: auto\n  text-lang: de\n"));
    EXPECT_FLOAT_EQ(widget->getFontScale(), 1.2f);
    EXPECT_EQ(widget->getText(), "hi");
    EXPECT_EQ(widget->getTextAlign(), static_cast<uint32_t>(Fw::translateAlignment("right")));
    EXPECT_EQ(widget->getTextOverflowLength(), 4);
    EXPECT_EQ(widget->getTextWrapOptions().wordBreak, TextWrapOptions::WordBreakBreakAll);
    EXPECT_EQ(widget->getTextWrapOptions().overflowWrap, TextWrapOptions::OverflowWrapAnywhere);
    EXPECT_EQ(widget->getTextWrapOptions().hyphens, TextWrapOptions::HyphensAuto);
    EXPECT_EQ(widget->getTextLang(), "de");
    for (const char* size : { "0", "-5" }) {
        widget->parseTextStyle(styleNode(std::string("Label\n  font-size: ") + size + "\n"));
        EXPECT_FLOAT_EQ(widget->getFontScale(), 1.2f) << size;
    }

    // Upper case applies to the text already set; turning it off keeps it.
    widget->parseTextStyle(styleNode("Label\n  text-only-upper-case: true\n"));
    EXPECT_EQ(widget->getText(), "HI");
    widget->parseTextStyle(styleNode("Label\n  text-only-upper-case: false\n"));
    EXPECT_EQ(widget->getText(), "HI");

    // Stroke colours never throw, not even with bad hexadecimal digits.
    EXPECT_NO_THROW(widget->parseTextStyle(styleNode("Label\n  stroke: 2 #zzzzzz\n  ttf-stroke-color: #12345g\n")));

    // A bad value in the first pass stops before any key of the node.
    EXPECT_THROW(widget->parseTextStyle(styleNode("Label\n  text: changed\n  ttf-font-size: big\n")), KVMLException);
    EXPECT_EQ(widget->getText(), "HI");
    // In the second pass the keys before it have taken effect.
    EXPECT_THROW(widget->parseTextStyle(styleNode("Label\n  text: changed\n  text-wrap: maybe\n  text-offset: 1 1\n")),
                 KVMLException);
    EXPECT_EQ(widget->getText(), "changed");
    EXPECT_EQ(widget->getTextOffset(), Point());
}

TEST_F(WidgetTextTest, DejaVuLayoutWrapsWithinTheWidth)
{
    installDejaVu();
    auto widget = makeText(Rect(0, 0, 120, 10));
    widget->setTTFFont("fonts/DejaVuSans.ttf", 14, 0, Color::black);
    widget->setTextWrap(true);
    widget->setTextVerticalAutoResize(true);
    widget->setText("The quick brown fox jumps over the lazy dog again and again");

    const BitmapFontPtr dejaVu = widget->getFontObject();
    const std::string& drawn = widget->getDrawText();
    int lines = 1;
    size_t start = 0;
    for (size_t end = drawn.find('\n'); ; end = drawn.find('\n', start)) {
        std::string line = drawn.substr(start, end == std::string::npos ? std::string::npos : end - start);
        while (line.ends_with(' '))
            line.pop_back();
        EXPECT_LE(dejaVu->calculateTextRectSize(line).width, 120) << line;
        if (end == std::string::npos)
            break;
        ++lines;
        start = end + 1;
    }
    EXPECT_GE(lines, 3);
    EXPECT_EQ(widget->getTextSize().height, lines * dejaVu->getGlyphHeight() + (lines - 1) * dejaVu->getGlyphSpacing().height);
    EXPECT_EQ(widget->getRect().height(), widget->getTextSize().height);
}

TEST_F(WidgetTextDrawTest, TheFontScaleDividesTheRectangleAndScalesThePool)
{
    auto widget = makeText(Rect(100, 60, 200, 40));
    widget->setText("ab");
    widget->setFontScale(2.0f);
    widget->drawText(widget->getRect());

    const auto drawn = objects();
    ASSERT_EQ(drawn.size(), 1u);
    const auto& vertices = drawn[0].coords->getVertexArray().data();
    EXPECT_EQ(vertices[0], 50.0f);
    EXPECT_EQ(vertices[1], 30.0f);
    EXPECT_EQ(drawn[0].state.transformMatrix, Matrix3(2, 0, 0, 0, 2, 0, 0, 0, 1));
    EXPECT_EQ(pool->currentState().transformMatrix, Matrix3::identity);
}

TEST_F(WidgetTextDrawTest, IntegerFontsDrawAtWholeScales)
{
    const std::pair<float, float> cases[] = { { 1.4f, 1.0f }, { 1.5f, 2.0f }, { 0.5f, 1.0f } };
    for (const auto& [fontScale, drawScale] : cases) {
        auto widget = makeText(Rect(0, 0, 50, 20));
        widget->setFontScale(fontScale);
        EXPECT_EQ(widget->getFontDrawScale(), drawScale) << fontScale;
    }
    font->setIntegerScale(false);
    auto widget = makeText(Rect(0, 0, 50, 20));
    widget->setFontScale(0.5f);
    EXPECT_EQ(widget->getFontDrawScale(), 0.5f);
}

TEST_F(WidgetTextDrawTest, GlyphQuadsAreRebuiltOnlyWhenTheRectangleMoves)
{
    auto widget = makeText(Rect(10, 10, 100, 20));
    widget->setText("abc");
    widget->drawText(widget->getRect());
    const float firstX = widget->textCoords()->getVertexArray().data()[0];

    // Emptied behind the widget's back: an unchanged draw does not refill it.
    widget->textCoords()->clear();
    widget->drawText(widget->getRect());
    EXPECT_EQ(widget->textCoords()->getVertexCount(), 0);

    widget->drawText(widget->getRect().translated(Point(1, 0)));
    ASSERT_GT(widget->textCoords()->getVertexCount(), 0);
    EXPECT_EQ(widget->textCoords()->getVertexArray().data()[0], firstX + 1);
    widget->textCoords()->clear();
    widget->drawText(widget->getRect().translated(Point(1, 0)));
    EXPECT_EQ(widget->textCoords()->getVertexCount(), 0);

    // Nothing to draw leaves the caches alone.
    widget->setColor(Color(1.0f, 1.0f, 1.0f, 0.0f));
    widget->drawText(widget->getRect());
    EXPECT_EQ(widget->textCoords()->getVertexCount(), 0);
}

TEST_F(WidgetTextDrawTest, ARotatedWidgetStaysRotatedAfterItsScaledText)
{
    for (const float scale : { 2.0f, 3.0f }) {
        pool->resetState();
        auto widget = makeText(Rect(40, 40, 60, 20));
        widget->setText("x");
        widget->setFontScale(scale);
        widget->setTextDrawOrder(DrawOrderThird);

        pool->pushTransformMatrix();
        pool->rotate(70.0f, 50.0f, 0.5f);
        const Matrix3 rotated = pool->currentState().transformMatrix;
        widget->drawText(widget->getRect());
        EXPECT_EQ(pool->currentState().transformMatrix, rotated) << scale;

        const auto drawn = objects(DrawOrderThird);
        ASSERT_FALSE(drawn.empty());
        EXPECT_EQ(drawn.back().state.transformMatrix, rotated * Matrix3(scale, 0, 0, 0, scale, 0, 0, 0, 1)) << scale;
        EXPECT_TRUE(objects(DrawOrderFirst).empty());
        pool->popTransformMatrix();
    }
}
