#include "graphics/text/bitmapfont.h"
#include "app/stdext/geometryclamp.h"
#include "graphics/painter/coordsbuffer.h"
#include "ui/base/csstypes.h"
#include "ui/html/htmlnode.h"
#include "ui/widget/uiwidget.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr float MinFontScale = 1.0f / 64.0f;
constexpr float MaxFontScale = 64.0f;

// Padding, offset and text scaled into a widget extent.
int scaledExtent(int padding, int offset, int text, float scale)
{
    const auto sum = static_cast<float>(static_cast<int64_t>(padding) + offset + text);
    return stdext::clampGeometry(static_cast<double>(sum * scale));
}

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

void toUpperAscii(std::string& text)
{
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
}

// Where a cut at `keep` bytes lands without splitting a character.
size_t characterBoundary(const std::string& text, size_t keep)
{
    for (size_t back = 1; back <= 3 && back <= keep; ++back) {
        const size_t start = keep - back;
        if (static_cast<size_t>(utf8CharLength(text, static_cast<int>(start))) > back)
            return start;
    }
    return keep;
}

bool isInlineSibling(const HtmlNode& node)
{
    if (node.isText())
        return true;
    if (!node.isElement())
        return false;
    const std::string display = node.getStyle("display");
    return display.empty() || display.starts_with("inline");
}

// Runs of white space become one space and the ends are trimmed; with
// keepNewlines a line feed is kept and ends its run.
std::string collapseWhiteSpace(std::string_view text, bool keepNewlines)
{
    std::string out;
    out.reserve(text.size());
    bool inRun = false;
    for (const char c : text) {
        if (keepNewlines && c == '\n') {
            out += '\n';
            inRun = false;
        } else if (isSpace(c)) {
            if (!inRun)
                out += ' ';
            inRun = true;
        } else {
            out += c;
            inRun = false;
        }
    }
    const std::string_view trimSet = keepNewlines ? " \t\r\f\v" : " \t\r\n\f\v";
    const size_t first = out.find_first_not_of(trimSet);
    if (first == std::string::npos)
        return {};
    const size_t last = out.find_last_not_of(trimSet);
    return out.substr(first, last - first + 1);
}

std::vector<Point>& naturalSizeScratch()
{
    static std::vector<Point> positions;
    return positions;
}

}

void UIWidget::setText(std::string_view text, bool dontFireLuaEvent)
{
    std::string newText(text);
    if (hasProperty(FlagTextOnlyUpperCase))
        toUpperAscii(newText);
    if (newText == m_text && m_textColors.empty())
        return;
    m_textColors.clear();
    m_layoutTextColors.clear();
    m_coloredTextCoordsBuffers.clear();
    m_textEvents.clear();

    std::string oldText = std::exchange(m_text, std::move(newText));
    if (m_htmlNode && !isTextEdit()) {
        applyWhiteSpace();
        scheduleHtmlTask(FlagHtmlUpdatePending);
        refreshHtmlSize(true);
    } else {
        updateTextLayout();
    }
    if (!dontFireLuaEvent)
        onTextChange(m_text, oldText);
}

float UIWidget::getFontLayoutScale() const
{
    if (m_font && m_font->isIntegerScale())
        return m_fontScale == 1.0f ? 1.0f : std::max(1.0f, std::round(m_fontScale));
    return std::max(m_fontScale, 1.0f);
}

void UIWidget::updateTextLayout()
{
    if (hasEventListener(EVENT_TEXT_CLICK | EVENT_TEXT_HOVER) && m_textEvents.empty())
        parseTextEvents();

    // An over-long text keeps its head and the overflow characters.
    const std::string* base = &m_text;
    std::string cut;
    if (m_textOverflowLength != 0 && m_textOverflowLength < m_text.size()) {
        const size_t limit = m_textOverflowLength;
        const size_t keep = m_textOverflowCharacter.size() > limit ? m_text.size() : limit - m_textOverflowCharacter.size();
        cut.reserve(keep + m_textOverflowCharacter.size());
        cut.assign(m_text, 0, characterBoundary(m_text, keep));
        cut += m_textOverflowCharacter;
        base = &cut;
    }

    m_layoutTextColors = m_textColors;
    if (m_font && hasProperty(FlagTextWrap) && m_rect.isValid()) {
        m_textWrapWidth = m_rect.width();
        m_layoutText = m_font->wrapText(*base, m_rect.width() - m_textOffset.x, &getTextWrapOptions(), &m_layoutTextColors);
    } else if (base == &cut) {
        m_layoutText = std::move(cut);
    } else {
        m_layoutText = m_text;
    }

    if (m_font) {
        m_font->calculateGlyphsPositions(m_layoutText, static_cast<Fw::AlignmentFlag>(m_textAlign), m_glyphPositions, &m_textSize);
        m_glyphPositions.resize(m_layoutText.size());
    }

    if (!m_rect.isValid() || hasProperty(FlagTextHorizontalAutoResize) || hasProperty(FlagTextVerticalAutoResize)) {
        // A text node that grew changes the heights its fit-content parents took.
        if (resizeByTextSize(m_textSize) && m_parent && m_htmlNode && m_htmlNode->isText() &&
            (m_parent->m_width.unit != SizeLength::FitContent || m_parent->m_display == DisplayTableCell))
            invalidateFitContentHeights();
    }

    invalidateTextCoords();
    repaint();
}

bool UIWidget::resizeByTextSize(const Size& textSize)
{
    // A size the page's CSS gives in pixels, 0 included, is the author's;
    // only one left auto falls back to the text's.
    const auto setByCss = [this](const SizeLength& length, std::string_view property) {
        if (!m_htmlNode || (length.unit != SizeLength::Px && length.unit != SizeLength::Em))
            return false;
        const std::string* value = m_htmlNode->findStyle(property);
        return value && !value->empty() && *value != "auto";
    };
    const float scale = getFontLayoutScale();
    int width = m_rect.width();
    int height = m_rect.height();
    if ((width <= 0 && !setByCss(m_width, "width")) ||
        (hasProperty(FlagTextHorizontalAutoResize) && !hasProperty(FlagTextWrap)))
        width = scaledExtent(m_padding.left + m_padding.right, m_textOffset.x, textSize.width, scale);
    if ((height <= 0 && !setByCss(m_height, "height")) || hasProperty(FlagTextVerticalAutoResize))
        height = scaledExtent(m_padding.top + m_padding.bottom, m_textOffset.y, textSize.height, scale);
    const int oldHeight = m_rect.height();
    setRect(Rect(m_rect.x1, m_rect.y1, width, height));
    return m_rect.height() != oldHeight;
}

void UIWidget::invalidateTextCoords()
{
    m_textCachedScreenCoords = Rect();
}

void UIWidget::resizeToText()
{
    const float scale = getFontLayoutScale();
    const int width = scaledExtent(m_padding.left + m_padding.right, m_textOffset.x, m_textSize.width, scale);
    const int height = scaledExtent(m_padding.top + m_padding.bottom, m_textOffset.y, m_textSize.height, scale);
    setRect(Rect(m_rect.x1, m_rect.y1, width, height));
}

TextWrapOptions& UIWidget::getTextWrapOptions()
{
    if (m_parent && m_htmlNode && m_htmlNode->isText())
        return m_parent->m_textWrapOptions;
    return m_textWrapOptions;
}

void UIWidget::applyWhiteSpace()
{
    std::string whiteSpace = m_htmlNode->getStyle("white-space");
    if (whiteSpace.empty())
        whiteSpace = "normal";

    TextWrapOptions& options = getTextWrapOptions();
    if (m_htmlNode->getStyle("overflow-wrap").empty())
        options.overflowWrap = TextWrapOptions::OverflowWrapNormal;
    if (m_htmlNode->getStyle("word-break").empty())
        options.wordBreak = TextWrapOptions::WordBreakNormal;

    m_propertyFlags &= ~(FlagTextHorizontalAutoResize | FlagTextVerticalAutoResize);

    // Spaces at the ends survive only next to inline neighbours.
    bool keepLeadingSpace = false;
    bool keepTrailingSpace = false;
    if (const HtmlNodePtr parent = m_htmlNode->parent.lock()) {
        const auto& siblings = parent->children;
        const auto it = std::find(siblings.begin(), siblings.end(), m_htmlNode);
        if (it != siblings.end()) {
            keepLeadingSpace = !m_text.empty() && isSpace(m_text.front()) && it != siblings.begin() && isInlineSibling(**(it - 1));
            keepTrailingSpace = !m_text.empty() && isSpace(m_text.back()) && it + 1 != siblings.end() && isInlineSibling(**(it + 1));
        }
    }

    const bool pre = whiteSpace == "pre";
    const bool preWrap = whiteSpace == "pre-wrap";
    const bool preLine = whiteSpace == "pre-line";
    const bool noWrap = pre || whiteSpace == "nowrap";
    if (noWrap)
        m_propertyFlags = (m_propertyFlags & ~FlagTextWrap) | FlagTextHorizontalAutoResize | FlagTextVerticalAutoResize;
    else
        m_propertyFlags |= FlagTextWrap;

    if (pre || preWrap || preLine) {
        if (m_text.starts_with("\r\n"))
            m_text.erase(0, 2);
        else if (m_text.starts_with('\n'))
            m_text.erase(0, 1);
    }
    if (!pre && !preWrap) {
        m_text = collapseWhiteSpace(m_text, preLine);
        if (m_text.empty()) {
            if (keepLeadingSpace || keepTrailingSpace)
                m_text = " ";
        } else {
            if (keepLeadingSpace)
                m_text.insert(m_text.begin(), ' ');
            if (keepTrailingSpace)
                m_text += ' ';
        }
    }
    updateNaturalTextSize();
}

void UIWidget::updateNaturalTextSize()
{
    if (!m_htmlNode || !m_font)
        return;
    m_font->calculateGlyphsPositions(m_text, Fw::AlignTopLeft, naturalSizeScratch(), &m_naturalTextSize);
}

void UIWidget::setTextAlign(Fw::AlignmentFlag align)
{
    if (m_textAlign == static_cast<uint32_t>(align))
        return;
    m_textAlign = align;
    updateTextLayout();
}

void UIWidget::setTextOffset(const Point& offset)
{
    if (m_textOffset == offset)
        return;
    m_textOffset = offset;
    updateTextLayout();
}

void UIWidget::setTextWrap(bool textWrap)
{
    if (hasProperty(FlagTextWrap) == textWrap)
        return;
    setProperty(FlagTextWrap, textWrap, false);
    updateTextLayout();
}

void UIWidget::setTextAutoResize(bool autoResize)
{
    if (hasProperty(FlagTextHorizontalAutoResize) == autoResize && hasProperty(FlagTextVerticalAutoResize) == autoResize)
        return;
    setProperty(FlagTextHorizontalAutoResize, autoResize, false);
    setProperty(FlagTextVerticalAutoResize, autoResize, false);
    updateTextLayout();
}

void UIWidget::setTextHorizontalAutoResize(bool autoResize)
{
    if (hasProperty(FlagTextHorizontalAutoResize) == autoResize)
        return;
    setProperty(FlagTextHorizontalAutoResize, autoResize, false);
    updateTextLayout();
}

void UIWidget::setTextVerticalAutoResize(bool autoResize)
{
    if (hasProperty(FlagTextVerticalAutoResize) == autoResize)
        return;
    setProperty(FlagTextVerticalAutoResize, autoResize, false);
    updateTextLayout();
}

void UIWidget::setTextOverflowLength(uint16_t length)
{
    m_textOverflowLength = length;
    updateTextLayout();
}

void UIWidget::setTextOverflowCharacter(std::string character)
{
    if (m_textOverflowCharacter == character)
        return;
    m_textOverflowCharacter = std::move(character);
    updateTextLayout();
}

void UIWidget::setFontScale(float scale)
{
    scale = std::isnan(scale) ? 1.0f : std::clamp(scale, MinFontScale, MaxFontScale);
    if (m_fontScale == scale)
        return;
    m_fontScale = scale;
    invalidateTextCoords();
    updateTextLayout();
}
