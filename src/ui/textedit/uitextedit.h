#pragma once

#include "ui/widget/uiwidget.h"

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

// A widget whose text the user edits. Positions are byte offsets into the
// UTF-8 text, kept on the first byte of a character. The displayed text is
// the text masked and wrapped; two maps lead between the two.
class UITextEdit : public UIWidget
{
public:
    enum Flag : uint32_t
    {
        TextHidden = 1u << 0,
        ShiftNavigation = 1u << 1,
        Multiline = 1u << 2,
        CursorInView = 1u << 3,
        CursorVisible = 1u << 4,
        Editable = 1u << 5,
        ChangeCursorImage = 1u << 6,
        AutoScroll = 1u << 8,
        Selectable = 1u << 9,
        SelectionDirty = 1u << 10,
    };

    // The system clipboard in UTF-8; tests put a fake in its place.
    struct Clipboard
    {
        std::function<std::string()> read;
        std::function<void(const std::string&)> write;
    };
    static void setClipboard(Clipboard clipboard);

    UITextEdit();

    // Cursor and selection.
    void setCursorPos(int pos, bool focusCursor = true) { placeCursor(pos, false, focusCursor); }
    int getCursorPos() const { return m_cursorPos; }
    void setSelection(int start, int end);
    int getSelectionStart() const { return m_selectionStart; }
    int getSelectionEnd() const { return m_selectionEnd; }
    // Clamped to the text: a selection that a shorter text (set while
    // selecting was off) left holding nothing is none.
    bool hasSelection() const { return selectedLength() > 0; }
    std::string getSelection() const;
    void selectAll() { setSelection(0, textLength()); }
    void clearSelection() { setSelection(0, 0); }
    void moveCursorHorizontally(bool right);
    void moveCursorVertically(bool up);
    void blinkCursor();
    int getTextPos(const Point& pos) const;

    // Editing; none of these asks `editable`, the key bindings do.
    void appendText(std::string_view text);
    void appendCharacter(char c);
    void paste(std::string_view text);
    void deleteSelection();
    void removeCharacter(bool right);
    void del(bool right);
    std::string copy();
    std::string cut();
    void wrapText();

    // Switches.
    void setTextHidden(bool hidden);
    bool isTextHidden() const { return hasFlag(TextHidden); }
    void setMultiline(bool on) { setFlag(Multiline, on); }
    bool isMultiline() const { return hasFlag(Multiline); }
    void setEditable(bool on) { setFlag(Editable, on); }
    bool isEditable() const { return hasFlag(Editable); }
    void setSelectable(bool on) { setFlag(Selectable, on); }
    bool isSelectable() const { return hasFlag(Selectable); }
    void setCursorVisible(bool on) { setFlag(CursorVisible, on); }
    bool isCursorVisible() const { return hasFlag(CursorVisible); }
    void setChangeCursorImage(bool on) { setFlag(ChangeCursorImage, on); }
    bool isChangingCursorImage() const { return hasFlag(ChangeCursorImage); }
    void setShiftNavigation(bool on) { setFlag(ShiftNavigation, on); }
    bool isShiftNavigation() const { return hasFlag(ShiftNavigation); }
    void setAutoScroll(bool on) { setFlag(AutoScroll, on); }
    bool isCursorInView() const { return hasFlag(CursorInView); }
    bool isSelectionDirty() const { return hasFlag(SelectionDirty); }
    void setMaxLength(uint32_t maxLength) { m_maxLength = maxLength; }
    uint32_t getMaxLength() const { return m_maxLength; }
    void setValidCharacters(std::string_view characters) { m_validCharacters = characters; }
    void setPlaceholder(std::string placeholder) { m_placeholder = std::move(placeholder); }
    const std::string& getPlaceholder() const { return m_placeholder; }
    void setSelectionColor(const Color& color) { m_selectionColor = color; }
    const Color& getSelectionColor() const { return m_selectionColor; }
    void setSelectionBackgroundColor(const Color& color) { m_selectionBackgroundColor = color; }
    const Color& getSelectionBackgroundColor() const { return m_selectionBackgroundColor; }

    // Text window.
    void setTextVirtualOffset(const Point& offset);
    const Point& getTextVirtualOffset() const { return m_textVirtualOffset; }
    const Size& getTextVirtualSize() const { return m_textVirtualSize; }
    const Size& getTextTotalSize() const { return m_textTotalSize; }
    const std::string& getDisplayedText() const { return m_displayedIsText ? m_text : m_displayedText; }

    // The layout as built by the last update.
    const std::vector<int>& getTextToDisplay() const
    {
        fillIdentityMaps();
        return m_textToDisplay;
    }
    const std::vector<int>& getDisplayToText() const
    {
        fillIdentityMaps();
        return m_displayToText;
    }
    const std::vector<uint16_t>& getGlyphCodes() const;
    const std::vector<std::pair<Rect, Rect>>& getGlyphRects() const { return m_editGlyphRects; }
    const Rect& getDrawArea() const { return m_drawArea; }

    void updateDisplayedText();
    void updateTextArea(bool focusCursor, bool fromDraw);

    // Drawing and style.
    void drawSelf(DrawPoolType drawPane) override;
    void onStyleApply(const std::string& styleName, const KVMLNodePtr& styleNode) override;
    void setPlaceholderFont(std::string_view name);
    const std::shared_ptr<BitmapFont>& getPlaceholderFont() const { return m_placeholderFont; }
    const Color& getPlaceholderColor() const { return m_placeholderColor; }
    uint32_t getPlaceholderAlign() const { return m_placeholderAlign; }
    const std::vector<Rect>& getSelectionRects() const { return m_selectionRects; }

    bool isTextEdit() const override { return true; }
    void updateTextLayout() override;
    virtual void onTextAreaUpdate(const Point& offset, const Size& virtualSize, const Size& totalSize);

protected:
    void onGeometryChange(const Rect& oldRect, const Rect& newRect) override;
    void onFocusChange(bool focused, Fw::FocusReason reason) override;
    void onHoverChange(bool hovered) override;
    bool onKeyText(const std::string& keyText) override;
    bool onKeyPress(uint8_t keyCode, int keyboardModifiers, int autoRepeatTicks) override;
    bool onMousePress(const Point& mousePos, Fw::MouseButton button) override;
    bool onMouseRelease(const Point& mousePos, Fw::MouseButton button) override;
    bool onMouseMove(const Point& mousePos, const Point& mouseMoved) override;
    bool onDoubleClick(const Point& mousePos) override;
    void onTextChange(const std::string& text, const std::string& oldText) override;

private:
    struct Line
    {
        int start{ 0 };
        int end{ 0 };
        int top{ INT_MIN };
        int bottom{ INT_MIN };
        int left{ INT_MAX };
        int right{ INT_MIN };
        bool hasGlyph{ false };
    };

    // A line of the laid text, which keeps its own glyphs so that an edit
    // moves no other line's data: codes and x positions of its bytes, the
    // line feed included; edges from the top of its row (row k at k times
    // the line step).
    struct LaidLine
    {
        int start{ 0 };
        int end{ 0 };
        int top{ 0 };
        int bottom{ 0 };
        int left{ INT_MAX };
        int right{ INT_MIN };
        bool hasGlyph{ false };
        int width{ 0 };
        std::vector<uint16_t> codes;
        std::vector<int> xs;
    };

    // Where a glyph's box lies from its position.
    struct Cell
    {
        Point offset;
        Size size;
        bool blank{ false };
    };

    // What the glyph rectangles of the last full update were built from.
    struct LayoutKey
    {
        const BitmapFont* font{ nullptr };
        const Texture* texture{ nullptr };
        const AtlasRegion* atlas{ nullptr };
        Rect rect;
        Point textOffset;
        std::tuple<int, int, int, int> padding;
        uint32_t align{ 0 };
        Point offset;

        bool operator==(const LayoutKey&) const = default;
    };

    // A change of the text that the editing operations made: `removed`
    // bytes at `at` replaced by `inserted` bytes; `at` -1 is none.
    struct Edit
    {
        int at{ -1 };
        int removed{ 0 };
        int inserted{ 0 };
    };

    LayoutKey layoutKey() const;
    // The text with `removed` bytes at `at` replaced, so that only the
    // lines the change touched are laid again.
    void replaceText(int at, int removed, std::string_view inserted);
    // Re-lays the lines the edit touched; false when the whole text must be.
    bool relayEdit(const Edit& edit);
    // Decodes and lays the whole displayed text into glyphs and lines; the text box.
    Size layGlyphs();
    // Scrolls, clips and fills the glyph rectangles of the window.
    void placeInWindow(const Size& box, bool focusCursor, bool fromDraw);
    static bool startsCharacter(std::string_view text, int pos);
    void fillIdentityMaps() const;
    bool moveCursorInLayout(bool focusCursor, bool fromDraw);
    // Scrolls offset to the cursor when asked; whether the cursor is in view.
    bool followCursor(Point& offset, bool focusCursor) const;
    // The index ranges of the glyphs near the window, into m_filledGlyphs.
    void collectGlyphsInView(int glyphCount, const Point& shift, const Size& window);
    // The laid lines: where each starts and ends in the displayed text, and
    // the one that holds a displayed index.
    int lineStart(size_t k) const { return m_laid[k].start + (k >= m_shiftFrom ? m_shiftBy : 0); }
    int lineEnd(size_t k) const { return m_laid[k].end + (k >= m_shiftFrom ? m_shiftBy : 0); }
    int lineTop(size_t k) const { return static_cast<int>(k) * lineStep() + m_laid[k].top; }
    int lineBottom(size_t k) const { return static_cast<int>(k) * lineStep() + m_laid[k].bottom; }
    int lineStep() const;
    size_t lineAt(int index) const;
    // Lines before k hold their true offsets, the later ones m_shiftBy less.
    void settleLinesBefore(size_t k);
    // Splits the positions and codes of a full layout into m_laid.
    void buildLaidLines(int glyphCount);
    void measureLine(LaidLine& line, const Size& largestCell) const;
    int lineWidth(const LaidLine& line, int start) const;
    void countWidth(int width, int by);
    // Edges of the lines from `from` up to `through`, and of the empty
    // lines after, which take theirs from the line before.
    void finishLaidLines(size_t from, size_t through);
    // How many displayed bytes have a glyph position.
    int laidLength() const;
    Cell cellOf(int code) const;
    void placeLineFeeds();
    bool hasFlag(uint32_t flag) const { return (m_flags & flag) != 0; }
    void setFlag(uint32_t flag, bool on) { m_flags = on ? (m_flags | flag) : (m_flags & ~flag); }
    int textLength() const { return static_cast<int>(m_text.size()); }
    int snapToCharacter(int pos) const;
    int clampToText(int pos) const { return std::clamp(pos, 0, textLength()); }
    int displayIndexOfCursor(int limit) const;
    int toText(int displayIndex) const;
    void placeCursor(int pos, bool keepPreferredX, bool focusCursor);
    void extendSelectionTo(int anchorBefore);
    void deleteWordBeforeCursor();
    int selectedLength() const;
    bool acceptsInsertion(std::string_view text) const;
    void insertAtCursor(std::string_view text);
    void cutLines(std::vector<Line>& lines) const;
    void moveToLineEdge(bool end, bool keepSelection);
    void restartBlink();
    // The drawing's line table in screen coordinates, into m_lines.
    void cutDrawLines(int glyphCount);
    void drawSelection(int glyphCount, bool rebuild);
    void drawCursor(int glyphCount);
    void showTextCursor(bool hovered);
    std::string readClipboard() const;
    void writeClipboard(const std::string& text) const;

    std::string m_validCharacters;
    uint32_t m_maxLength{ 0 };
    Rect m_drawArea{ 0, 0, -1, -1 };
    Point m_textVirtualOffset;
    Size m_textVirtualSize{ -1, -1 };
    Size m_textTotalSize{ -1, -1 };
    int64_t m_cursorTicks{ 0 };
    uint32_t m_flags{ CursorInView | CursorVisible | Editable | ChangeCursorImage | AutoScroll | Selectable | SelectionDirty };
    int32_t m_selectionReference{ 0 };
    int32_t m_selectionStart{ 0 };
    int32_t m_selectionEnd{ 0 };
    int32_t m_cursorPos{ 0 };
    int32_t m_cursorPreferredX{ -1 };
    // Empty stands for the identity (read through the getters).
    mutable std::vector<int> m_textToDisplay;
    mutable std::vector<int> m_displayToText;
    Color m_selectionColor{ Color::white };
    Color m_selectionBackgroundColor{ Color::black };
    std::vector<std::pair<Rect, Rect>> m_editGlyphRects;
    std::vector<std::pair<Rect, Rect>> m_selectedGlyphRects;
    std::vector<Rect> m_selectionRects;
    std::string m_displayedText;
    bool m_displayedIsText{ false };
    // Joined from the laid lines when asked.
    mutable std::vector<uint16_t> m_glyphCodes;
    mutable bool m_glyphCodesJoined{ false };
    std::string m_placeholder;
    Color m_placeholderColor{ 0xa0, 0xa0, 0xa0, 0xff };
    uint32_t m_placeholderAlign{ Fw::AlignLeftCenter };
    std::shared_ptr<BitmapFont> m_placeholderFont;
    // Scratch kept between updates so typing does not allocate.
    std::vector<Line> m_lines;
    std::vector<LaidLine> m_laid;
    size_t m_shiftFrom{ 0 };
    int m_shiftBy{ 0 };
    // How many laid lines have each width, by width; the widest is the
    // text box's. Few widths recur, and a sorted vector keeps its room.
    std::vector<std::pair<int, int>> m_widthCounts;
    std::vector<uint16_t> m_tailCodes;
    bool m_layoutBuilt{ false };
    LayoutKey m_builtKey;
    std::vector<std::pair<int, Color>> m_builtColors;
    // Only these glyphs hold rectangles; every other one is empty.
    std::vector<std::pair<int, int>> m_filledGlyphs;
    std::vector<int> m_charStarts;
    std::vector<uint16_t> m_addedCodes;
    Edit m_pendingEdit;
    // The displayed text changed since the glyphs were laid.
    bool m_layoutStale{ true };
};

using UITextEditPtr = std::shared_ptr<UITextEdit>;
