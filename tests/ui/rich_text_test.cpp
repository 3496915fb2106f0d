#include "widgettextfixture.h"

#include "graphics/painter/coordsbuffer.h"
#include "ui/base/textmarkup.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <regex>
#include <set>

namespace {

std::string hex(const Color& color)
{
    char text[9];
    std::snprintf(text, sizeof text, "%08x", color.rgba());
    return text;
}

std::string segments(const UIWidgetPtr& widget)
{
    std::string out;
    for (const auto& [start, color] : widget->getTextColors())
        out += (out.empty() ? "" : " ") + std::to_string(start) + ":" + hex(color);
    return out;
}

std::string events(const UIWidgetPtr& widget)
{
    std::string out;
    for (const auto& event : widget->getTextEvents())
        out += (out.empty() ? "" : " ") + event.text + "@" + std::to_string(event.start) + "-" + std::to_string(event.end) +
               (event.noUnderline ? "!" : "");
    return out;
}

using RichTextTest = WidgetTextDrawTest;

std::string randomMarkup(std::mt19937& random)
{
    static const char* const Pieces[] = { "{", "}", ",", " ", "  ", "\n", "\r", "\x01", "a", "b", "red", "#ff0000",
                                          "[text-event]", "[/text-event]", "[text-", "event]" };
    std::uniform_int_distribution<size_t> count(0, 14);
    std::uniform_int_distribution<size_t> piece(0, std::size(Pieces) - 1);
    std::string text;
    for (size_t n = count(random); n > 0; --n)
        text += Pieces[piece(random)];
    return text;
}

}

TEST_F(RichTextTest, ColouredPartsBecomeSegmentsOfThePlainText)
{
    struct Case
    {
        std::string markup;
        std::string text;
        std::string segments;
    };
    const std::string white = hex(Color::white);
    const std::string red = hex(Color::red);
    const Case cases[] = {
        { "plain words", "plain words", "0:" + white },
        { "say {hello, red} now", "say hello now", "0:" + white + " 4:" + red + " 9:" + white },
        { "{a, b, c,   red}", "a, b, c", "0:" + red },
        { "{x,red}!", "x!", "0:" + red + " 1:" + white },
        { "{no comma} here", "{no comma} here", "0:" + white },
        // Bad hexadecimal digits read like any unreadable colour.
        { "{x, #zzzzzz}", "x", "0:" + hex(Color()) },
        { "", "", "" },
    };
    for (const auto& c : cases) {
        auto widget = makeText(Rect(0, 0, 300, 20));
        widget->setColoredText(c.markup);
        EXPECT_EQ(widget->getText(), c.text) << c.markup;
        EXPECT_EQ(segments(widget), c.segments) << c.markup;
    }
}

TEST_F(RichTextTest, TheSameColouredTextTwiceLaysOutTwiceAndSetColorRecoloursThePlainParts)
{
    auto widget = makeText(Rect(0, 0, 300, 20));
    widget->setColoredText("a {b, red} c");
    widget->setColoredText("a {b, red} c");
    EXPECT_EQ(widget->textChanges, 2);

    widget->drawText(widget->getRect());
    EXPECT_EQ(objects().size(), 2u); // white and red

    widget->setColor(Color::blue);
    EXPECT_EQ(segments(widget), "0:" + hex(Color::blue) + " 2:" + hex(Color::red) + " 3:" + hex(Color::blue));
    pool->resetState();
    widget->drawText(widget->getRect());
    const auto drawn = objects();
    ASSERT_GE(drawn.size(), 2u);
    const std::set<uint32_t> colors = { drawn.back().state.color.rgba(), drawn[drawn.size() - 2].state.color.rgba() };
    EXPECT_EQ(colors, (std::set<uint32_t>{ Color::red.rgba(), Color::blue.rgba() }));

    // Plain text over it drops the colours.
    widget->setText("a b c");
    EXPECT_TRUE(widget->getTextColors().empty());
}

TEST_F(RichTextTest, AClickableNameIsUnderlinedAndRaisesTextClick)
{
    auto widget = makeText(Rect(0, 0, 200, 16));
    setGlobal("label", widget);
    run("clicked = '' function label:onTextClick(text) clicked = text end");
    widget->setEventListener(UIWidget::EVENT_TEXT_CLICK);
    widget->setText("hi [text-event]Bob[/text-event]!");
    EXPECT_EQ(widget->getText(), "hi Bob!");
    EXPECT_EQ(events(widget), "Bob@3-6");

    widget->drawText(widget->getRect());
    ASSERT_EQ(widget->getTextEventAreas().size(), 1u);
    const Rect area = widget->getTextEventAreas()[0].rect;
    EXPECT_EQ(area, Rect(24, 0, 24, 16));
    EXPECT_GT(objects().back().coords->getVertexCount(), 0); // the underline, last
    EXPECT_EQ(objects().back().state.textureId, 0u);

    widget->onClick(Point(area.x2, area.y2));
    EXPECT_EQ(runString("return clicked"), "Bob");
    EXPECT_EQ(widget->getTextByPos(Point(area.x2 + 1, area.y1)), "");
    EXPECT_EQ(widget->getTextByPos(area.topLeft()), "Bob");

    // Byte 1 takes the underline away, not the click.
    widget->setText("[text-event]\x01" "Bob[/text-event]");
    widget->drawText(widget->getRect());
    EXPECT_EQ(events(widget), "Bob@0-3!");
    EXPECT_EQ(widget->getTextByPos(Point(1, 1)), "Bob");
    EXPECT_EQ(widget->getTextUnderlineCoords()->getVertexCount(), 0);
}

TEST_F(RichTextTest, AnAreaCoversItsGlyphsWhereTheyAreDrawn)
{
    // Glyphs drawn below and right of their pen position, as TrueType's are.
    for (const char c : std::string_view("Bob"))
        font->setGlyphOffset(static_cast<uint8_t>(c), Point(1, 6));
    auto widget = makeText(Rect(0, 0, 200, 30));
    widget->setEventListener(UIWidget::EVENT_TEXT_CLICK);
    widget->setText("hi [text-event]Bob[/text-event]!");
    widget->drawText(widget->getRect());
    ASSERT_EQ(widget->getTextEventAreas().size(), 1u);
    const Rect area = widget->getTextEventAreas()[0].rect;

    const auto align = static_cast<Fw::AlignmentFlag>(widget->getTextAlign());
    const auto drawn = font->getDrawTextCoords(widget->getText(), widget->getTextSize(), align,
                                               widget->getRect(), widget->getGlyphPositions());
    ASSERT_GE(drawn.size(), 4u);
    const Rect& firstGlyph = drawn[3].first;
    EXPECT_EQ(area.topLeft(), firstGlyph.topLeft());
    EXPECT_EQ(area.y2, firstGlyph.y2);
    EXPECT_EQ(widget->getTextByPos(Point(area.x1, area.y2)), "Bob");
    EXPECT_EQ(widget->getTextByPos(Point(area.x1, area.y1 - 1)), "");
}

TEST_F(RichTextTest, SpansInColouredPartsGetTheirFinalOffsets)
{
    auto widget = makeText(Rect(0, 0, 400, 16));
    widget->setColoredText("x {[text-event]a[/text-event] and [text-event]bb[/text-event], red} [text-event]c[/text-event]");
    EXPECT_EQ(widget->getText(), "x a and bb c");
    EXPECT_EQ(events(widget), "a@2-3 bb@8-10 c@11-12");

    // Without a listener a plain text keeps its markup; a coloured one never does.
    auto plain = makeText(Rect(0, 0, 400, 16));
    plain->setText("[text-event]a[/text-event]");
    EXPECT_EQ(plain->getText(), "[text-event]a[/text-event]");

    // Across a line break the span is no span: parsing keeps it, the
    // coloured text loses the markup without an event.
    plain->setEventListener(UIWidget::EVENT_TEXT_CLICK);
    plain->setText("[text-event]a\nb[/text-event]");
    EXPECT_EQ(plain->getText(), "[text-event]a\nb[/text-event]");
    EXPECT_EQ(events(plain), "");
    plain->setColoredText("[text-event]a\nb[/text-event]");
    EXPECT_EQ(plain->getText(), "a\nb");
    EXPECT_EQ(events(plain), "");
}

TEST_F(RichTextTest, AWrappedSpanGivesOneAreaPerLine)
{
    auto widget = makeText(Rect(0, 0, 40, 64));
    widget->setTextWrap(true);
    widget->setEventListener(UIWidget::EVENT_TEXT_HOVER);
    widget->setText("ab [text-event]cd ef[/text-event] gh");
    EXPECT_EQ(widget->getDrawText(), "ab cd \nef gh");
    widget->drawText(widget->getRect());
    const auto& areas = widget->getTextEventAreas();
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_EQ(areas[0].text, "cd ef");
    EXPECT_EQ(areas[1].text, "cd ef");
    // The space that ended the line lies outside the widget and adds nothing.
    EXPECT_EQ(areas[0].rect, Rect(24, 0, 16, 16));
    EXPECT_EQ(areas[1].rect, Rect(0, 16, 16, 16));
}

TEST_F(RichTextTest, ListenersSetTogetherBuildNoAreasAtOnce)
{
    for (const bool together : { true, false }) {
        auto widget = makeText(Rect(0, 0, 200, 16));
        widget->setEventListener(UIWidget::EVENT_TEXT_CLICK);
        widget->setText("[text-event]a[/text-event]");
        widget->removeEventListener(UIWidget::EVENT_TEXT_CLICK);
        if (together) {
            widget->setEventListener(UIWidget::EVENT_TEXT_CLICK | UIWidget::EVENT_TEXT_HOVER);
        } else {
            widget->setEventListener(UIWidget::EVENT_TEXT_CLICK);
            widget->setEventListener(UIWidget::EVENT_TEXT_HOVER);
        }
        EXPECT_EQ(widget->getTextEventAreas().size(), together ? 0u : 1u) << together;
    }
}

// The markup removal as a search and replace in place.
std::string stripInPlace(std::string text)
{
    const std::string open = "[text-event]";
    const std::string close = "[/text-event]";
    for (size_t at = text.find(open); at != std::string::npos; at = text.find(open, at)) {
        const size_t end = text.find(close, at + open.size());
        if (end == std::string::npos)
            break;
        std::string content = text.substr(at + open.size(), end - at - open.size());
        if (!content.empty() && content.front() == '\x01')
            content.erase(0, 1);
        text.replace(at, end + close.size() - at, content);
    }
    return text;
}

TEST_F(RichTextTest, MarkupRemovalMatchesASearchAndReplaceAndStaysLinear)
{
    auto widget = makeText(Rect(0, 0, 100, 16));
    std::mt19937 random(7);
    static const char* const Pieces[] = { "[text-event]", "[/text-event]", "\x01", "a", "\n", "{", "}" };
    std::uniform_int_distribution<size_t> count(0, 16);
    std::uniform_int_distribution<size_t> piece(0, std::size(Pieces) - 1);
    for (int round = 0; round < 5000; ++round) {
        std::string text;
        for (size_t n = count(random); n > 0; --n)
            text += Pieces[piece(random)];
        ASSERT_EQ(widget->stripTextEventMarkup(text, 0), stripInPlace(text)) << text;
    }

    // Deep nesting and a megabyte of spans, unclosed parts and bad colours.
    std::string nested;
    for (int i = 0; i < 20000; ++i)
        nested += "[text-event]";
    nested += "x";
    for (int i = 0; i < 20000; ++i)
        nested += "[/text-event]";
    EXPECT_EQ(widget->stripTextEventMarkup(nested, 0), "x");

    std::string large;
    while (large.size() < (1u << 20))
        large += "say [text-event]Bob[/text-event] {unclosed, red {{a, notacolour}} {, red} [text-event]open ";
    widget->setEventListener(UIWidget::EVENT_TEXT_CLICK);
    widget->setColoredText(large);
    EXPECT_EQ(widget->getGlyphRects().size(), 0u);
    widget->updateGlyphRects();
    EXPECT_EQ(widget->getGlyphRects().size(), widget->getDrawText().size());
    EXPECT_GT(widget->getTextEvents().size(), 10000u);
}

TEST(RichTextUnderline, DashesTwoPixelsWideEveryFourPixels)
{
    CoordsBuffer buffer;
    UIWidget::addDottedUnderline(Rect::fromCorners(10, 20, 18, 30), buffer);
    const auto& v = buffer.getVertexArray().data();
    ASSERT_EQ(buffer.getVertexCount(), 18); // dashes at 10, 14 and 18
    const std::vector<float> first(v.begin(), v.begin() + 12);
    EXPECT_EQ(first, (std::vector<float>{ 10, 29, 12, 29, 10, 31, 10, 31, 12, 29, 12, 31 }));
    EXPECT_EQ(v[24], 18.0f);
}

TEST(TextMarkupScanners, FindWhatTheRegularExpressionsFind)
{
    const std::regex colorPattern("\\{([^\\}]+),[ ]*([^\\}]+)\\}");
    const std::regex spanPattern("\\[text-event\\](.*?)\\[/text-event\\]");
    std::mt19937 random(20261217);
    for (int round = 0; round < 10000; ++round) {
        const std::string text = randomMarkup(random);

        std::string expected, actual;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), colorPattern); it != std::sregex_iterator(); ++it)
            expected += std::to_string(it->position()) + ":" + std::to_string(it->length()) + "[" + (*it)[1].str() + "|" + (*it)[2].str() + "]";
        textmarkup::ColorPart part;
        for (size_t from = 0; textmarkup::findColorPart(text, from, part); from = part.end)
            actual += std::to_string(part.begin) + ":" + std::to_string(part.end - part.begin) + "[" + std::string(part.text) + "|" +
                      std::string(part.color) + "]";
        ASSERT_EQ(actual, expected) << "colour parts of '" << text << "'";

        expected.clear();
        actual.clear();
        for (auto it = std::sregex_iterator(text.begin(), text.end(), spanPattern); it != std::sregex_iterator(); ++it)
            expected += std::to_string(it->position()) + ":" + std::to_string(it->length()) + "[" + (*it)[1].str() + "]";
        textmarkup::EventSpanScanner scanner(text);
        textmarkup::EventSpan span;
        for (size_t from = 0; scanner.find(from, span); from = span.end)
            actual += std::to_string(span.begin) + ":" + std::to_string(span.end - span.begin) + "[" + std::string(span.text) + "]";
        ASSERT_EQ(actual, expected) << "spans of '" << text << "'";
    }
}
