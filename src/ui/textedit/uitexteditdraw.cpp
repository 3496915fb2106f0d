#include "app/core/clock.h"
#include "graphics/text/bitmapfont.h"
#include "graphics/painter/coordsbuffer.h"
#include "graphics/drawpool/drawpoolmanager.h"
#include "graphics/text/fontmanager.h"
#include "resources/kvml/kvmlnode.h"
#include "ui/textedit/uitextedit.h"
#include "ui/base/uitranslator.h"

#include <algorithm>
#include <array>

namespace {

constexpr int64_t CursorShownMillis = 333;
constexpr int64_t CursorCycleMillis = 665;

bool isTransparent(const Color& color) { return color.rgba() == 0; }

}

void UITextEdit::setPlaceholderFont(std::string_view name) { m_placeholderFont = g_fonts.getFont(name); }

void UITextEdit::drawSelf(DrawPoolType drawPane)
{
    if (drawPane != DrawPoolForeground || !g_drawPool.getCurrentPool())
        return;
    drawBackground(m_rect);
    drawBorder(m_rect);
    drawImage(m_rect);
    drawIcon(m_rect);
    if (!m_font || !m_font->getTexture())
        return;

    // The atlas check comes first: its update dirties the selection, which
    // this same draw then rebuilds.
    const AtlasRegion* region = m_font->getAtlasRegion();
    if (region != m_textAtlasRegion || m_font->getTexture().get() != m_textFontTexture) {
        m_textAtlasRegion = region;
        m_textFontTexture = m_font->getTexture().get();
        updateTextArea(false, true);
    }
    const bool rebuildSelection = hasFlag(SelectionDirty);
    setFlag(SelectionDirty, false);

    const TexturePtr& texture = m_font->getTexture();
    const int g = std::min(static_cast<int>(m_editGlyphRects.size()), static_cast<int>(getDisplayedText().size()));
    if (g == 0) {
        if (!isTransparent(m_placeholderColor) && !m_placeholder.empty() && m_placeholderFont)
            m_placeholderFont->drawText(m_placeholder, m_drawArea, m_placeholderColor,
                                        static_cast<Fw::AlignmentFlag>(m_placeholderAlign));
    } else if (!isTransparent(m_color)) {
        // Only the glyphs near the window hold rectangles.
        size_t segment = 0;
        const Color* color = &m_color;
        for (const auto& [from, to] : m_filledGlyphs) {
            for (int i = from; i < std::min(to, g); ++i) {
                while (segment < m_layoutTextColors.size() && m_layoutTextColors[segment].first <= i)
                    color = &m_layoutTextColors[segment++].second;
                const auto& [dest, src] = m_editGlyphRects[i];
                if (dest.isValid() && src.isValid())
                    g_drawPool.addTexturedRect(dest, texture, src, *color);
            }
        }
    }
    if (m_textUnderlineCoordsBuffer && m_textUnderlineCoordsBuffer->getVertexCount() > 0)
        g_drawPool.addTexturedCoordsBuffer(nullptr, m_textUnderlineCoordsBuffer, m_color);

    cutDrawLines(g);
    if (hasSelection())
        drawSelection(g, rebuildSelection);
    drawCursor(g);
}

void UITextEdit::cutDrawLines(int g)
{
    cutLines(m_lines);
    const int glyphHeight = m_font->getGlyphHeight();
    const int spacing = m_font->getGlyphSpacing().height;
    // Only the glyphs near the window hold rectangles: the other lines
    // take their places from these.
    size_t k = 0;
    for (const auto& [from, to] : m_filledGlyphs) {
        while (k + 1 < m_lines.size() && m_lines[k + 1].start <= from)
            ++k;
        Line& line = m_lines[k];
        const std::vector<uint16_t>* codes = k < m_laid.size() ? &m_laid[k].codes : nullptr;
        for (int i = from; i < std::min({ to, line.end, g }); ++i) {
            const Rect& r = m_editGlyphRects[i].first;
            if (!r.isValid())
                continue;
            const size_t at = static_cast<size_t>(i - line.start);
            const int top = r.y1 - m_font->getGlyphOffset(codes && at < codes->size() ? (*codes)[at] : 0).y;
            line.top = std::min(line.top == INT_MIN ? INT_MAX : line.top, top);
            line.bottom = std::max(line.bottom, top + glyphHeight);
            line.left = std::min(line.left, r.x1);
            line.right = std::max(line.right, r.x2);
            line.hasGlyph = true;
        }
    }
    for (size_t k = 0; k < m_lines.size(); ++k) {
        Line& line = m_lines[k];
        if (!line.hasGlyph) {
            if (k == 0) {
                const auto later = std::find_if(m_lines.begin() + 1, m_lines.end(), [](const Line& l) { return l.hasGlyph; });
                line.top = later != m_lines.end() ? later->top - spacing - glyphHeight : m_drawArea.y1;
            } else {
                line.top = m_lines[k - 1].bottom + spacing;
            }
            line.bottom = line.top + glyphHeight;
        }
        if (line.left == INT_MAX)
            line.left = m_rect.x1 + m_padding.left;
        if (line.right == INT_MIN)
            line.right = line.left;
    }
}

void UITextEdit::drawSelection(int g, bool rebuild)
{
    int low = clampToText(std::min(m_selectionStart, m_selectionEnd));
    int high = clampToText(std::max(m_selectionStart, m_selectionEnd));
    if (!m_textToDisplay.empty()) {
        low = m_textToDisplay[std::min(low, static_cast<int>(m_textToDisplay.size()) - 1)];
        high = m_textToDisplay[std::min(high, static_cast<int>(m_textToDisplay.size()) - 1)];
    }
    low = std::clamp(low, 0, g);
    high = std::clamp(high, 0, g);

    if (rebuild) {
        m_selectedGlyphRects.clear();
        m_selectionRects.clear();
        const int glyphHeight = m_font->getGlyphHeight();
        const int positions = std::min(laidLength(), static_cast<int>(getDisplayedText().size()));
        const Rect clip = paddingRect();
        size_t k = m_laid.empty() ? 0 : lineAt(low);
        const auto leftOf = [&](size_t at) {
            return m_drawArea.x1 - m_textVirtualOffset.x + m_laid[k].xs[at] + m_font->getGlyphOffset(m_laid[k].codes[at]).x;
        };
        for (int i = low; i < high; ++i) {
            const auto& pair = m_editGlyphRects[i];
            if (pair.first.isValid() && pair.second.isValid())
                m_selectedGlyphRects.push_back(pair);
            if (i >= positions)
                continue;
            while (k + 1 < m_laid.size() && lineStart(k + 1) <= i)
                ++k;
            const size_t at = static_cast<size_t>(i - lineStart(k));
            const int code = m_laid[k].codes[at];
            const int left = leftOf(at);
            const int top = static_cast<int>(k) * lineStep() + m_drawArea.y1 - m_textVirtualOffset.y;
            int width = 0;
            // The next byte shares the row unless this one ends the line.
            if (i + 1 < positions && i < lineEnd(k))
                width = leftOf(at + 1) - left;
            // A line feed may sit at the line start: no distance to take then.
            if (width <= 0) {
                if (code < 32 && getDisplayedText()[i] != '\n')
                    continue;
                if (getDisplayedText()[i] == '\n') {
                    width = glyphHeight / 4;
                } else {
                    width = m_font->getGlyphOffset(code).x + m_font->getGlyphSize(code).width;
                    if (pair.first.isValid())
                        width = std::max(width, pair.first.x2 - left);
                    if (code == ' ')
                        width = std::max(width, glyphHeight / 4);
                }
            }
            if (width < 1)
                continue;
            const Rect piece(left, top, width, glyphHeight);
            if (piece.intersects(clip))
                m_selectionRects.push_back(piece.intersection(clip));
        }
    }

    for (const Rect& rect : m_selectionRects)
        g_drawPool.addFilledRect(rect, m_selectionBackgroundColor);
    for (const auto& [dest, src] : m_selectedGlyphRects)
        g_drawPool.addTexturedRect(dest, m_font->getTexture(), src, m_selectionColor);
}

void UITextEdit::drawCursor(int g)
{
    if (!isExplicitlyEnabled() || !hasFlag(CursorInView) || !hasFlag(CursorVisible) || !hasState(Fw::ActiveState) ||
        m_cursorPos < 0)
        return;
    const int64_t now = g_clock.millis();
    const int64_t phase = now - m_cursorTicks;
    if (phase > CursorCycleMillis) {
        m_cursorTicks = now;
        return;
    }
    if (phase > CursorShownMillis)
        return;

    const int c = displayIndexOfCursor(g);
    const Line* line = &m_lines.back();
    for (const Line& candidate : m_lines) {
        if (candidate.start <= c && c <= candidate.end) {
            line = &candidate;
            break;
        }
    }
    int x = line->left;
    if (line->hasGlyph) {
        if (c < g && m_editGlyphRects[c].first.isValid())
            x = m_editGlyphRects[c].first.x1;
        else if (c > 0 && m_editGlyphRects[c - 1].first.isValid())
            x = m_editGlyphRects[c - 1].first.x2;
    }
    const bool inSelection = hasSelection() && m_selectionStart <= m_cursorPos && m_cursorPos <= m_selectionEnd;
    g_drawPool.addFilledRect(Rect::fromCorners(x, line->top, x, line->top + m_font->getGlyphHeight() - 1),
                             inSelection ? m_selectionColor : m_color);
}

void UITextEdit::onStyleApply(const std::string& styleName, const KVMLNodePtr& styleNode)
{
    UIWidget::onStyleApply(styleName, styleNode);
    static constexpr std::array<std::string_view, 7> Passed = { "ttf-font", "ttf-font-size", "ttf-stroke-width",
                                                                "ttf-stroke-color", "stroke", "font", "font-scale" };
    // An editor always draws at scale 1.
    m_fontScale = 1.0f;
    for (const KVMLNodePtr& node : styleNode->children()) {
        m_fontScale = 1.0f;
        const std::string& tag = node->tag();
        if (std::find(Passed.begin(), Passed.end(), tag) != Passed.end())
            continue;
        if (tag == "text") {
            setText(node->value<std::string>());
            placeCursor(textLength(), false, true);
        } else if (tag == "text-hidden") {
            setTextHidden(node->value<bool>());
        } else if (tag == "shift-navigation") {
            setShiftNavigation(node->value<bool>());
        } else if (tag == "multiline") {
            setMultiline(node->value<bool>());
        } else if (tag == "max-length") {
            setMaxLength(static_cast<uint32_t>(node->value<int>()));
        } else if (tag == "editable") {
            setEditable(node->value<bool>());
        } else if (tag == "selectable") {
            setSelectable(node->value<bool>());
        } else if (tag == "selection-color") {
            setSelectionColor(node->value<Color>());
        } else if (tag == "selection-background-color") {
            setSelectionBackgroundColor(node->value<Color>());
        } else if (tag == "selection") {
            const Point selection = node->value<Point>();
            setSelection(selection.x, selection.y);
        } else if (tag == "cursor-visible") {
            setCursorVisible(node->value<bool>());
        } else if (tag == "change-cursor-image") {
            setChangeCursorImage(node->value<bool>());
        } else if (tag == "auto-scroll") {
            setAutoScroll(node->value<bool>());
        } else if (tag == "placeholder") {
            setPlaceholder(node->value<std::string>());
        } else if (tag == "placeholder-color") {
            m_placeholderColor = node->value<Color>();
        } else if (tag == "placeholder-align") {
            m_placeholderAlign = Fw::translateAlignment(node->value<std::string>());
        } else if (tag == "placeholder-font") {
            setPlaceholderFont(node->value<std::string>());
        }
    }

    constexpr uint32_t Vertical = Fw::AlignTop | Fw::AlignBottom | Fw::AlignVerticalCenter;
    if (hasFlag(Multiline) && (m_textAlign & (Fw::AlignBottom | Fw::AlignVerticalCenter))) {
        m_textAlign = (m_textAlign & ~Vertical) | Fw::AlignTop;
        const int start = m_selectionStart;
        const int end = m_selectionEnd;
        updateTextLayout();
        m_selectionStart = start;
        m_selectionEnd = end;
    }
}
