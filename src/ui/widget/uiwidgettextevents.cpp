#include "graphics/text/bitmapfont.h"
#include "graphics/painter/coordsbuffer.h"
#include "ui/base/textmarkup.h"
#include "ui/widget/uiwidget.h"

#include <algorithm>

namespace {

constexpr uint8_t TextListeners = UIWidget::EVENT_TEXT_CLICK | UIWidget::EVENT_TEXT_HOVER;

std::vector<uint16_t>& glyphCodeScratch()
{
    thread_local std::vector<uint16_t> codes;
    return codes;
}

std::vector<size_t>& markOffsetScratch()
{
    thread_local std::vector<size_t> offsets;
    return offsets;
}

std::vector<std::pair<size_t, size_t>>& pairScratch()
{
    thread_local std::vector<std::pair<size_t, size_t>> pairs;
    return pairs;
}

std::vector<std::pair<size_t, size_t>>& cutScratch()
{
    thread_local std::vector<std::pair<size_t, size_t>> cuts;
    return cuts;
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

void UIWidget::setEventListener(WidgetEvents events)
{
    if (hasEventListener(events))
        return;
    m_eventListeners |= static_cast<uint8_t>(events);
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

    // Each opening mark pairs with the first free closing mark after it,
    // the earliest opening mark first, also across line breaks; both go,
    // and so does a byte 1 that then begins the span's text. Pairing in
    // one pass keeps nested marks linear.
    std::vector<size_t>& opens = markOffsetScratch();
    std::vector<std::pair<size_t, size_t>>& pairs = pairScratch();
    opens.clear();
    pairs.clear();
    for (size_t at = piece.find('['); at != std::string_view::npos; at = piece.find('[', at + 1)) {
        const std::string_view tail = piece.substr(at);
        if (tail.starts_with(EventOpen)) {
            opens.push_back(at);
            at += EventOpen.size() - 1;
        } else if (tail.starts_with(EventClose)) {
            if (pairs.size() < opens.size())
                pairs.emplace_back(opens[pairs.size()], at);
            at += EventClose.size() - 1;
        }
    }
    std::vector<std::pair<size_t, size_t>>& cuts = cutScratch();
    cuts.clear();
    for (const auto& [open, close] : pairs) {
        cuts.emplace_back(open, EventOpen.size());
        cuts.emplace_back(close, EventClose.size());
    }
    std::sort(cuts.begin(), cuts.end());
    // The byte that begins a span's text once the closing marks of earlier
    // spans, nested right behind its opening mark, are gone.
    const size_t cutMarks = cuts.size();
    for (const auto& [open, close] : pairs) {
        size_t at = open + EventOpen.size();
        auto cut = std::lower_bound(cuts.begin(), cuts.begin() + static_cast<std::ptrdiff_t>(cutMarks), std::pair<size_t, size_t>(at, 0));
        while (at < close && cut != cuts.begin() + static_cast<std::ptrdiff_t>(cutMarks) && cut->first == at &&
               cut->second == EventClose.size()) {
            at += cut->second;
            ++cut;
        }
        if (at < close && piece[at] == '\x01')
            cuts.emplace_back(at, 1);
    }
    std::sort(cuts.begin(), cuts.end());

    std::string result;
    result.reserve(piece.size());
    size_t from = 0;
    for (const auto& [at, length] : cuts) {
        result.append(piece.substr(from, at - from));
        from = at + length;
    }
    result.append(piece.substr(from));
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
        // Where the glyph is drawn: TrueType glyphs sit at their bearing.
        const Point& offset = m_font->getGlyphOffset(codes[k]);
        const int x1 = left + position.x + offset.x + dx;
        const int y1 = top + position.y + offset.y + dy;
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
                continue;
            }
            // The first glyph of a line places the area (its bottom is where
            // the underline sits); the area then reaches the right edge of
            // the last glyph drawn, so the spaces and gaps between the words
            // are clickable and underlined too.
            const Rect& glyph = glyphRects[k];
            if (!glyph.isValid())
                continue;
            if (!area.isValid())
                area = glyph;
            else
                area.x2 = std::max(area.x2, glyph.x2);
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
