#pragma once

#include "app/const.h"
#include "app/core/applicationdrawevents.h"
#include "app/core/timer.h"
#include "app/util/color.h"
#include "app/util/point.h"
#include "app/util/rect.h"
#include "app/util/size.h"
#include "graphics/text/textwrapoptions.h"
#include "resources/kvml/declarations.h"
#include "script/luaobject.h"
#include "ui/base/csstypes.h"
#include "ui/base/declarations.h"
#include "ui/base/edgesizes.h"
#include "ui/base/flowsiblings.h"
#include "ui/html/htmlboundwidget.h"
#include "ui/base/sizelength.h"
#include "ui/base/uitextevent.h"
#include "ui/base/widgetflags.h"

#include <boost/unordered/unordered_flat_map.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

class FlexRunMemo;

// Text spans a widget answers to; the values are part of the script interface,
// which reads them as 32-bit numbers.
enum WidgetEvents : int32_t
{
    EVENT_TEXT_CLICK = 1,
    EVENT_TEXT_HOVER = 2
};

constexpr WidgetEvents operator|(WidgetEvents a, WidgetEvents b)
{
    return static_cast<WidgetEvents>(static_cast<int32_t>(a) | static_cast<int32_t>(b));
}

// The node of the user-interface tree. Always owned by a shared pointer: the
// tree operations take one to the widget itself and throw std::bad_weak_ptr
// when there is none. A parent and its children, a widget and its layout
// hold each other; only destroy() breaks those cycles.
class UIWidget : public LuaObject, public HtmlBoundWidget
{
public:
    UIWidget();
    ~UIWidget() override;

    UIWidget(const UIWidget&) = delete;
    UIWidget& operator=(const UIWidget&) = delete;

    // Events. The base versions call the script field of the same name;
    // input events answer whether the handler took the event.
    virtual void onStyleApply(const std::string& styleName, const KVMLNodePtr& styleNode);
    virtual void onGeometryChange(const Rect& oldRect, const Rect& newRect);
    virtual void onLayoutUpdate();
    virtual void onFocusChange(bool focused, Fw::FocusReason reason);
    virtual void onChildFocusChange(const UIWidgetPtr& focusedChild, const UIWidgetPtr& unfocusedChild, Fw::FocusReason reason);
    virtual void onHoverChange(bool hovered);
    virtual void onVisibilityChange(bool visible);
    virtual bool onDragEnter(const Point& mousePos);
    virtual bool onDragLeave(const UIWidgetPtr& droppedWidget, const Point& mousePos);
    virtual bool onDragMove(const Point& mousePos, const Point& mouseMoved);
    virtual bool onDrop(const UIWidgetPtr& draggedWidget, const Point& mousePos);
    virtual bool onKeyText(const std::string& keyText);
    virtual bool onKeyDown(uint8_t keyCode, int keyboardModifiers);
    virtual bool onKeyPress(uint8_t keyCode, int keyboardModifiers, int autoRepeatTicks);
    virtual bool onKeyUp(uint8_t keyCode, int keyboardModifiers);
    virtual bool onMousePress(const Point& mousePos, Fw::MouseButton button);
    virtual bool onMouseRelease(const Point& mousePos, Fw::MouseButton button);
    virtual bool onMouseMove(const Point& mousePos, const Point& mouseMoved);
    virtual bool onMouseWheel(const Point& mousePos, Fw::MouseWheelDirection direction);
    virtual bool onClick(const Point& mousePos);
    virtual bool onDoubleClick(const Point& mousePos);
    virtual void onTextHoverChange(const std::string& text, bool hovered);
    virtual void updateTextLayout();
    virtual bool isTextEdit() const { return false; }
    virtual void onTextChange(const std::string& text, const std::string& oldText);
    virtual void onFontChange(const std::string& font);
    virtual void parseCustomStyle(const KVMLNodePtr&) {}

    // Input routing.
    bool propagateOnKeyText(const std::string& keyText);
    bool propagateOnKeyDown(uint8_t keyCode, int keyboardModifiers);
    bool propagateOnKeyPress(uint8_t keyCode, int keyboardModifiers, int autoRepeatTicks);
    bool propagateOnKeyUp(uint8_t keyCode, int keyboardModifiers);
    // Appends the widgets a press, release or wheel at the point reaches,
    // deepest topmost first; the caller's list keeps its storage.
    bool propagateOnMouseEvent(const Point& mousePos, std::vector<UIWidgetPtr>& widgetList, bool checkContainsPoint = true);
    bool propagateOnMouseMove(const Point& mousePos, std::vector<UIWidgetPtr>& widgetList);
    void grabMouse();
    void ungrabMouse();
    void grabKeyboard();
    void ungrabKeyboard();
    UIWidgetPtr getNearestChild(const Point& point) const;

    // Sounds of widget events; the sound manager installs the player.
    using SoundPlayer = std::function<void(int soundId)>;
    static void setSoundPlayer(SoundPlayer player);
    void addSound(int event, int soundId);
    void setClickSound(int soundId) { addSound(SoundTypeClick, soundId); }
    void removeSound(int event);
    void playSound(int event);
    int getSound(int event) const;

    bool hasEventListener(WidgetEvents events) const { return (m_eventListeners & events) != 0; }
    void removeEventListener(WidgetEvents events);

    enum SoundType : int
    {
        SoundTypeNone = 0,
        SoundTypeClick = 1,
        SoundTypeShow = 2
    };
    static constexpr WidgetEvents EVENT_TEXT_CLICK = ::EVENT_TEXT_CLICK;
    static constexpr WidgetEvents EVENT_TEXT_HOVER = ::EVENT_TEXT_HOVER;

    // Lifecycle.
    void destroy();
    bool isDestroyed() const { return hasProperty(FlagDestroyed); }
    const std::string& getSource() const { return m_source; }
    void addOnDestroyCallback(const std::string& name, std::function<void()> callback);
    void removeOnDestroyCallback(const std::string& name);

    // Tree.
    void addChild(const UIWidgetPtr& child);
    void insertChild(int index, const UIWidgetPtr& child);
    void removeChild(const UIWidgetPtr& child);
    // Negative indexes count from the end; a script's -1 arrives wrapped.
    void removeChildByIndex(uint32_t index);
    void setParent(const UIWidgetPtr& parent);
    void moveChildToIndex(const UIWidgetPtr& child, int index);
    void lowerChild(const UIWidgetPtr& child);
    void raiseChild(const UIWidgetPtr& child);
    void lower();
    void raise();
    void lockChild(const UIWidgetPtr& child);
    void unlockChild(const UIWidgetPtr& child);
    void lock();
    void unlock();
    bool isChildLocked(const UIWidgetPtr& child) const;
    bool hasChild(const UIWidgetPtr& child) const;
    void reorderChildren(const std::vector<UIWidgetPtr>& children);
    void destroyChildren();
    void removeChildren();
    void updateChildrenIndexStates();

    // Ids and lookup.
    void setId(std::string_view id);
    void assignHtmlId() override;
    UIWidgetPtr getChildById(std::string_view id) const;
    UIWidgetPtr getChildAfter(const UIWidgetPtr& relativeChild) const;
    UIWidgetPtr getChildBefore(const UIWidgetPtr& relativeChild) const;
    UIWidgetPtr getChildByIndex(int index) const;
    UIWidgetPtr getChildByPos(const Point& position) const;
    UIWidgetPtr getChildByState(Fw::WidgetState state) const;
    UIWidgetPtr getChildByStyleName(std::string_view styleName) const;
    std::string getStyleName() const;
    UIWidgetPtr getRootParent();
    UIWidgetPtr backwardsGetWidgetById(std::string_view id) const;
    UIWidgetPtr recursiveGetChildById(std::string_view id) const;
    UIWidgetPtr recursiveGetChildByPos(const Point& position, bool wantsPhantom) const;
    UIWidgetPtr recursiveGetChildByState(Fw::WidgetState state, bool wantsPhantom) const;
    UIWidgetPtr getHoveredChild() const;
    UIWidgetList recursiveGetChildren() const;
    UIWidgetList recursiveGetChildrenByPos(const Point& position) const;
    UIWidgetList recursiveGetChildrenByMarginPos(const Point& position) const;
    UIWidgetList recursiveGetChildrenByState(Fw::WidgetState state) const;
    UIWidgetList recursiveGetChildrenByStyleName(std::string_view styleName) const;

    // States and properties.
    bool hasState(Fw::WidgetState state) const;
    bool setState(Fw::WidgetState state, bool on);
    void updateState(Fw::WidgetState state, bool value = false);
    void updateStates();
    bool hasProperty(uint64_t flag) const { return (m_propertyFlags & flag) != 0; }
    uint64_t setProperty(uint64_t flag, bool value, bool notify = true);
    uint64_t setPropertyRaw(uint64_t flag, bool value);
    void setEnabled(bool enabled);
    void setVisible(bool visible);
    void setFocusable(bool focusable);
    void setPhantom(bool phantom) { setPropertyRaw(FlagPhantom, phantom); }
    void setDraggable(bool draggable) { setPropertyRaw(FlagDraggable, draggable); }
    void setFixedSize(bool fixed);
    void setClipping(bool clipping) { setProperty(FlagClipping, clipping, false); }
    void setDisplay(DisplayType display);
    void hideChildren();
    void showChildren();
    void applyChildrenIndexStates();
    void updateMiddleState();
    void updateLastState();

    // Focus.
    void focusChild(const UIWidgetPtr& child, Fw::FocusReason reason);
    void focusNextChild(Fw::FocusReason reason, bool rotate = false);
    void focusPreviousChild(Fw::FocusReason reason, bool rotate = false);
    void focus();
    void recursiveFocus(Fw::FocusReason reason);
    void setLastFocusReason(Fw::FocusReason reason) { m_lastFocusReason = reason; }

    // Layout and HTML hooks of the tree.
    void updateLayout();
    void updateParentLayout();
    void refreshHtmlSize(bool siblings);
    void bindRectToParent();
    void updateStyle();
    void repaint();
    std::string getTextByPos(const Point& position);

    // Accessors.
    const std::string& getId() const { return m_id; }
    std::string getHtmlId() const override { return m_htmlId; }
    int getHtmlDocumentId() const { return m_htmlDocumentId; }
    void setHtmlDocumentId(int documentId) { m_htmlDocumentId = documentId; }
    // Where the next child made for this widget goes: negative appends.
    int getHtmlInsertIndex() const { return m_htmlInsertIndex; }
    void setHtmlInsertIndex(int index) { m_htmlInsertIndex = index; }
    const UIWidgetPtr& getParent() const { return m_parent; }
    const UIWidgetList& getChildren() const { return m_children; }
    int getChildCount() const { return static_cast<int>(m_children.size()); }
    int getChildIndex() const { return m_childIndex; }
    // Levels from the topmost ancestor down to this widget, itself included.
    size_t levelsFromTop() const { return m_depth; }
    const UIWidgetList& getLockedChildren() const { return m_lockedChildren; }
    const UIWidgetPtr& getFocusedChild() const { return m_focusedChild; }
    const UILayoutPtr& getLayout() const { return m_layout; }
    const HtmlNodePtr& getHtmlNode() const { return m_htmlNode; }
    void setHtmlNode(const HtmlNodePtr& node) { m_htmlNode = node; }
    const KVMLNodePtr& getStyle() const { return m_style; }
    uint64_t getPropertyFlags() const { return m_propertyFlags; }
    uint32_t getStates() const { return m_states; }
    const Rect& getRect() const { return m_rect; }
    const EdgeSizes& getMargin() const { return m_margin; }
    const EdgeSizes& getPadding() const { return m_padding; }
    OverflowType getOverflow() const { return static_cast<OverflowType>(m_overflow); }
    Fw::AutoFocusPolicy getAutoFocusPolicy() const { return static_cast<Fw::AutoFocusPolicy>(m_autoFocusPolicy); }
    void setAutoFocusPolicy(Fw::AutoFocusPolicy policy) { m_autoFocusPolicy = policy; }
    Fw::FocusReason getLastFocusReason() const { return static_cast<Fw::FocusReason>(m_lastFocusReason); }
    bool isExplicitlyEnabled() const { return hasProperty(FlagExplicitlyEnabled); }
    bool isExplicitlyVisible() const { return hasProperty(FlagExplicitlyVisible); }
    bool isFocusable() const { return hasProperty(FlagFocusable); }
    bool isPhantom() const { return hasProperty(FlagPhantom); }
    bool isClipping() const;
    bool isDraggable() const { return hasProperty(FlagDraggable); }
    bool isFixedSize() const { return hasProperty(FlagFixedSize); }
    bool isVisible() const { return !hasState(Fw::HiddenState); }
    bool isEnabled() const { return !hasState(Fw::DisabledState); }
    bool isFocused() const { return hasState(Fw::FocusState); }
    DisplayType getDisplay() const { return static_cast<DisplayType>(m_display); }
    const Point& getLastClickPosition() const { return m_lastClickPosition; }
    bool isReachableMark() const { return m_reachableMark; }
    void setReachableMark(bool mark) { m_reachableMark = mark; }

    // Geometry.
    bool setRect(const Rect& rect);
    void move(int x, int y);
    void setX(int x) { move(x, m_rect.y1); }
    void setY(int y) { move(m_rect.x1, y); }
    void setPosition(const Point& position) { move(position.x, position.y); }
    void resize(int width, int height);
    void setSize(const Size& size) { resize(size.width, size.height); }
    void setMinSize(const Size& minSize);
    void setMaxSize(const Size& maxSize);
    void setMinWidth(int minWidth) { setMinSize(Size(minWidth, m_minSize.height)); }
    void setMaxWidth(int maxWidth) { setMaxSize(Size(maxWidth, m_maxSize.height)); }
    void setMinHeight(int minHeight) { setMinSize(Size(m_minSize.width, minHeight)); }
    void setMaxHeight(int maxHeight) { setMaxSize(Size(m_maxSize.width, maxHeight)); }
    Rect getPaddingRect() const { return paddingRect(); }
    Rect getMarginRect() const { return marginRect(); }
    Rect getChildrenRect() const;
    void setPlacement(const std::string& placement);
    int getPlacement() const { return m_placement; }
    void disableUpdateTemporarily();
    void scheduleHtmlTask(uint64_t flag);
    const Size& getMinSize() const { return m_minSize; }
    const Size& getMaxSize() const { return m_maxSize; }
    const SizeLength& getWidthLength() const { return m_width; }
    const SizeLength& getHeightLength() const { return m_height; }
    void setDisplayRaw(uint8_t display) { m_display = display; }
    void setInFlexLayout(bool inFlexLayout) { m_inFlexLayout = inFlexLayout; }

    // Anchors and layout hooks.
    UIAnchorLayoutPtr getAnchoredLayout() const;
    void addAnchor(Fw::AnchorEdge anchoredEdge, std::string_view hookedWidgetId, Fw::AnchorEdge hookedEdge);
    void removeAnchor(Fw::AnchorEdge anchoredEdge);
    void fill(std::string_view hookedWidgetId);
    void centerIn(std::string_view hookedWidgetId);
    void breakAnchors();
    bool isAnchored() const;
    std::vector<Fw::AnchorEdge> getAnchors() const;
    Fw::AnchorEdge getAnchorType(Fw::AnchorEdge anchoredEdge) const;
    void clearHtmlAnchors();
    void setLayout(const UILayoutPtr& layout);

    // What layouts read.
    const Point& getVirtualOffset() const { return m_virtualOffset; }
    bool isOnHtml() const { return m_htmlNode != nullptr; }
    uint8_t getPositionType() const { return m_positionType; }
    uint8_t getFloatType() const { return m_floatType; }
    uint8_t getJustifyItems() const { return m_justifyItems; }
    Fw::AlignmentFlag getTextAlign() const { return static_cast<Fw::AlignmentFlag>(m_textAlign); }
    bool isInHtmlFlow() const { return m_inHtmlFlow; }
    const EdgeFlags& getMarginAuto() const { return m_marginAuto; }
    const SizeLength& getLineHeight() const { return m_lineHeight; }
    const SizeLength& getTopLength() const { return m_top; }
    const SizeLength& getRightLength() const { return m_right; }
    const SizeLength& getBottomLength() const { return m_bottom; }
    const SizeLength& getLeftLength() const { return m_left; }
    UIWidgetPtr getNextWidget() const;
    UIWidgetPtr getPrevWidget() const;
    UIWidgetPtr getContainingBlock() const;

    // Lengths and flex values.
    void setSizeFromText(bool isWidth, std::string text);
    void applySizeLength(bool isWidth, uint8_t unit, int32_t value);
    void invalidateFitContentHeights();
    void setLineHeight(std::string text);
    void setInset(std::string_view name, std::string text);
    void setFlex(std::string_view text);
    void setFlexDirection(uint8_t direction);
    void setFlexWrap(uint8_t wrap);
    void setJustifyContent(uint8_t justify);
    void setAlignItems(uint8_t align);
    void setAlignContent(uint8_t align);
    void setRowGap(int gap);
    void setColumnGap(int gap);
    void setGap(int rowGap, int columnGap);
    void setFlexOrder(int order);
    void setFlexGrow(float grow);
    void setFlexShrink(float shrink);
    void setFlexBasis(uint8_t unit, float value);
    void setAlignSelf(uint8_t align);
    const FlexStyle& getFlexStyle();

    // Flexbox layout of the children of a flex or inline-flex page widget.
    void layoutFlex();
    bool isInFlexLayout() const { return m_inFlexLayout; }
    bool isFlexItem() const;
    // Marks the content sizes of every shown descendant as stale.
    void invalidateHtmlSizes();
    // The HTML layout pass of this widget.
    void updateHtmlLayout();
    // Measures the children: raises width to their extent, adds their
    // height; available is the line width (-1: the widget's own). Applies
    // the widget's stale fit-content sizes.
    void measureHtmlContent(int32_t& width, int32_t& height, int32_t available);
    // Cell grid, column widths and row heights of a table widget.
    void layoutHtmlTable();
    int getRowGap() const { return m_rowGap; }
    int getColumnGap() const { return m_columnGap; }
    float getFlexGrow() const { return m_flexGrow; }
    float getFlexShrink() const { return m_flexShrink; }
    const FlexBasis& getFlexBasis() const { return m_flexBasis; }

    // Style application.
    void applyStyle(const KVMLNodePtr& styleNode);
    void setStyle(std::string_view styleName);
    void setStyleFromNode(const KVMLNodePtr& styleNode);
    void mergeStyle(const KVMLNodePtr& styleNode);
    void setOn(bool on);
    void setChecked(bool checked);
    bool isOn() const { return hasState(Fw::OnState); }
    bool isChecked() const { return hasState(Fw::CheckedState); }
    const KVMLNodePtr& getStateStyle() const { return m_stateStyle; }
    void parseBaseStyle(const KVMLNodePtr& styleNode);
    void parseTextStyle(const KVMLNodePtr& styleNode);

    // Base style fields; what they draw comes with widget drawing.
    void setColor(const Color& color);
    void setBorderColor(const Color& color);
    void setBorderWidth(int width);
    void setEventListener(WidgetEvents events);
    const Color& getColor() const { return m_color; }
    const Color& getBackgroundColor() const { return m_backgroundColor; }
    const Color& getBorderColorTop() const { return m_borderColorTop; }
    const EdgeSizes& getBorderWidth() const { return m_borderWidth; }
    uint8_t getBackgroundDrawOrder() const { return m_backgroundDrawOrder; }
    uint8_t getTextDrawOrder() const { return m_textDrawOrder; }
    float getOpacity() const { return m_opacity; }
    uint8_t getClearType() const { return m_clearType; }

    // Text: content, layout, fonts and drawing.
    void setText(std::string_view text, bool dontFireLuaEvent = false);
    void clearText() { setText({}); }
    const std::string& getText() const { return m_text; }
    const std::string& getDrawText() const { return m_layoutText; }
    const Size& getTextSize() const { return m_textSize; }
    const Size& getNaturalTextSize() const { return m_naturalTextSize; }
    const std::vector<Point>& getGlyphPositions() const { return m_glyphPositions; }
    const Point& getTextOffset() const { return m_textOffset; }
    const std::string& getTextOverflowCharacter() const { return m_textOverflowCharacter; }
    uint16_t getTextOverflowLength() const { return m_textOverflowLength; }
    bool isTextWrap() const { return hasProperty(FlagTextWrap); }
    void setTextAlign(Fw::AlignmentFlag align);
    void setTextOffset(const Point& offset);
    void setTextWrap(bool textWrap);
    void setTextAutoResize(bool autoResize);
    void setTextHorizontalAutoResize(bool autoResize);
    void setTextVerticalAutoResize(bool autoResize);
    void setTextOverflowLength(uint16_t length);
    void setTextOverflowCharacter(std::string character);
    void resizeToText();
    // The parent's options for a text node of a page, else the widget's own.
    TextWrapOptions& getTextWrapOptions();
    void applyWhiteSpace();
    void updateNaturalTextSize();

    void setFont(std::string_view name);
    void setTTFFont(std::string_view file, int size, int strokeWidth, const Color& strokeColor);
    void setTTFFontEx(std::string_view file, int size, int strokeWidth, const Color& strokeColor, bool antialias,
                      const std::string& hinting);
    void setStroke(int width, const Color& color);
    std::string getFont() const;
    const std::shared_ptr<BitmapFont>& getFontObject() const { return m_font; }
    const std::string& getTTFFontName() const { return m_ttfFontName; }
    const std::string& getTTFFontFile() const { return m_ttfFontFile; }
    int getTTFFontSize() const { return m_ttfFontSize; }
    int getStrokeWidth() const { return m_strokeWidth; }
    const Color& getStrokeColor() const { return m_strokeColor; }
    void setFontScale(float scale);
    float getFontScale() const { return m_fontScale; }
    const std::string& getTextLang() const { return m_textLang; }

    // Records the text into the calling thread's current draw pool.
    void drawText(const Rect& screenRect);
    float getFontDrawScale() const;

    // Coloured text and clickable spans.
    void setColoredText(std::string_view text, bool dontFireLuaEvent = false);
    const std::vector<std::pair<int, Color>>& getTextColors() const { return m_textColors; }
    void parseTextEvents();
    // The piece without its span markup; its spans join textEvents at their
    // offsets in the final text, baseOffset being where the piece begins.
    std::string stripTextEventMarkup(std::string_view piece, size_t baseOffset);
    void updateGlyphRects();
    void updateGlyphRectsIfValid();
    void buildTextEventAreas(const std::vector<Rect>& glyphRects);
    static void addDottedUnderline(const Rect& area, CoordsBuffer& buffer);
    const std::vector<Rect>& getGlyphRects() const { return m_glyphRects; }
    const std::vector<TextEvent>& getTextEvents() const { return m_textEvents; }
    const std::vector<TextEventArea>& getTextEventAreas() const { return m_textEventAreas; }
    const std::shared_ptr<CoordsBuffer>& getTextUnderlineCoords() const { return m_textUnderlineCoordsBuffer; }

    // Overflow.
    void setOverflow(std::string value);
    void setOverflowType(uint8_t type);
    const UIWidgetPtr& getVerticalScrollBar() const { return m_verticalScrollBar; }

    // Field forms until the style keys land.
    void setPositionType(uint8_t positionType) { m_positionType = positionType; }
    void setFloatType(uint8_t floatType) { m_floatType = floatType; }
    void setClearType(uint8_t clearType) { m_clearType = clearType; }
    void setJustifyItems(uint8_t justifyItems) { m_justifyItems = justifyItems; }
    void setInHtmlFlow(bool inHtmlFlow) { m_inHtmlFlow = inHtmlFlow; }
    void setVirtualOffset(const Point& offset);
    void setMargin(const EdgeSizes& margin) { m_margin = m_authorMargin = margin; }
    void setPadding(const EdgeSizes& padding) { m_padding = padding; }

    UIWidgetPtr self() { return std::static_pointer_cast<UIWidget>(shared_from_this()); }

    // HTML page operations of scripts; nothing on a widget not built from HTML.
    UIWidgetPtr html(const std::string& text);
    UIWidgetPtr append(const std::string& text);
    UIWidgetPtr prepend(const std::string& text);
    UIWidgetPtr insert(int index, const std::string& text);
    UIWidgetPtr querySelector(const std::string& selector);
    std::vector<UIWidgetPtr> querySelectorAll(const std::string& selector);
    uint64_t remove(const std::string& selector);
    // The placement among the siblings, as anchors in the parent's anchor layout.
    void layoutHtmlFlow();
    FlowSiblings scanPrecedingSiblings(uint8_t mode) const;
    // Whether this inline widget wraps below a line; above is that line's tallest.
    bool breaksInlineLine(UIWidget*& above) const;
    // Resolves auto and percent sizes against a content size (-1: unknown).
    void applyAvailableSize(int availableWidth, int availableHeight);
    // Inline-level, with an inline-level sibling in the flow.
    bool hasInlineFlowSiblings() const;

    // Script accessors: one field each, by group. Setters of something
    // visible repaint, of an image rectangle empty the image cache, of a
    // size or margin ask for a layout update.
    bool isActive() const { return hasState(Fw::ActiveState); }
    bool isPressed() const { return hasState(Fw::PressedState); }
    bool isDisabled() const { return hasState(Fw::DisabledState); }
    bool isFirst() const { return hasState(Fw::FirstState); }
    bool isMiddle() const { return hasState(Fw::MiddleState); }
    bool isLast() const { return hasState(Fw::LastState); }
    bool isAlternate() const { return hasState(Fw::AlternateState); }
    bool isDragging() const { return hasState(Fw::DraggingState); }
    bool isHidden() const { return hasState(Fw::HiddenState); }
    bool isHovered(bool includeChildren = false) const;
    bool isChildHovered() const { return getHoveredChild() != nullptr; }
    bool isEffectivelyVisible() const;
    bool isFirstOnStyle() const { return hasProperty(FlagFirstOnStyle); }
    bool isImageSmooth() const { return hasProperty(FlagImageSmooth); }
    bool isImageFixedRatio() const { return hasProperty(FlagImageFixedRatio); }
    bool isImageAutoResize() const { return hasProperty(FlagImageAutoResize); }
    bool isLastChild() const;

    void enable() { setEnabled(true); }
    void disable() { setEnabled(false); }
    void setDisabled(bool disabled) { setEnabled(!disabled); }
    void show() { setVisible(true); }
    void hide() { setVisible(false); }
    void setConditionIf(bool condition);

    UIWidgetPtr getFirstChild() const { return getChildByIndex(1); }
    UIWidgetPtr getLastChild() const { return getChildByIndex(-1); }
    UIWidgetList getReverseChildren() const { return UIWidgetList(m_children.rbegin(), m_children.rend()); }
    bool hasChildren() const { return !m_children.empty(); }
    bool hasAnchoredLayout() const { return getAnchoredLayout() != nullptr; }
    // Without a child, the own index; -1 for a widget that is no child here.
    int getChildIndex(const UIWidgetPtr& child) const;

    int getX() const { return m_rect.x1; }
    int getY() const { return m_rect.y1; }
    Point getPosition() const { return m_rect.topLeft(); }
    int getWidth() const { return m_rect.width(); }
    int getHeight() const { return m_rect.height(); }
    Size getSize() const { return m_rect.size(); }
    Point getCenter() const { return m_rect.center(); }
    int getMinWidth() const { return m_minSize.width; }
    int getMaxWidth() const { return m_maxSize.width; }
    int getMinHeight() const { return m_minSize.height; }
    int getMaxHeight() const { return m_maxSize.height; }
    // A CSS length: pixels, "auto", a percentage.
    void setWidth(std::string width) { setSizeFromText(true, std::move(width)); }
    void setHeight(std::string height) { setSizeFromText(false, std::move(height)); }
    bool containsPoint(const Point& point) const { return m_rect.contains(point); }
    bool containsMarginPoint(const Point& point) const { return marginRect().contains(point); }
    bool containsPaddingPoint(const Point& point) const { return paddingRect().contains(point); }
    bool intersects(Rect rect) const { return m_rect.intersects(rect); }
    bool intersectsMargin(Rect rect) const { return marginRect().intersects(rect); }
    bool intersectsPadding(Rect rect) const { return paddingRect().intersects(rect); }

    int getMarginTop() const { return m_margin.top; }
    int getMarginRight() const { return m_margin.right; }
    int getMarginBottom() const { return m_margin.bottom; }
    int getMarginLeft() const { return m_margin.left; }
    int getPaddingTop() const { return m_padding.top; }
    int getPaddingRight() const { return m_padding.right; }
    int getPaddingBottom() const { return m_padding.bottom; }
    int getPaddingLeft() const { return m_padding.left; }
    void setMargin(int margin);
    void setMarginHorizontal(int margin);
    void setMarginVertical(int margin);
    void setMarginTop(int margin);
    void setMarginRight(int margin);
    void setMarginBottom(int margin);
    void setMarginLeft(int margin);
    void setPadding(int padding);
    void setPaddingHorizontal(int padding);
    void setPaddingVertical(int padding);
    void setPaddingTop(int padding);
    void setPaddingRight(int padding);
    void setPaddingBottom(int padding);
    void setPaddingLeft(int padding);
    void setTop(int top) { setOffsetLength(m_top, top); }
    void setRight(int right) { setOffsetLength(m_right, right); }
    void setBottom(int bottom) { setOffsetLength(m_bottom, bottom); }
    void setLeft(int left) { setOffsetLength(m_left, left); }

    void setBackgroundColor(const Color& color);
    int getBackgroundOffsetX() const { return m_backgroundRect.x1; }
    int getBackgroundOffsetY() const { return m_backgroundRect.y1; }
    Point getBackgroundOffset() const { return m_backgroundRect.topLeft(); }
    int getBackgroundWidth() const { return m_backgroundRect.width(); }
    int getBackgroundHeight() const { return m_backgroundRect.height(); }
    Size getBackgroundSize() const { return m_backgroundRect.size(); }
    Rect getBackgroundRect() const { return m_backgroundRect; }
    void setBackgroundOffsetX(int x);
    void setBackgroundOffsetY(int y);
    void setBackgroundOffset(const Point& offset);
    void setBackgroundWidth(int width);
    void setBackgroundHeight(int height);
    void setBackgroundSize(const Size& size);
    void setBackgroundRect(const Rect& rect);

    void setBorderWidthTop(int width);
    void setBorderWidthRight(int width);
    void setBorderWidthBottom(int width);
    void setBorderWidthLeft(int width);
    void setBorderColorTop(const Color& color);
    void setBorderColorRight(const Color& color);
    void setBorderColorBottom(const Color& color);
    void setBorderColorLeft(const Color& color);
    Color getBorderTopColor() const { return m_borderColorTop; }
    Color getBorderRightColor() const { return m_borderColorRight; }
    Color getBorderBottomColor() const { return m_borderColorBottom; }
    Color getBorderLeftColor() const { return m_borderColorLeft; }
    int getBorderTopWidth() const { return m_borderWidth.top; }
    int getBorderRightWidth() const { return m_borderWidth.right; }
    int getBorderBottomWidth() const { return m_borderWidth.bottom; }
    int getBorderLeftWidth() const { return m_borderWidth.left; }

    Color getIconColor() const { return m_iconColor; }
    void setIconColor(const Color& color);
    int getIconOffsetX() const { return m_iconOffset.x; }
    int getIconOffsetY() const { return m_iconOffset.y; }
    Point getIconOffset() const { return m_iconOffset; }
    void setIconOffsetX(int x);
    void setIconOffsetY(int y);
    void setIconOffset(const Point& offset);
    int getIconWidth() const { return m_iconRect.width(); }
    int getIconHeight() const { return m_iconRect.height(); }
    Size getIconSize() const { return m_iconRect.size(); }
    void setIconWidth(int width);
    void setIconHeight(int height);
    void setIconSize(const Size& size);
    Rect getIconRect() const { return m_iconRect; }
    void setIconRect(const Rect& rect);
    Rect getIconClip() const { return m_iconClipRect; }
    void setIconClip(const Rect& rect);
    Fw::AlignmentFlag getIconAlign() const { return static_cast<Fw::AlignmentFlag>(m_iconAlign); }
    void setIconAlign(Fw::AlignmentFlag align);

    Rect getImageClip() const { return m_imageClipRect; }
    void setImageClip(const Rect& rect);
    int getImageOffsetX() const { return m_imageRect.x1; }
    int getImageOffsetY() const { return m_imageRect.y1; }
    Point getImageOffset() const { return m_imageRect.topLeft(); }
    void setImageOffsetX(int x);
    void setImageOffsetY(int y);
    void setImageOffset(const Point& offset);
    int getImageWidth() const { return m_imageRect.width(); }
    int getImageHeight() const { return m_imageRect.height(); }
    Size getImageSize() const { return m_imageRect.size(); }
    void setImageWidth(int width);
    void setImageHeight(int height);
    void setImageSize(const Size& size);
    void setImageRect(const Rect& rect);
    Color getImageColor() const { return m_imageColor; }
    void setImageColor(const Color& color);
    void setImageFixedRatio(bool fixedRatio);
    void setImageRepeated(bool repeated);
    void setImageSmooth(bool smooth) { setPropertyRaw(FlagImageSmooth, smooth); }
    void setImageAutoResize(bool autoResize) { setPropertyRaw(FlagImageAutoResize, autoResize); }
    int getImageBorderTop() const { return m_imageBorder.top; }
    int getImageBorderRight() const { return m_imageBorder.right; }
    int getImageBorderBottom() const { return m_imageBorder.bottom; }
    int getImageBorderLeft() const { return m_imageBorder.left; }
    void setImageBorder(int border);
    void setImageBorderTop(int border);
    void setImageBorderRight(int border);
    void setImageBorderBottom(int border);
    void setImageBorderLeft(int border);

    // A layer of five: 5 and above draw as 4.
    void setBackgroundDrawOrder(uint8_t order) { m_backgroundDrawOrder = clampDrawOrder(order); }
    void setImageDrawOrder(uint8_t order) { m_imageDrawOrder = clampDrawOrder(order); }
    void setIconDrawOrder(uint8_t order) { m_iconDrawOrder = clampDrawOrder(order); }
    void setTextDrawOrder(uint8_t order) { m_textDrawOrder = clampDrawOrder(order); }
    void setBorderDrawOrder(uint8_t order) { m_borderDrawOrder = clampDrawOrder(order); }
    uint8_t getImageDrawOrder() const { return m_imageDrawOrder; }
    uint8_t getIconDrawOrder() const { return m_iconDrawOrder; }
    uint8_t getBorderDrawOrder() const { return m_borderDrawOrder; }

    void setOpacity(float opacity);
    void setRotation(float degrees);
    void rotate(float degrees) { setRotation(degrees); }

    int getAutoRepeatDelay() const { return m_autoRepeatDelay; }
    void setAutoRepeatDelay(int delay) { m_autoRepeatDelay = static_cast<uint16_t>(delay); }

protected:
    friend class FlexLayout;
    friend class FlexRunMemo;
    friend void computeAndApplyTableColumns(UIWidget* table);
    friend int32_t measureFixedWidth(const UIWidget* widget, int32_t depth);

    // Resizes one side and stores it as computed in this generation.
    void setHtmlSize(bool isWidth, int size);
    // Offsets an absolute widget from its containing block by its margins.
    void placeAbsolute();
    // The flex item's content size along one side, 1-pixel changes kept out.
    void measureFlexItemSide(bool isWidth);
    void anchorToParentByAlign(Fw::AlignmentFlag align);
    void stackBelowPrevious(const UIWidget* previous, bool cleared);
    void placeAfterPrevious(const UIWidget* previous, bool cleared);
    std::string getTableInheritedStyle(const std::string& property) const;
    void layoutInTableCell();
    void layoutAbsoluteFlow();
    // The block-container steps; false when the general steps go on.
    bool layoutInBlockContainer(const FlowSiblings& siblings);
    void layoutGeneralFlow(const FlowSiblings& siblings, uint8_t floatMode);

    void internalDestroy();
    void initBaseStyle();
    void initText();

    // Whether hits and lookups stop at the padding rectangle.
    bool clipsChildren() const;
    Rect paddingRect() const;
    Rect marginRect() const;

    int findChildPosition(const UIWidget* child) const;
    // A state the parent's passes down; `parentValue`, when given, is the
    // parent's new value, which spares the walk to the top.
    bool inheritedState(Fw::WidgetState state, const bool* parentValue) const;
    void updateState(Fw::WidgetState state, bool value, const bool* parentValue);
    // True while this widget applies its style or the UI manager builds a
    // KVUI tree: layout changes then wait for one deferred pass.
    bool defersLayout() const;
    // Levels of the subtree below and including this widget, counted up to
    // `limit` + 1 at most.
    size_t subtreeLevels(size_t limit) const;
    // False, with a traced warning, when the child's subtree would reach
    // deeper below the top than the HTML builder's bound.
    bool fitsBelow(const UIWidget& child, std::string_view operation) const;
    void detachFromOtherParent(const UIWidgetPtr& child);
    // The refusals addChild and insertChild share, warned with `operation`.
    bool acceptsChild(const UIWidgetPtr& child, std::string_view operation, bool refuseDestroyed) const;
    // Sets the parent link and the levels of the subtree below it.
    void linkParent(const UIWidgetPtr& parent);
    // Stores a state bit without restyling.
    void storeStateBit(Fw::WidgetState state, bool on);
    // The inherited states recomputed after a move under a new parent.
    void updateStatesUnderNewParent();
    void renumberChildren(size_t from, size_t to);
    // The layout a widget makes for itself when a child comes.
    virtual void ensureLayout();
    bool canFocusByNavigation(const UIWidgetPtr& child) const;
    void focusAdjacentChild(Fw::FocusReason reason, bool rotate, int step);
    void enableOnly(const UIWidgetPtr& lock);
    // The parent's operation on this widget, when it has a parent.
    void onParent(void (UIWidget::*operation)(const UIWidgetPtr&));
    bool isSelfOrAncestor(const UIWidget* widget) const;
    // The parent's field named by id holds this widget.
    bool parentFieldHoldsSelf(const UIWidget& parent, std::string_view id);
    template<typename... Args>
    bool propagateKey(bool (UIWidget::*propagate)(Args...), bool (UIWidget::*handle)(Args...), std::type_identity_t<Args>... args);
    bool onKeyRepeatDue(uint8_t keyCode, int keyboardModifiers, int autoRepeatTicks);
    void collectChildrenByPos(const Point& position, bool byMargin, UIWidgetList& out) const;
    void raiseGeometryEvent(const Rect& oldRect);
    void parseScriptFields(const KVMLNodePtr& styleNode);
    bool parseBaseKey(const KVMLNodePtr& node);
    void applyMargin(int side, const std::string& text);
    void applyBorder(const KVMLNodePtr& node);
    void applyLayoutKey(const KVMLNodePtr& node);
    void applyAnchorKey(const KVMLNodePtr& node);
    void translateSubtree(int dx, int dy);
    // The margin setters' HTML step: a flex parent lays its items out again.
    void scheduleParentFlexUpdate();
    void setOffsetLength(SizeLength& offset, int pixels);
    // The image border style keys and setters: draw nine-sliced from now on.
    void markImageBordered();
    static uint8_t clampDrawOrder(uint8_t order) { return order > 4 ? 4 : order; }

    std::string m_id;
    std::string m_htmlId;
    int32_t m_htmlDocumentId{ 0 };
    UIWidgetPtr m_parent;
    UIWidgetList m_children;
    HtmlNodePtr m_htmlNode;
    KVMLNodePtr m_style;
    std::string m_source;
    // Wider than a 16-bit index: a list may hold more than 32767 rows.
    int32_t m_childIndex{ -1 };
    // Levels from the topmost ancestor, this widget included.
    uint32_t m_depth{ 1 };
    uint8_t m_eventListeners{ 0 };
    Rect m_rect;
    Point m_virtualOffset;
    Size m_minSize{ -1, -1 };
    Size m_maxSize{ -1, -1 };
    uint8_t m_display{ 2 };
    uint8_t m_displayBeforeCondition{ 2 };
    uint8_t m_floatType{ 0 };
    uint8_t m_clearType{ 0 };
    uint8_t m_justifyItems{ 0 };
    uint8_t m_overflow{ OverflowHidden };
    uint8_t m_positionType{ 0 };
    bool m_inFlexLayout{ false };
    int32_t m_placement{ 0 };
    SizeLength m_width;
    SizeLength m_height;
    SizeLength m_lineHeight;
    SizeLength m_top;
    SizeLength m_right;
    SizeLength m_bottom;
    SizeLength m_left;
    uint8_t m_flexDirection{ 0 };
    uint8_t m_flexWrap{ 0 };
    uint8_t m_justifyContent{ 0 };
    uint8_t m_alignItems{ 0 };
    uint8_t m_alignContent{ 0 };
    int32_t m_rowGap{ 0 };
    int32_t m_columnGap{ 0 };
    int32_t m_flexOrder{ 0 };
    float m_flexGrow{ 0.0f };
    float m_flexShrink{ 1.0f };
    FlexBasis m_flexBasis;
    uint8_t m_alignSelf{ 0 };
    FlexStyle m_flexStyle;
    // Made at the first flex layout of the widget.
    std::shared_ptr<FlexRunMemo> m_flexRunMemo;
    UILayoutPtr m_layout;
    UIWidgetList m_lockedChildren;
    UIWidgetPtr m_focusedChild;
    bool m_inHtmlFlow{ true };
    boost::unordered_flat_map<std::string, UIWidgetPtr> m_childrenById;
    boost::unordered_flat_map<std::string, std::function<void()>> m_onDestroyCallbacks;
    int32_t m_htmlInsertIndex{ -1 };
    Timer m_clickTimer;
    uint8_t m_lastFocusReason{ Fw::ActiveFocusReason };
    uint8_t m_autoFocusPolicy{ Fw::AutoFocusLast };
    uint64_t m_propertyFlags{ 0 };
    std::shared_ptr<PainterShaderProgram> m_shader;
    uint8_t m_backgroundDrawOrder{ 0 };
    uint8_t m_imageDrawOrder{ 0 };
    uint8_t m_iconDrawOrder{ 0 };
    uint8_t m_borderDrawOrder{ 0 };
    KVMLNodePtr m_stateStyle;
    uint32_t m_states{ 0 };
    Color m_color{ Color::white };
    Color m_backgroundColor{ Color::alpha };
    Rect m_backgroundRect;
    std::shared_ptr<Texture> m_iconTexture;
    Color m_iconColor{ Color::white };
    Rect m_iconRect;
    Rect m_iconClipRect;
    uint32_t m_iconAlign{ Fw::AlignNone };
    Color m_borderColorTop;
    Color m_borderColorRight;
    Color m_borderColorBottom;
    Color m_borderColorLeft;
    EdgeSizes m_borderWidth;
    EdgeSizes m_margin;
    // The margins styles and scripts gave: an absolute widget's m_margin
    // carries its insets once placed.
    EdgeSizes m_authorMargin;
    EdgeSizes m_padding;
    EdgeFlags m_marginAuto;
    float m_opacity{ 1.0f };
    float m_rotation{ 0.0f };
    uint16_t m_autoRepeatDelay{ 500 };
    Point m_lastClickPosition;
    bool m_reachableMark{ false };
    uint8_t m_textDrawOrder{ 0 };
    boost::unordered_flat_map<int32_t, int32_t> m_sounds;
    std::shared_ptr<CoordsBuffer> m_imageCoordsBuffer;
    Rect m_imageCachedScreenCoords;
    std::string m_imageSource;
    std::shared_ptr<Texture> m_imageTexture;
    Rect m_imageClipRect;
    Rect m_imageRect;
    Color m_imageColor{ Color::white };
    Point m_iconOffset;
    Timer m_imageAnimationTimer;
    uint32_t m_imageCurrentFrame{ 0 };
    EdgeSizes m_imageBorder;
    Rect m_textCachedScreenCoords;
    Size m_textSize{ -1, -1 };
    Size m_naturalTextSize{ -1, -1 };
    int32_t m_textWrapWidth{ -1 };
    std::vector<Point> m_glyphPositions;
    std::vector<Rect> m_glyphRects;
    std::string m_text;
    std::string m_layoutText;
    uint32_t m_textAlign{ Fw::AlignCenter };
    Point m_textOffset;
    std::string m_textOverflowCharacter;
    std::shared_ptr<BitmapFont> m_font;
    Color m_coloredTextDefaultColor{ Color::white };
    std::shared_ptr<CoordsBuffer> m_textCoordsBuffer;
    float m_fontScale{ 1.0f };
    uint16_t m_textOverflowLength{ 0 };
    std::shared_ptr<CoordsBuffer> m_textUnderlineCoordsBuffer;
    int32_t m_strokeWidth{ 0 };
    Color m_strokeColor{ Color::black };
    std::string m_ttfFontFile;
    std::string m_ttfFontName;
    int32_t m_ttfFontSize{ 0 };
    bool m_ttfAntialias{ true };
    std::string m_ttfHinting{ "normal" };
    const AtlasRegion* m_lastAtlasRegion{ nullptr };
    const AtlasRegion* m_textAtlasRegion{ nullptr };
    const Texture* m_textFontTexture{ nullptr };
    // Text: what the layout derives and the draw caches.
    float getFontLayoutScale() const;
    // Glyph quads of the text are rebuilt at the next draw.
    void invalidateTextCoords();
    static std::shared_ptr<BitmapFont> defaultWidgetFont();
    // What every font change runs after storing the font.
    void fontChanged(std::string_view fontName);
    // Auto-resize from a measured text size; whether the height changed.
    bool resizeByTextSize(const Size& textSize);
    // The plain parts of a coloured text follow the widget colour.
    void recolorText(const Color& color);

    TextWrapOptions m_textWrapOptions;
    std::string m_textLang; // CSS lang of the text, stored only
    std::vector<std::pair<int, Color>> m_textColors;
    std::vector<std::pair<int, Color>> m_layoutTextColors;
    std::vector<std::pair<Color, std::shared_ptr<CoordsBuffer>>> m_coloredTextCoordsBuffers;
    std::vector<TextEvent> m_textEvents;
    std::vector<TextEventArea> m_textEventAreas;
    // The scroll bar made for a scrolling overflow, kept while the widget lives.
    UIWidgetPtr m_verticalScrollBar;

public:
    // Drawing, images, icons and shaders. Drawing only records into the
    // current draw pool; the image quads are kept until they change.
    virtual void draw(const Rect& visibleRect, DrawPoolType drawPane);
    virtual void drawSelf(DrawPoolType drawPane);
    virtual void drawChildren(const Rect& visibleRect, DrawPoolType drawPane);
    void drawBackground(const Rect& screenCoords);
    void drawBorder(const Rect& screenCoords);
    void drawIcon(const Rect& screenCoords);
    void drawImage(const Rect& screenCoords);
    virtual bool hasShader() const { return m_shader != nullptr; }
    void setImageSource(std::string_view source, bool base64 = false);
    void parseImageStyle(const KVMLNodePtr& styleNode);
    void setIcon(const std::string& iconFile);
    virtual void setShader(std::string_view name);
    int getImageTextureWidth() const;
    int getImageTextureHeight() const;
    const std::string& getImageSource() const { return m_imageSource; }
    const std::shared_ptr<Texture>& getImageTexture() const { return m_imageTexture; }
    const std::shared_ptr<Texture>& getIconTexture() const { return m_iconTexture; }
    const std::shared_ptr<PainterShaderProgram>& getShader() const { return m_shader; }
    const Rect& getImageRect() const { return m_imageRect; }
    const Rect& getImageClipRect() const { return m_imageClipRect; }
    const EdgeSizes& getImageBorder() const { return m_imageBorder; }
    const Rect& getIconClipRect() const { return m_iconClipRect; }
    float getRotation() const { return m_rotation; }
    // How often the image quads were built, for tests and benchmarks.
    uint32_t getImageBuildCount() const { return m_imageBuildCount; }

protected:
    // Widgets that make their own picture (the QR code) show it as the image.
    void setImageTexture(const std::shared_ptr<Texture>& texture);
    // The image's rule for a widget without a size or with auto-resize;
    // true when the rectangle changed.
    bool resizeToImage();
    void clearImageCache() { m_imageCachedScreenCoords = Rect(); }
    void buildImageCoords(const Rect& screenCoords, const AtlasRegion* region);

    uint32_t m_imageBuildCount{ 0 };
};
