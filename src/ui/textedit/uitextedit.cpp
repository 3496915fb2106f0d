#include "ui/textedit/uitextedit.h"

#include "app/core/clock.h"
#include "graphics/atlasregion.h"
#include "graphics/bitmapfont.h"
#include "graphics/coordsbuffer.h"
#include "graphics/fontmanager.h"
#include "graphics/textglyphs.h"
#include "script/luaobjectfield.h"

#include <algorithm>
#include <iterator>
#include <numeric>
#include <tuple>

namespace {

bool isContinuation(unsigned char c) { return c >= 0x80 && c <= 0xbf; }

// The first byte of the UTF-8 character that holds the byte at pos.
int characterStart(std::string_view text, int pos)
{
    if (pos <= 0 || pos >= static_cast<int>(text.size()) || !isContinuation(static_cast<unsigned char>(text[pos])))
        return pos;
    for (int q = pos - 1; q >= 0 && q >= pos - 3; --q) {
        if (isContinuation(static_cast<unsigned char>(text[q])))
            continue;
        int length = 0;
        decodeUtf8Char(text.data() + q, text.data() + text.size(), length);
        return length > pos - q ? q : pos;
    }
    return pos;
}

int glyphCode(const std::vector<uint16_t>& codes, int i)
{
    return i >= 0 && i < static_cast<int>(codes.size()) ? codes[i] : 0;
}

}

UITextEdit::UITextEdit()
{
    m_cursorTicks = g_clock.millis();
    m_textAlign = Fw::AlignTopLeft;
    m_fontScale = 1.0f;
    m_placeholderFont = g_fonts.getDefaultFont();
    m_textToDisplay.assign(1, 0);
    m_displayToText.assign(1, 0);
    repaint();
}

int UITextEdit::snapToCharacter(int pos) const { return characterStart(m_text, pos); }

void UITextEdit::fillIdentityMaps() const
{
    // Edits of a plain text leave both maps empty: each is the identity.
    if (!m_textToDisplay.empty())
        return;
    m_textToDisplay.resize(m_text.size() + 1);
    std::iota(m_textToDisplay.begin(), m_textToDisplay.end(), 0);
    m_displayToText = m_textToDisplay;
}

int UITextEdit::toText(int displayIndex) const
{
    if (!m_displayToText.empty())
        displayIndex = m_displayToText[std::clamp(displayIndex, 0, static_cast<int>(m_displayToText.size()) - 1)];
    return clampToText(displayIndex);
}

int UITextEdit::displayIndexOfCursor(int limit) const
{
    int c = clampToText(m_cursorPos);
    if (!m_textToDisplay.empty())
        c = m_textToDisplay[std::min(c, static_cast<int>(m_textToDisplay.size()) - 1)];
    return std::clamp(c, 0, limit);
}

void UITextEdit::updateTextLayout()
{
    const Edit edit = std::exchange(m_pendingEdit, Edit{});
    m_cursorPos = clampToText(m_cursorPos);
    if (hasFlag(Selectable)) {
        m_selectionStart = 0;
        m_selectionEnd = 0;
    }
    restartBlink();
    if (relayEdit(edit))
        return;
    updateDisplayedText();
    updateTextArea(true, false);
}

void UITextEdit::restartBlink()
{
    m_cursorTicks = g_clock.millis();
    repaint();
}

void UITextEdit::blinkCursor() { restartBlink(); }

void UITextEdit::setTextHidden(bool hidden)
{
    if (hasFlag(TextHidden) == hidden)
        return;
    setFlag(TextHidden, hidden);
    updateTextLayout();
}

void UITextEdit::updateDisplayedText()
{
    const std::string* base = &m_text;
    std::string masked;
    m_charStarts.clear();
    if (hasFlag(TextHidden)) {
        for (int i = 0; i < textLength();) {
            m_charStarts.push_back(i);
            i += std::max(1, utf8CharLength(m_text, i));
        }
        masked.assign(m_charStarts.size(), '*');
        m_charStarts.push_back(textLength());
        base = &masked;
    }

    if (m_font && hasProperty(FlagTextWrap) && m_rect.isValid()) {
        const Rect area = paddingRect();
        m_displayedText = m_font->wrapText(*base, area.width() - m_textOffset.x, &getTextWrapOptions());
        m_displayedIsText = false;
    } else if (base == &m_text) {
        // Shown as it is: no copy to keep in step at each keystroke.
        m_displayedText.clear();
        m_displayedIsText = true;
    } else {
        m_displayedText = *base;
        m_displayedIsText = false;
    }

    const int baseLength = static_cast<int>(base->size());
    const int shownLength = static_cast<int>(getDisplayedText().size());
    m_textToDisplay.assign(baseLength + 1, 0);
    m_displayToText.assign(shownLength + 1, 0);
    int i = 0;
    int j = 0;
    while (i < baseLength && j < shownLength) {
        m_textToDisplay[i] = j;
        m_displayToText[j] = i;
        const char b = (*base)[i];
        const char d = getDisplayedText()[j];
        if (b == d) {
            ++i;
            ++j;
        } else if (d == '\n' || d == '-') {
            ++j;
        } else if (b == ' ') {
            ++i;
        } else {
            ++i;
            ++j;
        }
    }
    for (; i < baseLength; ++i)
        m_textToDisplay[i] = shownLength;
    for (; j < shownLength; ++j)
        m_displayToText[j] = baseLength;
    m_textToDisplay[baseLength] = shownLength;
    m_displayToText[shownLength] = baseLength;

    if (hasFlag(TextHidden)) {
        // The maps went over characters; lead them back to bytes.
        const int chars = static_cast<int>(m_charStarts.size()) - 1;
        std::vector<int> byChar = std::move(m_textToDisplay);
        m_textToDisplay.assign(textLength() + 1, 0);
        for (int k = 0; k < chars; ++k)
            for (int b = m_charStarts[k]; b < m_charStarts[k + 1]; ++b)
                m_textToDisplay[b] = byChar[k];
        m_textToDisplay[textLength()] = byChar[chars];
        for (int& t : m_displayToText)
            t = m_charStarts[std::min(std::max(t, 0), chars)];
    }

    m_layoutStale = m_layoutStale || getDisplayedText() != m_layoutText;
    m_layoutTextColors.clear();
    if (m_text.empty() && getDisplayedText().empty())
        return;
    for (const auto& [pos, color] : m_textColors) {
        int shown = m_textToDisplay[std::clamp(pos, 0, static_cast<int>(m_textToDisplay.size()) - 1)];
        shown = std::clamp(shown, 0, shownLength);
        if (!m_layoutTextColors.empty() && m_layoutTextColors.back().first == shown)
            m_layoutTextColors.back().second = color;
        else
            m_layoutTextColors.emplace_back(shown, color);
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

UITextEdit::LayoutKey UITextEdit::layoutKey() const
{
    return { m_font.get(), m_textFontTexture, m_textAtlasRegion, m_rect, m_textOffset,
             std::tuple(m_padding.top, m_padding.right, m_padding.bottom, m_padding.left), m_textAlign,
             m_textVirtualOffset };
}

bool UITextEdit::moveCursorInLayout(bool focusCursor, bool fromDraw)
{
    // A move of the cursor or of the window leaves every glyph where it
    // was: only the cursor's line is looked up, and a scroll fills the
    // window again.
    LayoutKey key = layoutKey();
    key.offset = m_builtKey.offset;
    if (!m_layoutBuilt || hasProperty(FlagTextHorizontalAutoResize) || hasProperty(FlagTextVerticalAutoResize) ||
        hasEventListener(EVENT_TEXT_CLICK | EVENT_TEXT_HOVER) || !(m_builtKey == key) ||
        m_builtColors != m_layoutTextColors || m_layoutStale)
        return false;
    Point offset = m_textVirtualOffset;
    const bool inView = followCursor(offset, focusCursor);
    setFlag(SelectionDirty, true);
    // A scroll moves the window over glyphs already laid.
    if (offset != m_textVirtualOffset || m_textVirtualOffset != m_builtKey.offset) {
        placeInWindow(m_textSize, focusCursor, fromDraw);
        return true;
    }
    setFlag(CursorInView, inView);
    repaint();
    return true;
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

bool UITextEdit::followCursor(Point& offset, bool focusCursor) const
{
    if (m_laid.empty())
        return false;
    const int n = laidLength();
    const int c = displayIndexOfCursor(n);
    const int glyphHeight = m_font ? m_font->getGlyphHeight() : 0;

    const size_t k = lineAt(c);
    const LaidLine& line = m_laid[k];
    const int start = lineStart(k);
    int x = line.left;
    if (line.hasGlyph) {
        if (c < n && line.codes[c - start] >= 32) {
            x = line.xs[c - start];
        } else {
            for (int i = (c >= n ? n : c) - 1 - start; i >= 0; --i) {
                const int code = line.codes[i];
                if (code >= 32) {
                    x = line.xs[i] + cellOf(code).size.width;
                    break;
                }
            }
        }
    }

    const int top = lineTop(k);
    const int innerWidth = m_rect.x2 - m_rect.x1 - (m_padding.left + m_padding.right);
    if (focusCursor && hasFlag(AutoScroll)) {
        if (top < offset.y)
            offset.y = std::max(top, 0);
        else if (top + glyphHeight > offset.y + m_rect.height())
            offset.y += top + glyphHeight - (offset.y + m_rect.height());
        if (x < offset.x)
            offset.x = std::max(x, 0);
        else if (x > offset.x + innerWidth)
            offset.x += x - (offset.x + innerWidth);
        return true;
    }
    return top < offset.y + m_rect.height() && offset.y < top + glyphHeight &&
           x < offset.x + m_rect.width() - (m_padding.left + m_padding.right) && offset.x <= x;
}

void UITextEdit::updateTextArea(bool focusCursor, bool fromDraw)
{
    if (!m_rect.isValid())
        return;
    if (moveCursorInLayout(focusCursor, fromDraw))
        return;
    setFlag(SelectionDirty, true);
    const Size box = layGlyphs();
    placeInWindow(box, focusCursor, fromDraw);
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

void UITextEdit::placeInWindow(const Size& box, bool focusCursor, bool fromDraw)
{
    const int drawLength = static_cast<int>(m_layoutText.size());
    if (static_cast<int>(m_editGlyphRects.size()) < drawLength) {
        // Room to type into, so that a keystroke into a large text does
        // not copy every rectangle.
        if (static_cast<int>(m_editGlyphRects.capacity()) < drawLength)
            m_editGlyphRects.reserve(static_cast<size_t>(drawLength) + static_cast<size_t>(drawLength) / 4 + 256);
        m_editGlyphRects.resize(drawLength, { Rect(0, 0, -1, -1), Rect(0, 0, -1, -1) });
    }

    const Rect area = Rect::fromCorners(m_rect.x1 + m_padding.left, m_rect.y1 + m_padding.top, m_rect.x2 - m_padding.right,
                                        m_rect.y2 - m_padding.bottom);
    const Point oldOffset = m_textVirtualOffset;
    if (box.width <= area.width())
        m_textVirtualOffset.x = 0;
    if (box.height <= area.height())
        m_textVirtualOffset.y = 0;

    const int n = laidLength();
    setFlag(CursorInView, followCursor(m_textVirtualOffset, focusCursor));

    bool changed = m_textVirtualOffset != oldOffset;
    const Size virtualSize = area.size();
    const Size totalSize(std::max(virtualSize.width, box.width), std::max(virtualSize.height, box.height));
    changed |= virtualSize != m_textVirtualSize || totalSize != m_textTotalSize;
    m_textVirtualSize = virtualSize;
    m_textTotalSize = totalSize;

    Point shift;
    if (m_textAlign & Fw::AlignBottom)
        shift.y = area.height() - box.height;
    else if (m_textAlign & Fw::AlignVerticalCenter)
        shift.y = (area.height() - box.height) / 2;
    if (m_textAlign & Fw::AlignRight)
        shift.x = area.width() - box.width;
    else if (m_textAlign & Fw::AlignHorizontalCenter)
        shift.x = (area.width() - box.width) / 2;
    m_drawArea = area.translated(shift);

    if (!m_textCoordsBuffer)
        m_textCoordsBuffer = std::make_shared<CoordsBuffer>();
    m_textCoordsBuffer->clear();
    m_coloredTextCoordsBuffers.clear();

    // Only glyphs near the window can get a rectangle: the ones the last
    // update filled are emptied where they stand, and only the lines and
    // columns in view are laid again.
    const int limit = static_cast<int>(m_editGlyphRects.size());
    for (const auto& [from, to] : m_filledGlyphs) {
        for (int i = from; i < std::min(to, limit); ++i) {
            Rect& dest = m_editGlyphRects[i].first;
            dest.x2 = dest.x1 - 1;
            dest.y2 = dest.y1 - 1;
        }
    }
    collectGlyphsInView(n, shift, area.size());

    const Point& offset = m_textVirtualOffset;
    const int textureScale = m_font ? std::max(1, m_font->getTextureScale()) : 1;
    size_t colorIndex = 0;
    CoordsBuffer* target = m_textCoordsBuffer.get();
    const int step = lineStep();
    for (const auto& [from, to] : m_filledGlyphs) {
        const size_t k = lineAt(from);
        const LaidLine& line = m_laid[k];
        const int start = lineStart(k);
        for (int i = from; i < to; ++i) {
            while (colorIndex < m_layoutTextColors.size() && m_layoutTextColors[colorIndex].first <= i) {
                const Color& color = m_layoutTextColors[colorIndex].second;
                auto found = std::find_if(m_coloredTextCoordsBuffers.begin(), m_coloredTextCoordsBuffers.end(),
                                          [&](const auto& entry) { return entry.first == color; });
                if (found == m_coloredTextCoordsBuffers.end()) {
                    m_coloredTextCoordsBuffers.emplace_back(color, std::make_shared<CoordsBuffer>());
                    found = m_coloredTextCoordsBuffers.end() - 1;
                }
                target = found->second.get();
                ++colorIndex;
            }
            const int code = line.codes[i - start];
            if (code < 32)
                continue;
            const Point p(line.xs[i - start], static_cast<int>(k) * step);
            const Cell cell = cellOf(code);
            const Point& glyphOffset = cell.offset;
            const Size& size = cell.size;
            Rect source = cell.blank ? Rect() : m_font->getGlyphTextureCoords(code);
            const int x1 = p.x + glyphOffset.x + shift.x;
            const int y1 = p.y + glyphOffset.y + shift.y;
            const int x2 = x1 + size.width - 1;
            const int y2 = y1 + size.height - 1;
            if (y2 < offset.y || x2 < offset.x)
                continue;
            Rect screen;
            if (y1 < offset.y) {
                screen.y1 = area.y1;
                source.y1 += (offset.y - y1) * textureScale;
            } else {
                screen.y1 = area.y1 + (y1 - offset.y);
            }
            if (x1 < offset.x) {
                screen.x1 = area.x1;
                source.x1 += (offset.x - x1) * textureScale;
            } else {
                screen.x1 = area.x1 + (x1 - offset.x);
            }
            if (screen.x1 > area.x2 || screen.y1 > area.y2)
                continue;
            screen.y2 = area.y1 + (y2 - offset.y);
            screen.x2 = area.x1 + (x2 - offset.x);
            if (screen.y2 > area.y2) {
                source.y2 -= (screen.y2 - area.y2) * textureScale;
                screen.y2 = area.y2;
            }
            if (screen.x2 > area.x2) {
                source.x2 -= (screen.x2 - area.x2) * textureScale;
                screen.x2 = area.x2;
            }
            m_editGlyphRects[i] = { screen, source };
            if (cell.blank)
                continue;
            if (m_textAtlasRegion && m_font->getAtlasRegion())
                source.translate(
                    Point(static_cast<int>(m_font->getAtlasRegion()->x), static_cast<int>(m_font->getAtlasRegion()->y)));
            if (source.isValid())
                target->addRect(screen, source);
            else
                target->addRect(screen);
        }
    }
    std::sort(m_coloredTextCoordsBuffers.begin(), m_coloredTextCoordsBuffers.end(),
              [](const auto& a, const auto& b) { return a.first.rgba() < b.first.rgba(); });

    if (hasEventListener(EVENT_TEXT_CLICK | EVENT_TEXT_HOVER)) {
        std::vector<Rect> rects;
        rects.reserve(drawLength);
        for (int i = 0; i < drawLength; ++i)
            rects.push_back(m_editGlyphRects[i].first);
        buildTextEventAreas(rects);
    }

    m_layoutBuilt = m_font != nullptr;
    m_builtKey = layoutKey();
    m_builtColors = m_layoutTextColors;

    if (!fromDraw && changed)
        callLuaField("onTextAreaUpdate", m_textVirtualOffset, m_textVirtualSize, m_textTotalSize);
    repaint();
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

bool UITextEdit::startsCharacter(std::string_view text, int pos) { return characterStart(text, pos) == pos; }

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

void UITextEdit::onTextAreaUpdate(const Point& offset, const Size& virtualSize, const Size& totalSize)
{
    callLuaField("onTextAreaUpdate", offset, virtualSize, totalSize);
}

void UITextEdit::setTextVirtualOffset(const Point& offset)
{
    m_textVirtualOffset = offset;
    updateTextArea(false, false);
}

void UITextEdit::onGeometryChange(const Rect& oldRect, const Rect& newRect)
{
    updateTextArea(true, false);
    UIWidget::onGeometryChange(oldRect, newRect);
}

void UITextEdit::onTextChange(const std::string& text, const std::string& oldText) { UIWidget::onTextChange(text, oldText); }

void UITextEdit::wrapText()
{
    if (!m_font)
        return;
    setText(m_font->wrapText(m_text, paddingRect().width() - m_textOffset.x, &getTextWrapOptions()));
}

int UITextEdit::getTextPos(const Point& pos) const
{
    if (getDisplayedText().empty())
        return 0;
    const int shownLength = static_cast<int>(getDisplayedText().size());
    const int n = std::min(static_cast<int>(m_editGlyphRects.size()), shownLength);
    std::vector<Line> lines;
    cutLines(lines);
    // Only the glyphs near the window hold rectangles.
    size_t k = 0;
    for (const auto& [from, to] : m_filledGlyphs) {
        while (k + 1 < lines.size() && lines[k + 1].start <= from)
            ++k;
        Line& line = lines[k];
        for (int i = from; i < std::min({ to, line.end + 1, n }); ++i) {
            const Rect& r = m_editGlyphRects[i].first;
            if (!r.isValid() || (i == line.end && getDisplayedText()[i] != '\n'))
                continue;
            line.top = std::min(line.top == INT_MIN ? INT_MAX : line.top, r.y1);
            line.bottom = std::max(line.bottom, r.y2);
            line.left = std::min(line.left, r.x1);
            line.right = std::max(line.right, r.x2);
            line.hasGlyph = true;
        }
    }
    const int glyphHeight = m_font ? m_font->getGlyphHeight() : 0;
    const int spacing = m_font ? m_font->getGlyphSpacing().height : 0;
    for (size_t k = 0; k < lines.size(); ++k) {
        Line& line = lines[k];
        if (line.hasGlyph)
            continue;
        if (k == 0) {
            const auto later = std::find_if(lines.begin() + 1, lines.end(), [](const Line& l) { return l.hasGlyph; });
            if (later != lines.end())
                line.bottom = later->top - spacing;
            else
                line.bottom = m_drawArea.y1 - m_textVirtualOffset.y + glyphHeight;
            line.top = line.bottom - glyphHeight;
        } else {
            line.top = lines[k - 1].bottom + spacing;
            line.bottom = line.top + glyphHeight;
        }
        line.left = m_drawArea.x1;
        line.right = m_drawArea.x1;
    }

    if (pos.y < lines.front().top)
        return 0;
    if (pos.y > lines.back().bottom)
        return textLength();
    const Line* line = &lines.front();
    for (size_t k = 0; k < lines.size(); ++k) {
        if (lines[k].top <= pos.y && pos.y <= lines[k].bottom) {
            line = &lines[k];
            break;
        }
        if (k + 1 < lines.size() && pos.y > lines[k].bottom && pos.y < lines[k + 1].top) {
            line = pos.y - lines[k].bottom <= lines[k + 1].top - pos.y ? &lines[k] : &lines[k + 1];
            break;
        }
    }

    int index = line->start;
    if (line->hasGlyph && pos.x > line->left) {
        if (pos.x < line->right) {
            int lastValid = line->start;
            index = -1;
            // Rectangles start where the window's glyphs do.
            const auto filled = std::find_if(m_filledGlyphs.begin(), m_filledGlyphs.end(),
                                             [&](const auto& range) { return range.first >= line->start; });
            const int scanFrom = filled != m_filledGlyphs.end() ? filled->first : line->start;
            for (int i = scanFrom; i < std::min(line->end + 1, n); ++i) {
                const Rect& r = m_editGlyphRects[i].first;
                if (!r.isValid())
                    continue;
                lastValid = i;
                if (r.x2 > pos.x) {
                    index = i;
                    break;
                }
            }
            if (index < 0)
                index = lastValid;
        } else {
            if (line == &lines.back() && line->end == shownLength)
                return textLength();
            // The last text position whose displayed place stays on this line.
            auto lastOnLine = [&](int from, int to) {
                from = toText(from);
                to = toText(to);
                int best = from;
                for (int k = from; k <= to; ++k)
                    if (k <= textLength() && (m_textToDisplay.empty() ? k : m_textToDisplay[k]) <= line->end)
                        best = k;
                return best;
            };
            const int feedFrom = toText(std::max(line->start, line->end - 1));
            const int feedTo = toText(line->end);
            if (line->end < shownLength && getDisplayedText()[line->end] == '\n' && feedFrom < feedTo)
                return lastOnLine(std::max(line->start, line->end - 1), line->end);
            return lastOnLine(line->start, line->end);
        }
    }
    return toText(index);
}
