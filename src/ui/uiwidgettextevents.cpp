#include "graphics/bitmapfont.h"
#include "graphics/coordsbuffer.h"
#include "ui/textmarkup.h"
#include "ui/uiwidget.h"

#include <algorithm>

namespace {

constexpr uint8_t TextListeners = UIWidget::EVENT_TEXT_CLICK | UIWidget::EVENT_TEXT_HOVER;

std::vector<uint16_t>& glyphCodeScratch()
{
    thread_local std::vector<uint16_t> codes;
    return codes;
}

std::vector<size_t>& byteMapScratch()
{
    thread_local std::vector<size_t> map;
    return map;
}

// A span text that begins with byte 1 asks for no underline.
bool takeNoUnderline(std::string_view& text)
{
    if (text.empty() || text.front() != '\x01')
        return false;
    text.remove_prefix(1);
    return true;
}

}

void UIWidget::setEventListener(uint8_t events)
{
    if (hasEventListener(events))
        return;
    m_eventListeners |= events;
    if ((events == EVENT_TEXT_CLICK || events == EVENT_TEXT_HOVER) && m_textEventAreas.empty() && m_rect.isValid())
        updateGlyphRects();
}

std::string UIWidget::getTextByPos(const Point& position)
{
    for (const auto& area : m_textEventAreas) {
        if (position.x >= area.rect.x1 && position.x <= area.rect.x2 && position.y >= area.rect.y1 && position.y <= area.rect.y2)
            return area.text;
    }
    return {};
}

void UIWidget::parseTextEvents()
{
    const std::string rest = std::move(m_text);
    m_text.clear();
    m_textEvents.clear();
    textmarkup::EventSpanScanner scanner(rest);
    textmarkup::EventSpan span;
    size_t from = 0;
    while (scanner.find(from, span)) {
        m_text.append(rest, from, span.begin - from);
        std::string_view content = span.text;
        const bool noUnderline = takeNoUnderline(content);
        m_textEvents.push_back({ std::string(content), m_text.size(), m_text.size() + content.size(), noUnderline });
        m_text += content;
        from = span.end;
    }
    m_text.append(rest, from);
}

std::string UIWidget::stripTextEventMarkup(std::string_view piece, size_t baseOffset)
{
    using textmarkup::EventClose;
    using textmarkup::EventOpen;
    if (piece.find(EventOpen) == std::string_view::npos)
        return std::string(piece);

    // Spans the pattern finds, at their offsets once the markup is gone.
    textmarkup::EventSpanScanner scanner(piece);
    textmarkup::EventSpan span;
    size_t removed = 0;
    for (size_t from = 0; scanner.find(from, span); from = span.end) {
        std::string_view content = span.text;
        const bool noUnderline = takeNoUnderline(content);
        const size_t start = baseOffset + span.begin - removed;
        m_textEvents.push_back({ std::string(content), start, start + content.size(), noUnderline });
        removed += span.end - span.begin - content.size();
    }

    // Every opening mark with a closing one after it loses both, also
    // across line breaks; the search goes on where the span's text begins.
    std::string result;
    result.reserve(piece.size());
    std::string carried;
    std::string_view rest = piece;
    while (true) {
        const size_t open = rest.find(EventOpen);
        if (open == std::string_view::npos)
            break;
        const size_t close = rest.find(EventClose, open + EventOpen.size());
        if (close == std::string_view::npos)
            break;
        result.append(rest.substr(0, open));
        std::string_view content = rest.substr(open + EventOpen.size(), close - open - EventOpen.size());
        takeNoUnderline(content);
        const std::string_view after = rest.substr(close + EventClose.size());
        // Rare: the text holds a mark of its own, alone or with what follows.
        const std::string_view joint = after.substr(0, EventOpen.size() - 1);
        if (std::string(content).append(joint).find(EventOpen) < content.size()) {
            carried = std::string(content).append(after);
            rest = carried;
            continue;
        }
        result.append(content);
        rest = after;
    }
    result.append(rest);
    return result;
}

void UIWidget::updateGlyphRectsIfValid()
{
    if (m_rect.isValid())
        updateGlyphRects();
}

void UIWidget::updateGlyphRects()
{
    if (!m_font)
        return;
    const auto align = static_cast<Fw::AlignmentFlag>(m_textAlign);
    Size textSize(-1, -1);
    m_font->calculateGlyphsPositions(m_layoutText, align, m_glyphPositions, &textSize);
    m_glyphPositions.resize(m_layoutText.size());
    m_glyphRects.resize(m_layoutText.size(), Rect());
    if (!m_rect.isValid() || hasProperty(FlagTextHorizontalAutoResize) || hasProperty(FlagTextVerticalAutoResize))
        resizeByTextSize(textSize);

    const int left = m_rect.x1 + m_padding.left;
    const int top = m_rect.y1 + m_padding.top;
    const int right = m_rect.x2 - m_padding.right;
    const int bottom = m_rect.y2 - m_padding.bottom;
    const int freeWidth = right - left + 1 - textSize.width;
    const int freeHeight = bottom - top + 1 - textSize.height;
    const int dy = (align & Fw::AlignBottom) ? freeHeight : (align & Fw::AlignVerticalCenter) ? freeHeight / 2 : 0;
    const int dx = (align & Fw::AlignRight) ? freeWidth : (align & Fw::AlignHorizontalCenter) ? freeWidth / 2 : 0;

    std::vector<uint16_t>& codes = glyphCodeScratch();
    decodeTextGlyphs(m_layoutText, codes);
    for (size_t k = 0; k < m_glyphRects.size(); ++k) {
        Rect& rect = m_glyphRects[k];
        rect = Rect::fromCorners(rect.x1, rect.y1, rect.x1 - 1, rect.y1 - 1);
        if (codes[k] <= 31)
            continue;
        const Point& position = m_glyphPositions[k];
        const Size& size = m_font->getGlyphSize(codes[k]);
        const int x1 = left + position.x + dx;
        const int y1 = top + position.y + dy;
        const int x2 = x1 + size.width - 1;
        const int y2 = y1 + size.height - 1;
        if (y1 <= bottom && y2 >= top && x1 <= right && x2 >= left)
            rect = Rect::fromCorners(x1, y1, std::min(x2, right), std::min(y2, bottom));
    }
    buildTextEventAreas(m_glyphRects);
}

void UIWidget::buildTextEventAreas(const std::vector<Rect>& glyphRects)
{
    m_textEventAreas.clear();
    if (m_textUnderlineCoordsBuffer)
        m_textUnderlineCoordsBuffer->clear();
    if (glyphRects.empty() || m_textEvents.empty())
        return;
    if (!m_textUnderlineCoordsBuffer)
        m_textUnderlineCoordsBuffer = std::make_shared<CoordsBuffer>();

    // Wrapping inserts line breaks and hyphens and turns spaces into breaks:
    // the spans move to their bytes in the laid-out text.
    const size_t textLength = m_text.size();
    const size_t layoutLength = m_layoutText.size();
    const bool remap = hasProperty(FlagTextWrap) && m_rect.isValid() && m_layoutText != m_text;
    std::vector<size_t>& map = byteMapScratch();
    if (remap) {
        map.assign(textLength + 1, layoutLength);
        size_t i = 0;
        size_t j = 0;
        while (i < textLength) {
            map[i] = j;
            if (j >= layoutLength) {
                ++i;
            } else if (m_text[i] == m_layoutText[j]) {
                ++i;
                ++j;
            } else if (m_layoutText[j] == '\n' || m_layoutText[j] == '-') {
                ++j;
            } else if (m_text[i] == ' ') {
                ++i;
            } else {
                ++i;
                ++j;
            }
        }
        map[textLength] = layoutLength;
    }

    const size_t count = glyphRects.size();
    for (const TextEvent& event : m_textEvents) {
        size_t start = event.start;
        size_t end = event.end;
        if (remap) {
            const size_t clampedEnd = std::min<size_t>(end, textLength);
            if (start < clampedEnd) {
                start = std::min(map[start], layoutLength);
                end = std::min(map[clampedEnd], layoutLength);
            } else {
                start = end = 0;
            }
        }
        const size_t first = std::min(start, count);
        const size_t last = std::min(end, count);
        Rect area;
        bool lineStart = true;
        const auto close = [&] {
            if (!area.isValid())
                return;
            m_textEventAreas.push_back({ area, event.text });
            if (!event.noUnderline)
                addDottedUnderline(area, *m_textUnderlineCoordsBuffer);
        };
        for (size_t k = first; k < last; ++k) {
            if (k < layoutLength && m_layoutText[k] == '\n') {
                close();
                area = Rect();
                lineStart = true;
            } else if (lineStart) {
                area = glyphRects[k];
                lineStart = false;
            } else {
                area.x2 += glyphRects[k].width();
            }
        }
        close();
    }
}

void UIWidget::addDottedUnderline(const Rect& area, CoordsBuffer& buffer)
{
    VertexArray& vertices = buffer.vertexArray();
    const auto top = static_cast<float>(area.y2 - 1);
    const auto bottom = static_cast<float>(area.y2 + 1);
    for (int x = area.x1; x <= area.x2; x += 4) {
        const auto left = static_cast<float>(x);
        const auto right = static_cast<float>(x + 2);
        vertices.addVertex(left, top);
        vertices.addVertex(right, top);
        vertices.addVertex(left, bottom);
        vertices.addVertex(left, bottom);
        vertices.addVertex(right, top);
        vertices.addVertex(right, bottom);
    }
}
