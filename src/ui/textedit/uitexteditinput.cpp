#include "app/core/clock.h"
#include "app/core/logger.h"
#include "app/stdext/string.h"
#include "app/platform/platformwindow.h"
#include "graphics/text/textglyphs.h"
#include "resources/mouse/mouse.h"
#include "ui/textedit/uitextedit.h"

#include <algorithm>
#include <cctype>

namespace {

UITextEdit::Clipboard& clipboard()
{
    static UITextEdit::Clipboard instance;
    return instance;
}

bool isUtf8Continuation(unsigned char c) { return c >= 0x80 && c <= 0xbf; }
bool isWhiteSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isWordByte(unsigned char c) { return std::isalnum(c) || c == '_' || c >= 0x80; }

constexpr int Ctrl = Fw::KeyboardCtrlModifier | Fw::KeyboardPrimaryModifier;

}

void UITextEdit::setClipboard(Clipboard replacement) { clipboard() = std::move(replacement); }

std::string UITextEdit::readClipboard() const
{
    return clipboard().read ? clipboard().read() : g_window.getClipboardUtf8Text();
}

void UITextEdit::writeClipboard(const std::string& text) const
{
    if (clipboard().write)
        clipboard().write(text);
    else
        g_window.setClipboardUtf8Text(text);
}

void UITextEdit::placeCursor(int pos, bool keepPreferredX, bool focusCursor)
{
    if (pos < 0)
        pos = textLength();
    if (pos == m_cursorPos)
        return;
    m_cursorPos = snapToCharacter(std::min(pos, textLength()));
    if (!keepPreferredX)
        m_cursorPreferredX = -1;
    updateTextArea(focusCursor, false);
}

void UITextEdit::setSelection(int start, int end)
{
    if (start == m_selectionStart && end == m_selectionEnd)
        return;
    if (end < start)
        std::swap(start, end);
    const int length = textLength();
    if (end == -1)
        end = length;
    start = start < 0 ? 0 : start > length ? length : snapToCharacter(start);
    end = end < 0 ? 0 : end > length ? length : snapToCharacter(end);
    m_selectionStart = start;
    m_selectionEnd = end;
    setFlag(SelectionDirty, true);
    repaint();
}

std::string UITextEdit::getSelection() const
{
    // Clamped: the text may have shrunk while selecting was off.
    const int start = clampToText(m_selectionStart);
    const int end = clampToText(m_selectionEnd);
    return end > start ? m_text.substr(start, end - start) : std::string();
}

int UITextEdit::selectedLength() const
{
    // Clamped: a selection left beyond a text that shrank holds nothing.
    return std::max(0, clampToText(m_selectionEnd) - clampToText(m_selectionStart));
}

bool UITextEdit::acceptsInsertion(std::string_view text) const
{
    if (text.empty())
        return false;
    if (m_maxLength != 0 && m_text.size() - selectedLength() + text.size() > m_maxLength)
        return false;
    return m_validCharacters.empty() || text.find_first_not_of(m_validCharacters) == std::string_view::npos;
}

void UITextEdit::insertAtCursor(std::string_view text)
{
    // Refused text changes nothing, the selection included.
    if (!acceptsInsertion(text))
        return;
    if (selectedLength() > 0)
        deleteSelection();
    const int cursor = clampToText(m_cursorPos);
    m_cursorPos = cursor + static_cast<int>(text.size());
    replaceText(cursor, 0, text);
}

void UITextEdit::replaceText(int at, int removed, std::string_view inserted)
{
    const Edit edit{ at, removed, static_cast<int>(inserted.size()) };
    if (hasProperty(FlagTextOnlyUpperCase) || !m_textColors.empty() || hasEventListener(EVENT_TEXT_CLICK | EVENT_TEXT_HOVER)) {
        std::string next = m_text;
        next.replace(static_cast<size_t>(at), static_cast<size_t>(removed), inserted);
        m_pendingEdit = edit;
        setText(next);
        // An unchanged text laid nothing.
        m_pendingEdit = {};
        return;
    }
    // As setText does, without copying the text twice per keystroke: the
    // old text is kept only while a handler may want it.
    if (std::string_view(m_text).substr(static_cast<size_t>(at), static_cast<size_t>(removed)) == inserted)
        return;
    m_layoutTextColors.clear();
    m_coloredTextCoordsBuffers.clear();
    m_textEvents.clear();
    const auto handled = getEventField("onTextChange");
    std::string oldText;
    if (!handled || *handled)
        oldText = m_text;
    m_text.replace(static_cast<size_t>(at), static_cast<size_t>(removed), inserted);
    m_pendingEdit = edit;
    updateTextLayout();
    m_pendingEdit = {};
    onTextChange(m_text, oldText);
}

void UITextEdit::appendText(std::string_view input)
{
    input = input.substr(0, input.find('\0'));
    if (!stdext::is_valid_utf8(input)) {
        g_logger.warning("Text of {} bytes not inserted: it is not valid UTF-8", input.size());
        return;
    }
    std::string text;
    text.reserve(input.size());
    for (const char c : input) {
        if (c == '\r')
            continue;
        if (c == '\t')
            text += "    ";
        else if (c == '\n' && !hasFlag(Multiline))
            text += ' ';
        else
            text += c;
    }
    insertAtCursor(text);
}

void UITextEdit::appendCharacter(char c)
{
    if (c == '\r' || (c == '\n' && !hasFlag(Multiline)))
        return;
    insertAtCursor(std::string_view(&c, 1));
}

void UITextEdit::paste(std::string_view text) { appendText(text); }

void UITextEdit::deleteSelection()
{
    const int start = clampToText(m_selectionStart);
    const int end = clampToText(m_selectionEnd);
    if (start >= end)
        return;
    placeCursor(start, false, true);
    m_cursorPos = start;
    m_selectionStart = m_selectionEnd = 0;
    setFlag(SelectionDirty, true);
    replaceText(start, end - start, {});
}

void UITextEdit::removeCharacter(bool right)
{
    if (m_text.empty())
        return;
    const int length = textLength();
    Edit edit;
    if (m_cursorPos < length && right) {
        int charLength = 0;
        decodeUtf8Char(m_text.data() + m_cursorPos, m_text.data() + length, charLength);
        edit = { m_cursorPos, std::clamp(charLength, 1, length - m_cursorPos), 0 };
    } else if (m_cursorPos > 0 || m_cursorPos >= length) {
        const int b = std::min(m_cursorPos, length) - 1;
        int from = b;
        for (int q = b; b > 0 && q >= 0 && q >= b - 3; --q) {
            if (isUtf8Continuation(static_cast<unsigned char>(m_text[q])))
                continue;
            int charLength = 0;
            decodeUtf8Char(m_text.data() + q, m_text.data() + length, charLength);
            if (q + charLength > b)
                from = q;
            break;
        }
        edit = { from, b - from + 1, 0 };
        m_cursorPos = from;
    }
    if (edit.at >= 0)
        replaceText(edit.at, edit.removed, {});
}

void UITextEdit::del(bool right)
{
    if (selectedLength() > 0)
        deleteSelection();
    else
        removeCharacter(right);
}

std::string UITextEdit::copy()
{
    // A masked text never leaves the editor.
    if (hasFlag(TextHidden))
        return {};
    std::string selected = getSelection();
    if (!selected.empty())
        writeClipboard(selected);
    return selected;
}

std::string UITextEdit::cut()
{
    if (hasFlag(TextHidden))
        return {};
    std::string selected = copy();
    if (!selected.empty())
        deleteSelection();
    return selected;
}

void UITextEdit::moveCursorHorizontally(bool right)
{
    const int length = textLength();
    if (right) {
        m_cursorPos = m_cursorPos < length ? m_cursorPos + std::max(1, utf8CharLength(m_text, m_cursorPos)) : 0;
    } else if (m_cursorPos <= 0) {
        m_cursorPos = length;
    } else if (m_cursorPos == 1) {
        m_cursorPos = 0;
    } else {
        m_cursorPos = snapToCharacter(std::min(m_cursorPos, length) - 1);
    }
    m_cursorPreferredX = -1;
    restartBlink();
    updateTextArea(true, false);
}

void UITextEdit::moveCursorVertically(bool up)
{
    const int n = std::min(static_cast<int>(m_editGlyphRects.size()), static_cast<int>(getDisplayedText().size()));
    const int c = displayIndexOfCursor(n);
    if (m_cursorPreferredX == -1) {
        if (c < n && m_editGlyphRects[c].first.isValid())
            m_cursorPreferredX = m_editGlyphRects[c].first.x1;
        else if (c > 0 && c <= n && m_editGlyphRects[c - 1].first.isValid())
            m_cursorPreferredX = m_editGlyphRects[c - 1].first.x2;
        else
            m_cursorPreferredX = m_rect.x1 + m_padding.left;
    }

    std::vector<Line> lines;
    cutLines(lines);
    int current = -1;
    for (size_t k = 0; k < lines.size(); ++k) {
        if (lines[k].start <= c && c <= lines[k].end) {
            current = static_cast<int>(k);
            break;
        }
    }
    if (up && current <= 0) {
        placeCursor(0, true, true);
        return;
    }
    if (current < 0)
        current = 0;
    if (!up && current == static_cast<int>(lines.size()) - 1) {
        placeCursor(textLength(), true, true);
        return;
    }

    const Line& target = lines[up ? current - 1 : current + 1];
    std::vector<int> candidates;
    int left = INT_MAX;
    for (int i = target.start; i < std::min(target.end, n); ++i)
        if (m_editGlyphRects[i].first.isValid())
            left = std::min(left, m_editGlyphRects[i].first.x1);
    candidates.push_back(left == INT_MAX ? m_drawArea.x1 : left);
    for (int i = target.start; i < std::min(target.end, n); ++i)
        if (m_editGlyphRects[i].first.isValid())
            candidates.push_back(m_editGlyphRects[i].first.x2);

    const int count = static_cast<int>(candidates.size());
    int displayTarget = std::max(target.start, target.start + count - 2);
    if (m_cursorPreferredX < candidates.back()) {
        int nearest = 0;
        for (int k = 0; k < count; ++k) {
            if (std::abs(candidates[k] - m_cursorPreferredX) < std::abs(candidates[nearest] - m_cursorPreferredX))
                nearest = k;
            if (candidates[k] > m_cursorPreferredX)
                break;
        }
        if (nearest < count - 1)
            displayTarget = target.start + nearest;
    }
    placeCursor(toText(std::clamp(displayTarget, 0, n)), true, true);
}

void UITextEdit::moveToLineEdge(bool end, bool extend)
{
    const int shownLength = static_cast<int>(getDisplayedText().size());
    const int c = displayIndexOfCursor(shownLength);
    const size_t before = c > 0 ? getDisplayedText().rfind('\n', c - 1) : std::string::npos;
    const int lineStart = before == std::string::npos ? 0 : static_cast<int>(before) + 1;
    const size_t after = getDisplayedText().find('\n', c);
    const int lineEnd = after == std::string::npos ? shownLength : static_cast<int>(after);

    int pos = toText(lineStart);
    if (end) {
        if (m_textToDisplay.empty()) {
            pos = toText(lineEnd);
        } else {
            const int to = toText(lineEnd);
            for (int k = toText(lineStart); k <= to; ++k)
                if (m_textToDisplay[k] <= lineEnd)
                    pos = k;
        }
    }
    const int anchor = m_cursorPos;
    placeCursor(pos, false, true);
    if (extend)
        extendSelectionTo(anchor);
}

void UITextEdit::extendSelectionTo(int anchorBefore)
{
    if (!hasSelection())
        m_selectionReference = anchorBefore;
    setSelection(m_selectionReference, m_cursorPos);
}

void UITextEdit::deleteWordBeforeCursor()
{
    const int cursor = clampToText(m_cursorPos);
    // Nothing lies before the cursor at the start: the text is kept.
    if (cursor == 0)
        return;
    int from = cursor;
    while (from > 0 && m_text[from - 1] == ' ')
        --from;
    while (from > 0 && m_text[from - 1] != ' ')
        --from;
    m_cursorPos = from;
    replaceText(from, cursor - from, {});
}

bool UITextEdit::onKeyText(const std::string& keyText)
{
    if (keyText == "\x7f" || !hasFlag(Editable))
        return false;
    appendText(keyText);
    return true;
}

bool UITextEdit::onKeyPress(uint8_t keyCode, int modifiers, int autoRepeatTicks)
{
    if (UIWidget::onKeyPress(keyCode, modifiers, autoRepeatTicks))
        return true;

    const bool shiftNavigation = hasFlag(ShiftNavigation);
    const bool editable = hasFlag(Editable);
    const bool shown = !getDisplayedText().empty();
    if (modifiers == Fw::KeyboardNoModifier) {
        switch (keyCode) {
        case Fw::KeyTab:
            if (shiftNavigation)
                return false;
            clearSelection();
            if (m_parent)
                m_parent->focusNextChild(Fw::KeyboardFocusReason, true);
            return true;
        case Fw::KeyBackspace:
        case Fw::KeyDelete:
            if (!editable || (!hasSelection() && m_text.empty()))
                return false;
            del(keyCode == Fw::KeyDelete);
            return true;
        case Fw::KeyEnter:
            if (!hasFlag(Multiline) || !editable)
                return false;
            appendCharacter('\n');
            return true;
        case Fw::KeyHome:
        case Fw::KeyEnd:
            clearSelection();
            if (shown)
                moveToLineEdge(keyCode == Fw::KeyEnd, false);
            return true;
        case Fw::KeyUp:
        case Fw::KeyDown:
            if (shiftNavigation || !hasFlag(Multiline))
                return false;
            clearSelection();
            moveCursorVertically(keyCode == Fw::KeyUp);
            return true;
        case Fw::KeyLeft:
        case Fw::KeyRight:
            if (shiftNavigation)
                return false;
            clearSelection();
            moveCursorHorizontally(keyCode == Fw::KeyRight);
            return true;
        default:
            return false;
        }
    }
    if (modifiers == Fw::KeyboardShiftModifier) {
        const int before = m_cursorPos;
        switch (keyCode) {
        case Fw::KeyTab:
            if (shiftNavigation)
                return false;
            if (m_parent)
                m_parent->focusPreviousChild(Fw::KeyboardFocusReason, true);
            return true;
        case Fw::KeyHome:
        case Fw::KeyEnd:
            if (shown) {
                if (shiftNavigation)
                    clearSelection();
                moveToLineEdge(keyCode == Fw::KeyEnd, !shiftNavigation);
            }
            return true;
        case Fw::KeyUp:
        case Fw::KeyDown:
            if (!hasFlag(Multiline))
                return false;
            moveCursorVertically(keyCode == Fw::KeyUp);
            extendSelectionTo(before);
            return true;
        case Fw::KeyLeft:
        case Fw::KeyRight:
            moveCursorHorizontally(keyCode == Fw::KeyRight);
            if (shiftNavigation)
                clearSelection();
            else
                extendSelectionTo(before);
            return true;
        default:
            return false;
        }
    }
    if (modifiers == Ctrl) {
        switch (keyCode) {
        case Fw::KeyBackspace:
            if (!editable)
                return false;
            if (hasSelection()) {
                deleteSelection();
                return false;
            }
            if (m_text.empty())
                return false;
            deleteWordBeforeCursor();
            return true;
        case Fw::KeyA:
            if (!hasFlag(Selectable) || m_text.empty())
                return false;
            selectAll();
            return true;
        case Fw::KeyC:
            if (!hasFlag(Selectable) || !hasSelection())
                return false;
            copy();
            return true;
        case Fw::KeyV:
            if (!editable)
                return false;
            paste(readClipboard());
            return true;
        case Fw::KeyX:
            if (!editable || !hasFlag(Selectable) || !hasSelection())
                return false;
            cut();
            return true;
        default:
            return false;
        }
    }
    return false;
}

void UITextEdit::onFocusChange(bool focused, Fw::FocusReason reason)
{
    if (focused) {
        if (reason == Fw::KeyboardFocusReason) {
            placeCursor(textLength(), false, true);
            updateTextArea(true, false);
        } else {
            restartBlink();
            updateTextArea(true, false);
            if (hasFlag(Editable) && reason == Fw::MouseFocusReason) {
                UIWidgetPtr child = self();
                for (UIWidgetPtr parent = m_parent; parent; child = parent, parent = parent->getParent())
                    parent->focusChild(child, Fw::MouseFocusReason);
            }
        }
    } else if (hasFlag(Selectable)) {
        clearSelection();
    }
    UIWidget::onFocusChange(focused, reason);
}

void UITextEdit::onHoverChange(bool hovered)
{
    if (hasFlag(ChangeCursorImage))
        showTextCursor(hovered);
}

void UITextEdit::showTextCursor(bool hovered)
{
    if (g_mouse.isUsingNativeCursor()) {
        if (hovered)
            g_window.setSystemCursor("text");
        else
            g_window.restoreMouseCursor();
        return;
    }
    if (hovered && !g_mouse.isCursorChanged())
        g_mouse.pushCursor("text");
    else
        g_mouse.popCursor("text");
}

bool UITextEdit::onMousePress(const Point& mousePos, Fw::MouseButton button)
{
    if (UIWidget::onMousePress(mousePos, button))
        return true;
    if (button != Fw::MouseLeftButton)
        return false;
    const int pos = getTextPos(mousePos);
    if (!hasFlag(Selectable)) {
        placeCursor(pos, false, false);
    } else if (g_window.getKeyboardModifiers() & Fw::KeyboardShiftModifier) {
        if (!hasSelection())
            m_selectionReference = m_cursorPos;
        placeCursor(pos, false, false);
        setSelection(m_selectionReference, pos);
    } else {
        placeCursor(pos, false, false);
        m_selectionReference = pos;
        setSelection(pos, pos);
    }
    return true;
}

bool UITextEdit::onMouseRelease(const Point& mousePos, Fw::MouseButton button)
{
    return UIWidget::onMouseRelease(mousePos, button);
}

bool UITextEdit::onMouseMove(const Point& mousePos, const Point& mouseMoved)
{
    if (UIWidget::onMouseMove(mousePos, mouseMoved))
        return true;
    if (!hasFlag(Selectable) || !hasState(Fw::PressedState))
        return false;
    const int pos = getTextPos(mousePos);
    setSelection(m_selectionReference, pos);
    placeCursor(pos, false, false);
    return true;
}

bool UITextEdit::onDoubleClick(const Point& mousePos)
{
    if (UIWidget::onDoubleClick(mousePos))
        return true;
    if (!hasFlag(Selectable) || m_text.empty())
        return false;
    const int i = std::min(getTextPos(mousePos), textLength() - 1);
    const auto classOf = [](unsigned char c) { return isWhiteSpace(c) ? 0 : isWordByte(c) ? 1 : 2; };
    const int kind = classOf(static_cast<unsigned char>(m_text[i]));
    int s = i;
    while (s > 0 && classOf(static_cast<unsigned char>(m_text[s - 1])) == kind)
        --s;
    int e = i + 1;
    while (e < textLength() && classOf(static_cast<unsigned char>(m_text[e])) == kind)
        ++e;
    if (g_window.getKeyboardModifiers() & Fw::KeyboardShiftModifier) {
        const int anchor = hasSelection() ? m_selectionReference : m_cursorPos;
        const int target = i < anchor ? s : e;
        setSelection(anchor, target);
        placeCursor(target, false, true);
    } else {
        setSelection(s, e);
        placeCursor(e, false, true);
        m_selectionReference = s;
    }
    return true;
}
