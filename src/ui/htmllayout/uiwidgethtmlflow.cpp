#include "ui/base/htmldisplay.h"
#include "ui/html/htmlnode.h"
#include "ui/widget/uiwidget.h"

#include <algorithm>

using namespace htmldisplay;

// Widgets of a page are tied to their parent and preceding siblings by
// anchors; the parent's anchor layout turns them into rectangles.

namespace {

bool isInFlow(const UIWidget& widget)
{
    return widget.getDisplay() != DisplayNone && widget.isInHtmlFlow() && widget.getPositionType() != PositionAbsolute;
}

bool isInline(const UIWidget* widget)
{
    return widget && isInlineLevel(widget->getDisplay());
}

constexpr std::string_view Parent = "parent";

// The parent's justify-items.
constexpr uint8_t JustifyItemsCenter = 1;
constexpr uint8_t JustifyItemsStart = 2;
constexpr uint8_t JustifyItemsEnd = 3;

}

FlowSiblings UIWidget::scanPrecedingSiblings(uint8_t mode) const
{
    FlowSiblings siblings;
    if (!m_parent || m_positionType == PositionAbsolute)
        return siblings;
    bool lineHasTop = false;
    int lineTop = 0;
    int tallestHeight = 0;
    int32_t index = -1;
    for (const auto& child : m_parent->m_children) {
        ++index;
        if (child.get() == this)
            break;
        if (!isInFlow(*child))
            continue;
        switch (child->m_floatType) {
            case FloatNone:
                siblings.previous = child.get();
                siblings.previousIndex = index;
                if (mode == 0)
                    siblings.sameKind = child.get();
                if (isInlineLevel(child->m_display)) {
                    if (!lineHasTop) {
                        lineHasTop = true;
                        lineTop = child->m_rect.y1;
                    } else if (lineTop < child->m_rect.y1) {
                        siblings.lineWidth = 0;
                        siblings.lineTallest = nullptr;
                        lineTop = child->m_rect.y1;
                    }
                    siblings.lineWidth += child->m_rect.width() + child->m_margin.left + child->m_margin.right +
                                          child->m_padding.left + child->m_padding.right;
                    const int height = child->m_rect.height() + child->m_margin.top + child->m_margin.bottom +
                                       child->m_padding.top + child->m_padding.bottom;
                    if (!siblings.lineTallest || height > tallestHeight) {
                        siblings.lineTallest = child.get();
                        tallestHeight = height;
                    }
                } else {
                    siblings.lineWidth = 0;
                    siblings.lineTallest = nullptr;
                    lineHasTop = false;
                }
                break;
            case FloatLeft:
            case FloatInlineStart:
                siblings.lastLeftFloat = child.get();
                siblings.leftFloatIndex = index;
                if (mode == 1)
                    siblings.sameKind = child.get();
                break;
            case FloatRight:
            case FloatInlineEnd:
                siblings.lastRightFloat = child.get();
                siblings.rightFloatIndex = index;
                if (mode == 2)
                    siblings.sameKind = child.get();
                break;
            default:
                break;
        }
    }
    siblings.hasLeftFloat = siblings.lastLeftFloat != nullptr;
    siblings.hasRightFloat = siblings.lastRightFloat != nullptr;
    return siblings;
}

bool UIWidget::breaksInlineLine(UIWidget*& above) const
{
    above = nullptr;
    if (!m_parent)
        return false;
    const int contentWidth = m_parent->m_rect.width() - m_parent->m_padding.left - m_parent->m_padding.right;
    if (contentWidth <= 0)
        return false;
    int lineWidth = 0;
    UIWidget* tallest = nullptr;
    int tallestHeight = 0;
    UIWidget* tallestAbove = nullptr;
    for (const auto& child : m_parent->m_children) {
        if (!isInFlow(*child) || child->m_floatType != FloatNone)
            continue;
        if (!isInlineLevel(child->m_display)) {
            lineWidth = 0;
            tallest = tallestAbove = nullptr;
            if (child.get() == this)
                return false;
            continue;
        }
        const int outerWidth = std::max(0, child->m_rect.width()) + child->m_margin.left + child->m_margin.right;
        const int outerHeight = child->m_rect.height() + child->m_margin.top + child->m_margin.bottom;
        bool wrapped = false;
        if (lineWidth < 1 || lineWidth + outerWidth <= contentWidth) {
            lineWidth += outerWidth;
            if (!tallest || outerHeight > tallestHeight) {
                tallest = child.get();
                tallestHeight = outerHeight;
            }
        } else {
            tallestAbove = tallest;
            lineWidth = outerWidth;
            tallest = child.get();
            tallestHeight = outerHeight;
            wrapped = true;
        }
        if (child.get() == this) {
            if (wrapped && tallestAbove) {
                above = tallestAbove;
                return true;
            }
            return false;
        }
    }
    return false;
}

void UIWidget::anchorToParentByAlign(Fw::AlignmentFlag align)
{
    if (align == Fw::AlignCenter)
        addAnchor(Fw::AnchorHorizontalCenter, Parent, Fw::AnchorHorizontalCenter);
    else if (align == Fw::AlignRight)
        addAnchor(Fw::AnchorRight, Parent, Fw::AnchorRight);
    else
        addAnchor(Fw::AnchorLeft, Parent, Fw::AnchorLeft);
}

void UIWidget::stackBelowPrevious(const UIWidget* previous, bool cleared)
{
    addAnchor(Fw::AnchorLeft, Parent, Fw::AnchorLeft);
    addAnchor(Fw::AnchorRight, Parent, Fw::AnchorRight);
    if (!previous)
        addAnchor(Fw::AnchorTop, Parent, Fw::AnchorTop);
    else if (!cleared)
        addAnchor(Fw::AnchorTop, previous->m_id, Fw::AnchorBottom);
}

void UIWidget::placeAfterPrevious(const UIWidget* previous, bool cleared)
{
    if (previous) {
        addAnchor(Fw::AnchorLeft, previous->m_id, Fw::AnchorRight);
        if (!cleared)
            addAnchor(Fw::AnchorTop, previous->m_id, Fw::AnchorTop);
    } else {
        addAnchor(Fw::AnchorLeft, Parent, Fw::AnchorLeft);
        addAnchor(Fw::AnchorTop, Parent, Fw::AnchorTop);
    }
}

std::string UIWidget::getTableInheritedStyle(const std::string& property) const
{
    std::string value = m_htmlNode ? m_htmlNode->getStyle(property) : std::string();
    for (const UIWidget* widget = m_parent.get();
         value.empty() && widget && widget->m_display >= DisplayTable && widget->m_display <= DisplayTableCaption;
         widget = widget->m_parent.get()) {
        if (widget->m_htmlNode)
            value = widget->m_htmlNode->getStyle(property);
    }
    return value;
}

void UIWidget::layoutHtmlFlow()
{
    if (!m_htmlNode || !m_inHtmlFlow || !m_parent || isDestroyed())
        return;
    clearHtmlAnchors();
    if (m_display == DisplayNone || !getAnchoredLayout())
        return;

    if (m_placement != 0) {
        const auto pair = [this](Fw::AnchorEdge first, Fw::AnchorEdge second) {
            addAnchor(first, Parent, first);
            addAnchor(second, Parent, second);
        };
        switch (m_placement) {
            case Fw::AlignTopLeft: pair(Fw::AnchorLeft, Fw::AnchorTop); break;
            case Fw::AlignTopRight: pair(Fw::AnchorRight, Fw::AnchorTop); break;
            case Fw::AlignBottomLeft: pair(Fw::AnchorLeft, Fw::AnchorBottom); break;
            case Fw::AlignBottomRight: pair(Fw::AnchorRight, Fw::AnchorBottom); break;
            case Fw::AlignTopCenter: pair(Fw::AnchorTop, Fw::AnchorHorizontalCenter); break;
            case Fw::AlignBottomCenter: pair(Fw::AnchorBottom, Fw::AnchorHorizontalCenter); break;
            case Fw::AlignLeftCenter: pair(Fw::AnchorLeft, Fw::AnchorVerticalCenter); break;
            case Fw::AlignRightCenter: pair(Fw::AnchorRight, Fw::AnchorVerticalCenter); break;
            case Fw::AlignCenter: pair(Fw::AnchorVerticalCenter, Fw::AnchorHorizontalCenter); break;
            default: break;
        }
        return;
    }
    if (m_parent->m_display == DisplayTableCell) {
        layoutInTableCell();
        return;
    }
    if (m_positionType == PositionAbsolute) {
        layoutAbsoluteFlow();
        return;
    }

    uint8_t floatMode = m_floatType;
    if (floatMode == FloatInlineStart)
        floatMode = FloatLeft;
    else if (floatMode == FloatInlineEnd)
        floatMode = FloatRight;
    const uint8_t parentDisplay = m_parent->m_display;
    if ((parentDisplay >= DisplayFlex && parentDisplay <= DisplayInlineGrid) ||
        (parentDisplay >= DisplayTable && parentDisplay <= DisplayTableRow))
        floatMode = FloatNone;
    const FlowSiblings siblings = scanPrecedingSiblings(floatMode);
    if ((parentDisplay == DisplayBlock || parentDisplay == DisplayInlineBlock) && layoutInBlockContainer(siblings))
        return;
    layoutGeneralFlow(siblings, floatMode);
}

void UIWidget::layoutInTableCell()
{
    const std::string textAlign = getTableInheritedStyle("text-align");
    const Fw::AlignmentFlag align = textAlign == "center" ? Fw::AlignCenter : textAlign == "right" ? Fw::AlignRight : Fw::AlignLeft;
    const std::string verticalAlign = getTableInheritedStyle("vertical-align");
    const FlowSiblings siblings = scanPrecedingSiblings(0);
    const UIWidget* previous = siblings.previous;

    if (previous) {
        UIWidget* above = nullptr;
        if (isInline(this) && isInline(previous)) {
            if (breaksInlineLine(above)) {
                anchorToParentByAlign(align);
                addAnchor(Fw::AnchorTop, above->m_id, Fw::AnchorBottom);
            } else {
                addAnchor(Fw::AnchorLeft, previous->m_id, Fw::AnchorRight);
                addAnchor(Fw::AnchorVerticalCenter, previous->m_id, Fw::AnchorVerticalCenter);
            }
        } else {
            anchorToParentByAlign(align);
            addAnchor(Fw::AnchorTop, previous->m_id, Fw::AnchorBottom);
        }
        return;
    }

    const auto& children = m_parent->m_children;
    const auto self = std::find_if(children.begin(), children.end(), [this](const UIWidgetPtr& child) { return child.get() == this; });
    const bool laterSibling = self != children.end() && std::any_of(self + 1, children.end(), [](const UIWidgetPtr& child) {
                                  return isInFlow(*child) && child->getFloatType() == FloatNone;
                              });
    anchorToParentByAlign(align);
    if (laterSibling)
        addAnchor(Fw::AnchorTop, Parent, Fw::AnchorTop);
    else if (verticalAlign == "middle" || verticalAlign == "center")
        addAnchor(Fw::AnchorVerticalCenter, Parent, Fw::AnchorVerticalCenter);
    else if (verticalAlign == "bottom")
        addAnchor(Fw::AnchorBottom, Parent, Fw::AnchorBottom);
    else
        addAnchor(Fw::AnchorTop, Parent, Fw::AnchorTop);
}

void UIWidget::layoutAbsoluteFlow()
{
    const bool left = m_left.unit != SizeLength::Auto;
    const bool right = m_right.unit != SizeLength::Auto;
    const bool top = m_top.unit != SizeLength::Auto;
    const bool bottom = m_bottom.unit != SizeLength::Auto;
    if (left || !right)
        addAnchor(Fw::AnchorLeft, Parent, Fw::AnchorLeft);
    if (right)
        addAnchor(Fw::AnchorRight, Parent, Fw::AnchorRight);
    if (top || !bottom)
        addAnchor(Fw::AnchorTop, Parent, Fw::AnchorTop);
    if (bottom)
        addAnchor(Fw::AnchorBottom, Parent, Fw::AnchorBottom);
}

bool UIWidget::layoutInBlockContainer(const FlowSiblings& siblings)
{
    const UIWidget* previous = siblings.previous;
    bool horizontal = false;
    bool wrapped = false;
    UIWidget* above = nullptr;
    if (isInline(this)) {
        const auto align = static_cast<Fw::AlignmentFlag>(m_parent->m_textAlign);
        horizontal = align == Fw::AlignCenter || align == Fw::AlignLeft || align == Fw::AlignRight;
        if (!isInline(previous)) {
            if (align == Fw::AlignCenter)
                addAnchor(Fw::AnchorHorizontalCenter, Parent, Fw::AnchorHorizontalCenter);
            else if (align == Fw::AlignLeft)
                addAnchor(Fw::AnchorLeft, Parent, Fw::AnchorLeft);
            else if (align == Fw::AlignRight)
                addAnchor(Fw::AnchorRight, Parent, Fw::AnchorRight);
        } else {
            wrapped = breaksInlineLine(above);
            if (align == Fw::AlignCenter) {
                if (wrapped)
                    addAnchor(Fw::AnchorHorizontalCenter, Parent, Fw::AnchorHorizontalCenter);
                else
                    addAnchor(Fw::AnchorLeft, previous->m_id, Fw::AnchorRight);
            } else if (align == Fw::AlignLeft) {
                if (wrapped)
                    addAnchor(Fw::AnchorLeft, Parent, Fw::AnchorLeft);
                else
                    addAnchor(Fw::AnchorLeft, previous->m_id, Fw::AnchorRight);
            } else if (align == Fw::AlignRight) {
                if (wrapped)
                    addAnchor(Fw::AnchorRight, Parent, Fw::AnchorRight);
                else
                    addAnchor(Fw::AnchorRight, "next", Fw::AnchorLeft);
            }
        }
    } else {
        horizontal = true;
        switch (m_parent->m_justifyItems) {
            case JustifyItemsCenter: addAnchor(Fw::AnchorHorizontalCenter, Parent, Fw::AnchorHorizontalCenter); break;
            case JustifyItemsStart: addAnchor(Fw::AnchorLeft, Parent, Fw::AnchorLeft); break;
            case JustifyItemsEnd: addAnchor(Fw::AnchorRight, Parent, Fw::AnchorRight); break;
            default: horizontal = false; break;
        }
    }

    const HtmlNodePtr& parentNode = m_parent->m_htmlNode;
    const uint8_t parentDisplay = m_parent->m_display;
    if (parentNode && ((parentDisplay == DisplayInlineBlock && parentNode->getStyle("vertical-align") == "middle") ||
                       (parentDisplay == DisplayBlock && parentNode->getStyle("align-items") == "center"))) {
        addAnchor(Fw::AnchorVerticalCenter, Parent, Fw::AnchorVerticalCenter);
        return true;
    }
    if (!horizontal)
        return false;
    if (!previous)
        addAnchor(Fw::AnchorTop, Parent, Fw::AnchorTop);
    else if (wrapped)
        addAnchor(Fw::AnchorTop, above->m_id, Fw::AnchorBottom);
    else if (isInline(this) && isInline(previous))
        addAnchor(Fw::AnchorVerticalCenter, previous->m_id, Fw::AnchorVerticalCenter);
    else
        addAnchor(Fw::AnchorTop, previous->m_id, Fw::AnchorBottom);
    return true;
}

void UIWidget::layoutGeneralFlow(const FlowSiblings& siblings, uint8_t floatMode)
{
    const UIWidget* previous = siblings.previous;
    const UIWidget* reference = nullptr;
    switch (m_clearType) {
        case ClearLeft:
        case ClearInlineStart: reference = siblings.lastLeftFloat; break;
        case ClearRight:
        case ClearInlineEnd: reference = siblings.lastRightFloat; break;
        case ClearBoth:
            if (siblings.lastLeftFloat && siblings.lastRightFloat)
                reference = siblings.lastRightFloat->m_rect.y2 > siblings.lastLeftFloat->m_rect.y2 ? siblings.lastRightFloat
                                                                                                   : siblings.lastLeftFloat;
            else
                reference = siblings.lastLeftFloat ? siblings.lastLeftFloat : siblings.lastRightFloat;
            break;
        default: break;
    }
    const bool cleared = reference != nullptr;
    if (cleared)
        addAnchor(Fw::AnchorTop, reference->m_id, Fw::AnchorBottom);
    const auto topTo = [&](std::string_view target, Fw::AnchorEdge edge) {
        if (!cleared)
            addAnchor(Fw::AnchorTop, target, edge);
    };

    if (floatMode == FloatLeft) {
        if (siblings.sameKind) {
            addAnchor(Fw::AnchorLeft, siblings.sameKind->m_id, Fw::AnchorRight);
            topTo(siblings.sameKind->m_id, Fw::AnchorTop);
        } else {
            addAnchor(Fw::AnchorLeft, Parent, Fw::AnchorLeft);
            topTo(Parent, Fw::AnchorTop);
        }
        return;
    }
    if (floatMode == FloatRight) {
        if (siblings.sameKind) {
            addAnchor(Fw::AnchorRight, siblings.sameKind->m_id, Fw::AnchorLeft);
            topTo(siblings.sameKind->m_id, Fw::AnchorTop);
        } else {
            addAnchor(Fw::AnchorRight, Parent, Fw::AnchorRight);
            // Beside the block that follows a left float.
            if (previous && !isInline(previous) && siblings.leftFloatIndex >= 0 && siblings.previousIndex > siblings.leftFloatIndex)
                topTo(previous->m_id, Fw::AnchorTop);
            else
                topTo(Parent, Fw::AnchorTop);
        }
        return;
    }

    const uint8_t parentDisplay = m_parent->m_display;
    if (isFlexContainer(parentDisplay))
        return;
    if (parentDisplay == DisplayGrid || parentDisplay == DisplayInlineGrid ||
        (parentDisplay >= DisplayTableColumnGroup && parentDisplay <= DisplayTableCaption)) {
        placeAfterPrevious(previous, cleared);
        return;
    }
    if (parentDisplay == DisplayTableRow) {
        addAnchor(Fw::AnchorTop, Parent, Fw::AnchorTop);
        if (previous)
            addAnchor(Fw::AnchorLeft, previous->m_id, Fw::AnchorRight);
        else
            addAnchor(Fw::AnchorLeft, Parent, Fw::AnchorLeft);
        return;
    }
    if (isRowGroup(parentDisplay)) {
        stackBelowPrevious(previous, cleared);
        return;
    }
    if (parentDisplay == DisplayTable) {
        if (m_display == DisplayTableCaption) {
            addAnchor(Fw::AnchorLeft, Parent, Fw::AnchorLeft);
            addAnchor(Fw::AnchorRight, Parent, Fw::AnchorRight);
            addAnchor(Fw::AnchorTop, Parent, Fw::AnchorTop);
        } else if (m_display == DisplayTableColumnGroup || m_display == DisplayTableColumn) {
            addAnchor(Fw::AnchorLeft, Parent, Fw::AnchorLeft);
            addAnchor(Fw::AnchorTop, Parent, Fw::AnchorTop);
            addAnchor(Fw::AnchorBottom, Parent, Fw::AnchorBottom);
        } else {
            stackBelowPrevious(previous, cleared);
        }
        return;
    }

    if (isInline(this)) {
        const int contentWidth = m_parent->m_rect.width() - m_parent->m_padding.left - m_parent->m_padding.right;
        const int needed = m_rect.width() + m_margin.left + m_margin.right + m_padding.left + m_padding.right + siblings.lineWidth;
        if (contentWidth > 0 && contentWidth < needed) {
            addAnchor(Fw::AnchorLeft, Parent, Fw::AnchorLeft);
            if (previous)
                topTo(previous->m_id, Fw::AnchorBottom);
            else
                topTo(Parent, Fw::AnchorTop);
            return;
        }
        if (previous) {
            if (isInline(previous)) {
                addAnchor(Fw::AnchorLeft, previous->m_id, Fw::AnchorRight);
                topTo(previous->m_id, Fw::AnchorTop);
            } else {
                addAnchor(Fw::AnchorLeft, Parent, Fw::AnchorLeft);
                topTo(previous->m_id, Fw::AnchorBottom);
            }
            return;
        }
    } else if (previous) {
        addAnchor(Fw::AnchorLeft, Parent, Fw::AnchorLeft);
        if (isInline(previous) && siblings.lineTallest)
            topTo(siblings.lineTallest->m_id, Fw::AnchorBottom);
        else
            topTo(previous->m_id, Fw::AnchorBottom);
        return;
    }

    if (siblings.lastLeftFloat) {
        addAnchor(Fw::AnchorLeft, siblings.lastLeftFloat->m_id, Fw::AnchorRight);
        addAnchor(Fw::AnchorRight, Parent, Fw::AnchorRight);
        topTo(Parent, Fw::AnchorTop);
    } else if (siblings.lastRightFloat) {
        addAnchor(Fw::AnchorRight, Parent, Fw::AnchorRight);
        topTo(Parent, Fw::AnchorTop);
    } else {
        addAnchor(Fw::AnchorLeft, Parent, Fw::AnchorLeft);
        addAnchor(Fw::AnchorTop, Parent, Fw::AnchorTop);
    }
}
