#include "ui/layout/flexrunmemo.h"

#include "ui/base/csstypes.h"
#include "ui/layout/flexlayout.h"
#include "ui/layout/flexremeasure.h"
#include "ui/base/htmldisplay.h"
#include "ui/htmllayout/htmlnodestyle.h"
#include "ui/htmllayout/htmltasks.h"
#include "ui/base/uiflexkeywords.h"
#include "ui/html/htmlnode.h"
#include "ui/widget/uiwidget.h"
#include "ui/base/widgetflags.h"

#include <cstring>
#include <typeinfo>

namespace {

using htmldisplay::isContentUnit;

}

void FlexRunMemo::fillBox(const UIWidget& child, Box& box)
{
    std::memset(static_cast<void*>(&box), 0, sizeof(Box));
    box.widget = &child;
    box.rect = child.m_rect;
    box.width = child.m_width;
    box.height = child.m_height;
    box.margin = child.m_margin;
    box.padding = child.m_padding;
    box.border = child.m_borderWidth;
    box.marginAuto = child.m_marginAuto;
    box.minSize = child.m_minSize;
    box.maxSize = child.m_maxSize;
    box.flags = child.m_propertyFlags;
    box.textSize = child.m_textSize;
    box.textOffset = child.m_textOffset;
    box.font = child.m_font.get();
    box.fontScale = child.getFontLayoutScale();
    box.textAlign = child.m_textAlign;
    box.order = child.m_flexOrder;
    box.grow = child.m_flexGrow;
    box.shrink = child.m_flexShrink;
    box.basisUnit = child.m_flexBasis.unit;
    box.basisValue = child.m_flexBasis.value;
    box.alignSelf = child.m_alignSelf;
    box.display = child.m_display;
    box.positionType = child.m_positionType;
    box.floatType = child.m_floatType;
    box.eventListeners = child.m_eventListeners;
    box.inHtmlFlow = child.m_inHtmlFlow;
}

void FlexRunMemo::fillContainer(const UIWidget& c, Container& k)
{
    std::memset(static_cast<void*>(&k), 0, sizeof(Container));
    k.rect = c.m_rect;
    k.margin = c.m_margin;
    k.padding = c.m_padding;
    k.minSize = c.m_minSize;
    k.maxSize = c.m_maxSize;
    k.display = c.m_display;
    k.positionType = c.m_positionType;
    k.flexDirection = c.m_flexDirection;
    k.flexWrap = c.m_flexWrap;
    k.justifyContent = c.m_justifyContent;
    k.alignItems = c.m_alignItems;
    k.alignContent = c.m_alignContent;
    k.rowGap = c.m_rowGap;
    k.columnGap = c.m_columnGap;
    k.widthUnit = c.m_width.unit;
    k.heightUnit = c.m_height.unit;
    k.widthValue = c.m_width.value;
    k.heightValue = c.m_height.value;
    k.parent = c.m_parent.get();
    k.parentDisplay = c.m_parent ? c.m_parent->m_display : 0;
    k.parentDirection = c.m_parent ? c.m_parent->m_flexDirection : 0;
    k.availableWidth = FlexLayout::availableWidthAbove(c);
    k.generation = g_htmlLayoutGeneration;
    k.depth = flexDepth();
    k.destroyed = c.isDestroyed();
}

bool FlexRunMemo::isPlainBox(const UIWidgetPtr& child)
{
    // Their pass, measuring and text layout read the values kept here and
    // write nothing outside them; a widget class of its own may do more in
    // its overrides.
    if (!child)
        return false;
    const UIWidget& widget = *child;
    if (typeid(widget) != typeid(UIWidget) || !child->m_children.empty() || !child->m_text.empty() ||
        child->m_layout || child->m_inFlexLayout || child->m_positionType == PositionAbsolute)
        return false;
    const uint8_t display = child->m_display;
    if (display == DisplayFlex || display == DisplayInlineFlex || (display >= DisplayTable && display <= DisplayTableCaption))
        return false;
    return !child->m_htmlNode || child->m_htmlNode->isElement();
}

bool FlexRunMemo::sameState(const State& a, const State& b)
{
    return a.boxes.size() == b.boxes.size() && std::memcmp(&a.container, &b.container, sizeof(Container)) == 0 &&
           (a.boxes.empty() || std::memcmp(a.boxes.data(), b.boxes.data(), a.boxes.size() * sizeof(Box)) == 0);
}

bool FlexRunMemo::capture(const UIWidget& c, State& state)
{
    // Long rows are left to run: keeping them would cost more than it saves.
    constexpr size_t MaxBoxes = 128;
    const size_t count = c.m_children.size();
    if (c.m_positionType == PositionAbsolute || count > MaxBoxes || (count > 0 && !isPlainBox(c.m_children.front())))
        return false;
    if (state.boxes.size() != count)
        state.boxes.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const UIWidgetPtr& child = c.m_children[i];
        if (!isPlainBox(child))
            return false;
        fillBox(*child, state.boxes[i]);
    }
    fillContainer(c, state.container);
    return true;
}

bool FlexRunMemo::readCss(const UIWidget& c, Css& css)
{
    const bool horizontal = c.m_flexDirection == FlexDirectionRow || c.m_flexDirection == FlexDirectionRowReverse;
    css.cross.resize(c.m_children.size());
    for (size_t i = 0; i < c.m_children.size(); ++i) {
        const UIWidget& child = *c.m_children[i];
        const HtmlNode* node = child.m_htmlNode.get();
        if (node && htmlnodestyle::inheritsText(*node))
            return false;
        const SizeLength& cross = horizontal ? child.m_height : child.m_width;
        css.cross[i] = isContentUnit(cross.unit) ? 0 : (htmlnodestyle::isCssAuto(node, horizontal ? "height" : "width") ? 1 : 2);
    }
    css.widthAuto = htmlnodestyle::isCssAuto(c.m_htmlNode.get(), "width");
    return true;
}

bool FlexRunMemo::matches(const UIWidget& c, const State& state)
{
    const size_t count = c.m_children.size();
    if (state.boxes.size() != count)
        return false;
    Box box;
    for (size_t i = 0; i < count; ++i) {
        const UIWidgetPtr& child = c.m_children[i];
        if (!isPlainBox(child))
            return false;
        fillBox(*child, box);
        if (std::memcmp(&box, &state.boxes[i], sizeof(Box)) != 0)
            return false;
    }
    Container container;
    fillContainer(c, container);
    return std::memcmp(&container, &state.container, sizeof(Container)) == 0;
}

bool FlexRunMemo::skips(const UIWidget& container)
{
    m_beforeValid = capture(container, m_before);
    if (!m_beforeValid)
        return false;
    for (size_t i = 0; i < Kept; ++i) {
        if (m_unchangedValid[i] && sameState(m_before, m_unchanged[i]))
            return readCss(container, m_css) && m_css == m_unchangedCss[i];
    }
    return false;
}

void FlexRunMemo::record(const UIWidget& container)
{
    // A run changes no CSS, so what is read now held when it started.
    if (!m_beforeValid || !matches(container, m_before) || !readCss(container, m_css))
        return;
    std::swap(m_unchanged[m_next], m_before);
    std::swap(m_unchangedCss[m_next], m_css);
    m_unchangedValid[m_next] = true;
    m_next = (m_next + 1) % Kept;
    m_beforeValid = false;
}
