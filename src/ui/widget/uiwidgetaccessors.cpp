#include "app/stdext/geometryclamp.h"
#include "ui/layout/uilayout.h"
#include "ui/widget/uiwidget.h"

#include <algorithm>

bool UIWidget::isHovered(bool includeChildren) const
{
    if (hasState(Fw::HoverState))
        return true;
    return includeChildren && getHoveredChild() != nullptr;
}

bool UIWidget::isEffectivelyVisible() const
{
    // Hidden only by visibility, a widget still takes its place in the flow.
    return !hasState(Fw::HiddenState) || m_display != DisplayNone;
}

bool UIWidget::isClipping() const
{
    return hasProperty(FlagClipping) || (m_htmlNode && (m_overflow == OverflowScroll || m_overflow == OverflowClip));
}

bool UIWidget::isLastChild() const { return m_parent && m_childIndex == m_parent->getChildCount(); }

void UIWidget::setConditionIf(bool condition)
{
    if (!condition) {
        if (m_display == DisplayNone)
            return;
        m_displayBeforeCondition = m_display;
        setDisplay(DisplayNone);
    } else if (m_display == DisplayNone) {
        setDisplay(static_cast<DisplayType>(m_displayBeforeCondition));
    }
}

int UIWidget::getChildIndex(const UIWidgetPtr& child) const
{
    if (!child)
        return m_childIndex;
    return child->m_parent.get() == this ? child->m_childIndex : -1;
}

void UIWidget::setVirtualOffset(const Point& offset)
{
    m_virtualOffset = stdext::clampGeometry(offset);
    if (m_layout)
        m_layout->update();
}

void UIWidget::scheduleParentFlexUpdate()
{
    if (m_positionType == PositionAbsolute || !m_parent)
        return;
    if (m_parent->m_display == DisplayFlex || m_parent->m_display == DisplayInlineFlex)
        m_parent->scheduleHtmlTask(FlagHtmlUpdatePending);
}

namespace {

enum MarginSides : uint8_t
{
    Top = 1,
    Right = 2,
    Bottom = 4,
    Left = 8,
    Horizontal = Right | Left,
    Vertical = Top | Bottom,
    All = Horizontal | Vertical
};

void setSides(EdgeSizes& edges, uint8_t sides, int value)
{
    value = stdext::clampGeometry(int64_t(value));
    if (sides & Top)
        edges.top = value;
    if (sides & Right)
        edges.right = value;
    if (sides & Bottom)
        edges.bottom = value;
    if (sides & Left)
        edges.left = value;
}

}

// The margin setters share one body: store, drop the auto marks of the sides
// set, relayout the parent, then the flex step.
#define QEN_MARGIN_SETTER(Name, Sides)                      \
    void UIWidget::Name(int margin)                         \
    {                                                       \
        setSides(m_margin, Sides, margin);                  \
        setSides(m_authorMargin, Sides, margin);            \
        if ((Sides) & Top)                                  \
            m_marginAuto.top = false;                       \
        if ((Sides) & Right)                                \
            m_marginAuto.right = false;                     \
        if ((Sides) & Bottom)                               \
            m_marginAuto.bottom = false;                    \
        if ((Sides) & Left)                                 \
            m_marginAuto.left = false;                      \
        updateParentLayout();                               \
        scheduleParentFlexUpdate();                         \
    }
QEN_MARGIN_SETTER(setMargin, All)
QEN_MARGIN_SETTER(setMarginHorizontal, Horizontal)
QEN_MARGIN_SETTER(setMarginVertical, Vertical)
QEN_MARGIN_SETTER(setMarginTop, Top)
QEN_MARGIN_SETTER(setMarginRight, Right)
QEN_MARGIN_SETTER(setMarginBottom, Bottom)
QEN_MARGIN_SETTER(setMarginLeft, Left)
#undef QEN_MARGIN_SETTER

#define QEN_PADDING_SETTER(Name, Sides)       \
    void UIWidget::Name(int padding)          \
    {                                         \
        setSides(m_padding, Sides, padding);  \
        updateLayout();                       \
    }
QEN_PADDING_SETTER(setPadding, All)
QEN_PADDING_SETTER(setPaddingHorizontal, Horizontal)
QEN_PADDING_SETTER(setPaddingVertical, Vertical)
QEN_PADDING_SETTER(setPaddingTop, Top)
QEN_PADDING_SETTER(setPaddingRight, Right)
QEN_PADDING_SETTER(setPaddingBottom, Bottom)
QEN_PADDING_SETTER(setPaddingLeft, Left)
#undef QEN_PADDING_SETTER

void UIWidget::setOffsetLength(SizeLength& offset, int pixels)
{
    offset.unit = SizeLength::Px;
    offset.value = stdext::clampGeometry(int64_t(pixels));
    scheduleHtmlTask(FlagHtmlUpdatePending);
    scheduleHtmlTask(FlagHtmlRelayoutPending);
    updateLayout();
}

void UIWidget::setBackgroundColor(const Color& color)
{
    m_backgroundColor = color;
    repaint();
}

void UIWidget::setBackgroundOffsetX(int x)
{
    m_backgroundRect.x1 = x;
    repaint();
}

void UIWidget::setBackgroundOffsetY(int y)
{
    m_backgroundRect.y1 = y;
    repaint();
}

void UIWidget::setBackgroundOffset(const Point& offset)
{
    m_backgroundRect.moveTo(stdext::clampGeometry(offset));
    repaint();
}

void UIWidget::setBackgroundWidth(int width)
{
    m_backgroundRect.setWidth(stdext::clampGeometry(int64_t(width)));
    repaint();
}

void UIWidget::setBackgroundHeight(int height)
{
    m_backgroundRect.setHeight(stdext::clampGeometry(int64_t(height)));
    repaint();
}

void UIWidget::setBackgroundSize(const Size& size)
{
    m_backgroundRect.resize(stdext::clampGeometry(size));
    repaint();
}

void UIWidget::setBackgroundRect(const Rect& rect)
{
    m_backgroundRect = rect;
    repaint();
}

void UIWidget::setBorderWidthTop(int width)
{
    m_borderWidth.top = width;
    repaint();
}

void UIWidget::setBorderWidthRight(int width)
{
    m_borderWidth.right = width;
    repaint();
}

void UIWidget::setBorderWidthBottom(int width)
{
    m_borderWidth.bottom = width;
    repaint();
}

void UIWidget::setBorderWidthLeft(int width)
{
    m_borderWidth.left = width;
    repaint();
}

void UIWidget::setBorderColorTop(const Color& color)
{
    m_borderColorTop = color;
    repaint();
}

void UIWidget::setBorderColorRight(const Color& color)
{
    m_borderColorRight = color;
    repaint();
}

void UIWidget::setBorderColorBottom(const Color& color)
{
    m_borderColorBottom = color;
    repaint();
}

void UIWidget::setBorderColorLeft(const Color& color)
{
    m_borderColorLeft = color;
    repaint();
}

void UIWidget::setIconColor(const Color& color)
{
    m_iconColor = color;
    repaint();
}

void UIWidget::setIconOffsetX(int x)
{
    m_iconOffset.x = stdext::clampGeometry(int64_t(x));
    repaint();
}

void UIWidget::setIconOffsetY(int y)
{
    m_iconOffset.y = stdext::clampGeometry(int64_t(y));
    repaint();
}

void UIWidget::setIconOffset(const Point& offset)
{
    m_iconOffset = stdext::clampGeometry(offset);
    repaint();
}

void UIWidget::setIconWidth(int width)
{
    m_iconRect.setWidth(stdext::clampGeometry(int64_t(width)));
    repaint();
}

void UIWidget::setIconHeight(int height)
{
    m_iconRect.setHeight(stdext::clampGeometry(int64_t(height)));
    repaint();
}

void UIWidget::setIconSize(const Size& size)
{
    m_iconRect.resize(stdext::clampGeometry(size));
    repaint();
}

void UIWidget::setIconRect(const Rect& rect)
{
    m_iconRect = stdext::clampGeometry(rect);
    repaint();
}

void UIWidget::setIconClip(const Rect& rect)
{
    m_iconClipRect = rect;
    repaint();
}

void UIWidget::setIconAlign(Fw::AlignmentFlag align)
{
    m_iconAlign = align;
    repaint();
}

void UIWidget::setImageClip(const Rect& rect)
{
    m_imageClipRect = rect;
    clearImageCache();
}

void UIWidget::setImageOffsetX(int x)
{
    m_imageRect.x1 = stdext::clampGeometry(int64_t(x));
    clearImageCache();
}

void UIWidget::setImageOffsetY(int y)
{
    m_imageRect.y1 = stdext::clampGeometry(int64_t(y));
    clearImageCache();
}

void UIWidget::setImageOffset(const Point& offset)
{
    m_imageRect.moveTo(stdext::clampGeometry(offset));
    clearImageCache();
}

void UIWidget::setImageWidth(int width)
{
    m_imageRect.setWidth(stdext::clampGeometry(int64_t(width)));
    clearImageCache();
}

void UIWidget::setImageHeight(int height)
{
    m_imageRect.setHeight(stdext::clampGeometry(int64_t(height)));
    clearImageCache();
}

void UIWidget::setImageSize(const Size& size)
{
    m_imageRect.resize(stdext::clampGeometry(size));
    clearImageCache();
}

void UIWidget::setImageRect(const Rect& rect)
{
    m_imageRect = stdext::clampGeometry(rect);
    clearImageCache();
}

void UIWidget::setImageColor(const Color& color)
{
    m_imageColor = color;
    clearImageCache();
}

void UIWidget::setImageFixedRatio(bool fixedRatio)
{
    setPropertyRaw(FlagImageFixedRatio, fixedRatio);
    clearImageCache();
}

void UIWidget::setImageRepeated(bool repeated)
{
    setPropertyRaw(FlagImageRepeated, repeated);
    clearImageCache();
}

void UIWidget::markImageBordered()
{
    setPropertyRaw(FlagImageBordered, true);
    clearImageCache();
}

void UIWidget::setImageBorder(int border)
{
    m_imageBorder = { border, border, border, border };
    markImageBordered();
}

void UIWidget::setImageBorderTop(int border)
{
    m_imageBorder.top = border;
    markImageBordered();
}

void UIWidget::setImageBorderRight(int border)
{
    m_imageBorder.right = border;
    markImageBordered();
}

void UIWidget::setImageBorderBottom(int border)
{
    m_imageBorder.bottom = border;
    markImageBordered();
}

void UIWidget::setImageBorderLeft(int border)
{
    m_imageBorder.left = border;
    markImageBordered();
}

void UIWidget::setOpacity(float opacity)
{
    // NaN fails both comparisons of clamp's contract: read it as 0.
    m_opacity = opacity > 0.0f ? std::min(opacity, 1.0f) : 0.0f;
    repaint();
}

void UIWidget::setRotation(float degrees)
{
    m_rotation = degrees;
    repaint();
}
