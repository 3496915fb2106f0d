#include "ui/textedit/uitextedit.h"

#include "app/core/clock.h"
#include "graphics/textures/atlasregion.h"
#include "graphics/text/bitmapfont.h"
#include "graphics/painter/coordsbuffer.h"
#include "graphics/text/fontmanager.h"
#include "graphics/text/textglyphs.h"
#include "script/luaobjectfield.h"

#include <algorithm>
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

bool UITextEdit::startsCharacter(std::string_view text, int pos) { return characterStart(text, pos) == pos; }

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
