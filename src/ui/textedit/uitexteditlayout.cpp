#include "ui/textedit/uitextedit.h"

#include "graphics/text/bitmapfont.h"
#include "graphics/text/textglyphs.h"

#include <algorithm>

// How the text becomes laid lines of glyphs, and how an edit re-lays only
// the lines it touched.

namespace {

int glyphCode(const std::vector<uint16_t>& codes, int i)
{
    return i >= 0 && i < static_cast<int>(codes.size()) ? codes[i] : 0;
}

}

void UITextEdit::cutLines(std::vector<Line>& lines) const
{
    lines.clear();
    int start = 0;
    const int length = static_cast<int>(getDisplayedText().size());
    while (true) {
        const size_t feed = getDisplayedText().find('\n', start);
        Line line;
        line.start = start;
        line.end = feed == std::string::npos ? length : static_cast<int>(feed);
        lines.push_back(line);
        if (feed == std::string::npos)
            break;
        start = line.end + 1;
    }
}

int UITextEdit::lineStep() const { return m_font ? m_font->getGlyphHeight() + m_font->getGlyphSpacing().height : 0; }

int UITextEdit::laidLength() const { return m_font && !m_laid.empty() ? lineEnd(m_laid.size() - 1) : 0; }

size_t UITextEdit::lineAt(int index) const
{
    // The last line that starts at or before the index.
    size_t low = 0;
    size_t high = m_laid.size();
    while (high - low > 1) {
        const size_t mid = low + (high - low) / 2;
        if (lineStart(mid) <= index)
            low = mid;
        else
            high = mid;
    }
    return low;
}

void UITextEdit::settleLinesBefore(size_t k)
{
    k = std::min(k, m_laid.size());
    for (; m_shiftFrom < k; ++m_shiftFrom) {
        m_laid[m_shiftFrom].start += m_shiftBy;
        m_laid[m_shiftFrom].end += m_shiftBy;
    }
    for (; m_shiftFrom > k; --m_shiftFrom) {
        m_laid[m_shiftFrom - 1].start -= m_shiftBy;
        m_laid[m_shiftFrom - 1].end -= m_shiftBy;
    }
}

const std::vector<uint16_t>& UITextEdit::getGlyphCodes() const
{
    if (!m_glyphCodesJoined) {
        m_glyphCodes.clear();
        for (const LaidLine& line : m_laid)
            m_glyphCodes.insert(m_glyphCodes.end(), line.codes.begin(), line.codes.end());
        m_glyphCodesJoined = true;
    }
    return m_glyphCodes;
}

Size UITextEdit::layGlyphs()
{
    m_layoutText = getDisplayedText();
    if (hasEventListener(EVENT_TEXT_CLICK | EVENT_TEXT_HOVER) && m_textEvents.empty())
        parseTextEvents();
    decodeTextGlyphs(m_layoutText, m_glyphCodes);

    Size box{ -1, -1 };
    if (m_font)
        m_font->calculateGlyphsPositions(m_layoutText, static_cast<Fw::AlignmentFlag>(m_textAlign), m_glyphPositions, &box);
    else
        m_glyphPositions.clear();
    m_textSize = box;
    placeLineFeeds();

    const bool autoWidth = hasProperty(FlagTextHorizontalAutoResize);
    const bool autoHeight = hasProperty(FlagTextVerticalAutoResize);
    if (autoWidth || autoHeight) {
        box = Size(m_padding.left + m_padding.right + m_textOffset.x + box.width,
                   m_padding.top + m_padding.bottom + m_textOffset.y + box.height);
        setRect(Rect(m_rect.x1, m_rect.y1, autoWidth && !hasProperty(FlagTextWrap) ? box.width : m_rect.width(),
                     autoHeight ? box.height : m_rect.height()));
    }

    const int drawLength = static_cast<int>(m_layoutText.size());
    buildLaidLines(std::min(static_cast<int>(m_glyphPositions.size()), drawLength));
    // Every position now lives in its line.
    m_glyphPositions.clear();
    m_layoutStale = false;
    return box;
}

void UITextEdit::buildLaidLines(int glyphCount)
{
    const int length = static_cast<int>(m_layoutText.size());
    const int step = lineStep();
    size_t k = 0;
    int start = 0;
    while (true) {
        const size_t feed = m_layoutText.find('\n', static_cast<size_t>(start));
        const int end = feed == std::string::npos ? length : static_cast<int>(feed);
        const int span = std::min(feed == std::string::npos ? end - start : end - start + 1,
                                  static_cast<int>(m_glyphCodes.size()) - start);
        if (k == m_laid.size())
            m_laid.emplace_back();
        LaidLine& line = m_laid[k];
        line.start = start;
        line.end = end;
        line.top = INT_MIN;
        line.bottom = INT_MIN;
        line.left = INT_MAX;
        line.right = INT_MIN;
        line.hasGlyph = false;
        line.codes.assign(m_glyphCodes.begin() + start, m_glyphCodes.begin() + start + span);
        line.xs.clear();
        if (m_font) {
            for (int i = start; i < start + span; ++i)
                line.xs.push_back(i < glyphCount ? m_glyphPositions[i].x : 0);
        }
        const int row = static_cast<int>(k) * step;
        for (int i = start; i < std::min(end, glyphCount); ++i) {
            const int code = m_glyphCodes[i];
            if (code < 32)
                continue;
            const Point& p = m_glyphPositions[i];
            const Size size = cellOf(code).size;
            line.top = std::min(line.top == INT_MIN ? INT_MAX : line.top, p.y - row);
            line.bottom = std::max(line.bottom, p.y - row + size.height - 1);
            line.left = std::min(line.left, p.x);
            line.right = std::max(line.right, p.x + size.width - 1);
            line.hasGlyph = true;
        }
        ++k;
        if (feed == std::string::npos)
            break;
        start = end + 1;
    }
    m_laid.resize(k);
    m_shiftFrom = m_laid.size();
    m_shiftBy = 0;
    m_glyphCodesJoined = true;
    finishLaidLines(0, m_laid.size());
    m_widthCounts.clear();
    for (LaidLine& line : m_laid) {
        line.width = m_font ? lineWidth(line, line.start) : 0;
        countWidth(line.width, 1);
    }
}

void UITextEdit::countWidth(int width, int by)
{
    auto it = std::lower_bound(m_widthCounts.begin(), m_widthCounts.end(), width,
                               [](const std::pair<int, int>& entry, int w) { return entry.first < w; });
    if (it == m_widthCounts.end() || it->first != width)
        it = m_widthCounts.insert(it, { width, 0 });
    it->second += by;
    if (it->second <= 0)
        m_widthCounts.erase(it);
}

void UITextEdit::finishLaidLines(size_t from, size_t through)
{
    const int glyphHeight = m_font ? m_font->getGlyphHeight() : 0;
    const int spacing = m_font ? m_font->getGlyphSpacing().height : 0;
    const int step = lineStep();
    for (size_t k = from; k < m_laid.size(); ++k) {
        LaidLine& line = m_laid[k];
        if (k >= through && line.hasGlyph)
            break;
        // An empty line follows the bottom of the one before.
        if (!line.hasGlyph) {
            line.top = k == 0 ? 0 : m_laid[k - 1].bottom + spacing - step;
            line.bottom = line.top + glyphHeight;
        }
        if (line.left == INT_MAX)
            line.left = 0;
        if (line.right == INT_MIN)
            line.right = line.left;
    }
}

int UITextEdit::lineWidth(const LaidLine& line, int start) const
{
    // As the font measures a line: advances and spacings up to its last
    // glyph, without the spacing before a break.
    const int span = std::min(line.end - line.start, static_cast<int>(line.xs.size()));
    const Size& spacing = m_font->getGlyphSpacing();
    for (int i = span - 1; i >= 0; --i) {
        const int code = line.codes[i];
        if (code < 32)
            continue;
        int width = line.xs[i] + m_font->getGlyphAdvance(code) + spacing.width;
        int next = i + 1;
        while (next < span && line.codes[next] == 0 && static_cast<unsigned char>(m_layoutText[start + next]) >= 0x80)
            ++next;
        if (next >= span)
            width -= spacing.width;
        return width;
    }
    return 0;
}

void UITextEdit::measureLine(LaidLine& line, const Size& largestCell) const
{
    // Positions grow along a line: the left edge is the first glyph's, and
    // the scans stop once no later (or earlier) glyph can reach further
    // than the one found.
    line.top = INT_MIN;
    line.bottom = INT_MIN;
    line.left = INT_MAX;
    line.right = INT_MIN;
    line.hasGlyph = false;
    const int end = std::min(line.end - line.start, static_cast<int>(line.xs.size()));
    int first = 0;
    while (first < end && line.codes[first] < 32)
        ++first;
    if (first >= end)
        return;
    line.hasGlyph = true;
    line.top = 0;
    line.left = line.xs[first];
    int tallest = 0;
    for (int i = first; i < end && tallest < largestCell.height; ++i) {
        if (line.codes[i] >= 32)
            tallest = std::max(tallest, cellOf(line.codes[i]).size.height);
    }
    line.bottom = tallest - 1;
    for (int i = end - 1; i >= first && (line.right == INT_MIN || line.xs[i] + largestCell.width - 1 > line.right); --i) {
        if (line.codes[i] >= 32)
            line.right = std::max(line.right, line.xs[i] + cellOf(line.codes[i]).size.width - 1);
    }
}

bool UITextEdit::relayEdit(const Edit& edit)
{
    // Only a plain left-aligned text re-lays the lines an edit touched: any
    // wrap, mask, colour, span, auto-resize or change of the box goes the
    // whole way.
    const int oldLength = static_cast<int>(m_layoutText.size());
    const int length = textLength();
    const bool shifted = (m_textAlign & Fw::AlignRight) || (m_textAlign & Fw::AlignHorizontalCenter);
    if (edit.at < 0 || !m_layoutBuilt || m_layoutStale || !m_font || !m_rect.isValid() || hasFlag(TextHidden) ||
        hasProperty(FlagTextWrap) || hasProperty(FlagTextHorizontalAutoResize) || hasProperty(FlagTextVerticalAutoResize) ||
        hasProperty(FlagTextOnlyUpperCase) || hasEventListener(EVENT_TEXT_CLICK | EVENT_TEXT_HOVER) ||
        !m_textColors.empty() || !m_builtColors.empty() || shifted || !(m_builtKey == layoutKey()) ||
        m_font->getGlyphSpacing().width < 0 || edit.at + edit.removed > oldLength ||
        length != oldLength - edit.removed + edit.inserted || m_laid.empty() || laidLength() != oldLength ||
        !startsCharacter(m_layoutText, edit.at) || !startsCharacter(m_layoutText, edit.at + edit.removed) ||
        !startsCharacter(m_text, edit.at) || !startsCharacter(m_text, edit.at + edit.inserted))
        return false;

    const int at = edit.at;
    const int delta = edit.inserted - edit.removed;
    const std::string_view added(m_text.data() + at, static_cast<size_t>(edit.inserted));
    const size_t firstLine = lineAt(at);
    const size_t lastLine = lineAt(at + edit.removed);
    const int feeds = static_cast<int>(std::count(added.begin(), added.end(), '\n'));
    const int lineDelta = feeds - static_cast<int>(lastLine - firstLine);
    // The touched lines take their true offsets; the later ones only
    // change the shift they share.
    settleLinesBefore(lastLine + 1);

    if (!m_displayedIsText)
        m_displayedText.replace(static_cast<size_t>(at), static_cast<size_t>(edit.removed), added);
    m_layoutText.replace(static_cast<size_t>(at), static_cast<size_t>(edit.removed), added);
    // Neither wrapped nor masked: both maps are the identity.
    m_textToDisplay.clear();
    m_displayToText.clear();

    // What follows the removed bytes on the last touched line ends the
    // last new one.
    for (size_t k = firstLine; k <= lastLine; ++k)
        countWidth(m_laid[k].width, -1);
    const LaidLine& last = m_laid[lastLine];
    const int lastEnd = last.end;
    m_tailCodes.assign(last.codes.begin() + (at + edit.removed - last.start), last.codes.end());
    const auto after = m_laid.begin() + static_cast<ptrdiff_t>(firstLine) + 1;
    if (lineDelta > 0)
        m_laid.insert(after, static_cast<size_t>(lineDelta), LaidLine{});
    else if (lineDelta < 0)
        m_laid.erase(after, after - lineDelta);
    const size_t regionEnd = firstLine + static_cast<size_t>(feeds) + 1;
    m_shiftFrom = regionEnd;
    m_shiftBy = regionEnd < m_laid.size() ? m_shiftBy + delta : 0;

    decodeTextGlyphs(added, m_addedCodes);
    size_t k = firstLine;
    m_laid[k].codes.resize(static_cast<size_t>(at - m_laid[k].start));
    for (int j = 0; j < edit.inserted; ++j) {
        m_laid[k].codes.push_back(m_addedCodes[j]);
        if (added[j] != '\n')
            continue;
        m_laid[k].end = at + j;
        m_laid[++k].start = at + j + 1;
        m_laid[k].codes.clear();
    }
    m_laid[k].codes.insert(m_laid[k].codes.end(), m_tailCodes.begin(), m_tailCodes.end());
    m_laid[k].end = lastEnd + delta;

    // Positions from the edit to the end of its last line; every byte sits
    // where the running pen is, and only glyphs move the pen.
    const Size& spacing = m_font->getGlyphSpacing();
    Size largestCell;
    for (int code = 32; code < BitmapFont::GlyphCount; ++code) {
        const Size size = cellOf(code).size;
        largestCell = Size(std::max(largestCell.width, size.width), std::max(largestCell.height, size.height));
    }
    for (k = firstLine; k < regionEnd; ++k) {
        LaidLine& cut = m_laid[k];
        const size_t from = k == firstLine ? static_cast<size_t>(at - cut.start) : 0;
        int x = 0;
        if (from > 0) {
            const int code = cut.codes[from - 1];
            x = cut.xs[from - 1] + (code >= 32 ? m_font->getGlyphAdvance(code) + spacing.width : 0);
        }
        cut.xs.resize(cut.codes.size());
        for (size_t i = from; i < cut.codes.size(); ++i) {
            cut.xs[i] = x;
            if (cut.codes[i] >= 32)
                x += m_font->getGlyphAdvance(cut.codes[i]) + spacing.width;
        }
        measureLine(cut, largestCell);
        cut.width = lineWidth(cut, cut.start);
        countWidth(cut.width, 1);
    }
    finishLaidLines(firstLine, regionEnd);
    m_glyphCodesJoined = false;

    const int widest = m_widthCounts.empty() ? 0 : std::max(0, m_widthCounts.back().first);
    const Size box(widest, m_textSize.height + lineDelta * lineStep());
    m_textSize = box;
    setFlag(SelectionDirty, true);
    placeInWindow(box, true, false);
    return true;
}

void UITextEdit::collectGlyphsInView(int glyphCount, const Point& shift, const Size& window)
{
    m_filledGlyphs.clear();
    if (!m_font || glyphCount == 0)
        return;
    // Generous bounds of how far a glyph's box reaches from its position.
    const int reach = 4 * std::max(m_font->getGlyphHeight(), 1);
    const int top = m_textVirtualOffset.y - shift.y - reach;
    const int bottom = m_textVirtualOffset.y - shift.y + window.height + reach;
    const int left = m_textVirtualOffset.x - shift.x - reach;
    const int right = m_textVirtualOffset.x - shift.x + window.width + reach;
    size_t k = 0;
    for (size_t high = m_laid.size(); k < high;) {
        const size_t mid = k + (high - k) / 2;
        if (lineBottom(mid) < top)
            k = mid + 1;
        else
            high = mid;
    }
    for (; k < m_laid.size() && lineTop(k) <= bottom; ++k) {
        const std::vector<int>& xs = m_laid[k].xs;
        const int start = lineStart(k);
        const int end = std::min(lineEnd(k), glyphCount) - start;
        if (end <= 0)
            continue;
        // Positions grow along a line: the columns in view are a range.
        const auto first = std::lower_bound(xs.begin(), xs.begin() + end, left);
        const auto last = std::upper_bound(first, xs.begin() + end, right);
        if (first < last)
            m_filledGlyphs.emplace_back(start + static_cast<int>(first - xs.begin()), start + static_cast<int>(last - xs.begin()));
    }
}

UITextEdit::Cell UITextEdit::cellOf(int code) const
{
    const Size& size = m_font->getGlyphSize(code);
    if (size.width > 0 && size.height > 0)
        return { m_font->getGlyphOffset(code), size, false };
    // A glyph without a picture (a TrueType space) still takes its advance:
    // a blank cell of the line's height lets the cursor, hit tests and
    // selections see it.
    return { Point(0, 0), Size(std::max(1, m_font->getGlyphAdvance(code)), m_font->getGlyphHeight()), true };
}

void UITextEdit::placeLineFeeds()
{
    // The font gives a line feed no place: it sits where its line ends, so
    // that its selection piece shows there.
    if (!m_font)
        return;
    const int n = std::min(static_cast<int>(m_glyphPositions.size()), static_cast<int>(m_layoutText.size()));
    const Size& spacing = m_font->getGlyphSpacing();
    Point next;
    for (int i = 0; i < n; ++i) {
        const int code = glyphCode(m_glyphCodes, i);
        if (m_layoutText[i] == '\n') {
            m_glyphPositions[i] = next;
            next = Point(0, next.y + m_font->getGlyphHeight() + spacing.height);
        } else if (code < 32 && static_cast<unsigned char>(m_layoutText[i]) < 0x80) {
            // Control bytes draw nothing; placed, they keep positions growing.
            m_glyphPositions[i] = next;
        } else if (code >= 32) {
            next = m_glyphPositions[i] + Point(m_font->getGlyphAdvance(code) + spacing.width, 0);
        }
    }
}
