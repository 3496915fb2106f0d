#include "ui/layout/uianchorlayout.h"

#include "app/core/logger.h"
#include "ui/base/csstypes.h"
#include "ui/widget/uiwidget.h"

#include <algorithm>

namespace {

constexpr uint8_t JustifyItemsCenter = 1;

bool isInlineKind(const UIWidget& widget)
{
    return widget.getDisplay() == DisplayInline || widget.getDisplay() == DisplayInlineBlock;
}

bool isAuto(const SizeLength& length)
{
    return length.unit == SizeLength::Auto;
}

// Both positive: the larger; otherwise their sum.
int collapse(int a, int b)
{
    return a > 0 && b > 0 ? std::max(a, b) : a + b;
}

const SizeLength& offsetOnSide(const UIWidget& widget, Fw::AnchorEdge edge)
{
    switch (edge) {
        case Fw::AnchorTop:
            return widget.getTopLength();
        case Fw::AnchorBottom:
            return widget.getBottomLength();
        case Fw::AnchorLeft:
            return widget.getLeftLength();
        default:
            return widget.getRightLength();
    }
}

}

void UIAnchorLayout::addAnchor(const UIWidgetPtr& anchoredWidget, Fw::AnchorEdge anchoredEdge,
                               std::string_view hookedWidgetId, Fw::AnchorEdge hookedEdge)
{
    if (!anchoredWidget)
        return;
    auto& group = m_anchorGroups[anchoredWidget];
    if (!group)
        group = std::make_shared<UIAnchorGroup>();
    if (group->addAnchor(anchoredEdge, hookedWidgetId, hookedEdge))
        update();
}

void UIAnchorLayout::removeAnchors(const UIWidgetPtr& anchoredWidget)
{
    if (m_anchorGroups.erase(anchoredWidget) > 0)
        update();
}

bool UIAnchorLayout::hasAnchors(const UIWidgetPtr& anchoredWidget) const
{
    return m_anchorGroups.contains(anchoredWidget);
}

void UIAnchorLayout::centerIn(const UIWidgetPtr& anchoredWidget, std::string_view hookedWidgetId)
{
    addAnchor(anchoredWidget, Fw::AnchorHorizontalCenter, hookedWidgetId, Fw::AnchorHorizontalCenter);
    addAnchor(anchoredWidget, Fw::AnchorVerticalCenter, hookedWidgetId, Fw::AnchorVerticalCenter);
}

void UIAnchorLayout::fill(const UIWidgetPtr& anchoredWidget, std::string_view hookedWidgetId)
{
    addAnchor(anchoredWidget, Fw::AnchorLeft, hookedWidgetId, Fw::AnchorLeft);
    addAnchor(anchoredWidget, Fw::AnchorRight, hookedWidgetId, Fw::AnchorRight);
    addAnchor(anchoredWidget, Fw::AnchorTop, hookedWidgetId, Fw::AnchorTop);
    addAnchor(anchoredWidget, Fw::AnchorBottom, hookedWidgetId, Fw::AnchorBottom);
}

UIAnchorGroupPtr UIAnchorLayout::getAnchorGroup(const UIWidgetPtr& anchoredWidget) const
{
    auto it = m_anchorGroups.find(anchoredWidget);
    return it == m_anchorGroups.end() ? nullptr : it->second;
}

void UIAnchorLayout::addWidget(const UIWidgetPtr&)
{
    update();
}

bool UIAnchorLayout::internalUpdate()
{
    if (m_anchorGroups.empty())
        return false;
    for (auto& [widget, group] : m_anchorGroups)
        group->setUpdated(false);
    bool changed = false;
    for (auto& [widget, group] : m_anchorGroups) {
        if (!group->isUpdated() && updateWidget(widget, group))
            changed = true;
    }
    return changed;
}

UIAnchorLayout::InlineValues UIAnchorLayout::computeInlineValues(const UIWidgetPtr& widget, const UIWidgetPtr& parentWidget,
                                                                 const UIAnchorGroupPtr& group) const
{
    InlineValues values;
    if (!isInlineKind(*widget))
        return values;

    const UIWidgetPtr previous = widget->getPrevWidget();
    const bool startsLine = !previous || previous->getDisplay() == DisplayBlock;
    if (startsLine)
        values.lineTopMargin = widget->getDisplay() == DisplayInlineBlock ? widget->getMargin().top : 0;
    const bool centred = (parentWidget->getTextAlign() == Fw::AlignCenter ||
                          parentWidget->getJustifyItems() == JustifyItemsCenter) &&
                         (!previous || !isInlineKind(*previous));
    if (centred)
        values.lineWidth = (widget->getPadding().right + widget->getPadding().left) / 2;

    if (startsLine || centred) {
        const int available = parentWidget->getRect().width() - parentWidget->getPadding().left - parentWidget->getPadding().right;
        int line = widget->getRect().width() + widget->getMargin().left + widget->getMargin().right;
        for (UIWidgetPtr sibling = widget->getNextWidget();
             sibling && sibling->isInHtmlFlow() && sibling->getPositionType() != PositionAbsolute && isInlineKind(*sibling);
             sibling = sibling->getNextWidget()) {
            const int extent = sibling->getRect().width() + sibling->getMargin().left + sibling->getPadding().left +
                               sibling->getPadding().right;
            if (available >= 1) {
                if (line + extent > available)
                    break;
                line += extent;
            }
            if (centred)
                values.lineWidth += extent;
            if (startsLine && sibling->getDisplay() == DisplayInlineBlock)
                values.lineTopMargin = std::max(values.lineTopMargin, sibling->getMargin().top);
        }
    }

    const auto& anchors = group->getAnchors();
    const bool ownVerticalCenter = std::any_of(anchors.begin(), anchors.end(), [](const UIAnchorPtr& anchor) {
        return anchor->getAnchoredEdge() == Fw::AnchorVerticalCenter;
    });
    if (!ownVerticalCenter) {
        const int ownHeight = widget->getRect().height();
        int lineHeight = ownHeight;
        std::string chainId = widget->getId();
        for (UIWidgetPtr sibling = widget->getNextWidget(); sibling; sibling = sibling->getNextWidget()) {
            bool chained = false;
            if (const auto siblingGroup = getAnchorGroup(sibling)) {
                for (const auto& anchor : siblingGroup->getAnchors()) {
                    if (anchor->getAnchoredEdge() == Fw::AnchorVerticalCenter &&
                        anchor->getHookedEdge() == Fw::AnchorVerticalCenter && anchor->getHookedWidgetId() == chainId) {
                        chained = true;
                        break;
                    }
                }
            }
            if (chained) {
                lineHeight = std::max(lineHeight, sibling->getRect().height());
                chainId = sibling->getId();
            } else if (sibling->getPositionType() != PositionAbsolute && sibling->getFloatType() == 0 &&
                       !sibling->hasState(Fw::HiddenState)) {
                break;
            }
        }
        if (lineHeight - ownHeight >= 2)
            values.lineHeightOffset = (lineHeight - ownHeight) / 2;
    }
    return values;
}

bool UIAnchorLayout::updateWidget(const UIWidgetPtr& widget, const UIAnchorGroupPtr& group)
{
    const UIWidgetPtr parentWidget = m_parentWidget;
    if (!parentWidget)
        return false;
    if (group->isPlacing()) {
        g_logger.error("Child '{}' of parent widget '{}' is recursively anchored to itself, please fix this",
                       widget->getId(), parentWidget->getId());
        return false;
    }
    group->setPlacing(true);
    struct Unwind
    {
        UIAnchorGroup& group;
        ~Unwind() { group.setPlacing(false); }
    } unwind{ *group };

    Rect rect = widget->getRect();
    const bool onHtml = widget->isOnHtml();
    const InlineValues inlineValues = onHtml ? computeInlineValues(widget, parentWidget, group) : InlineValues();
    const bool absolute = widget->getPositionType() == PositionAbsolute;
    const bool relative = widget->getPositionType() == PositionRelative;
    const UIWidgetPtr containingBlock = absolute ? widget->getContainingBlock() : nullptr;
    const EdgeSizes& margin = widget->getMargin();
    const EdgeFlags& marginAuto = widget->getMarginAuto();
    const uint8_t display = widget->getDisplay();
    const uint8_t parentDisplay = parentWidget->getDisplay();
    const bool autoMargins =
        onHtml && (marginAuto.left || marginAuto.right) && !absolute && widget->getFloatType() == 0 &&
        (display == DisplayBlock || display == DisplayFlex || display == DisplayGrid || display == DisplayTable ||
         display == DisplayListItem) &&
        (parentDisplay == DisplayBlock || parentDisplay == DisplayInlineBlock || parentDisplay == DisplayTableCell ||
         parentDisplay == DisplayListItem);

    bool horizontalPlaced = false;
    bool verticalPlaced = false;
    for (size_t i = 0; i < group->getAnchors().size(); ++i) {
        const UIAnchorPtr anchor = group->getAnchors()[i];
        if (anchor->getHookedEdge() == Fw::AnchorNone)
            continue;
        const Fw::AnchorEdge edge = anchor->getAnchoredEdge();

        UIWidgetPtr referenceParent = parentWidget;
        if (absolute && containingBlock && !isAuto(offsetOnSide(*widget, edge)))
            referenceParent = containingBlock;
        const UIWidgetPtr hooked = anchor->getHookedWidget(widget, referenceParent);
        if (!hooked)
            continue;
        if (hooked != parentWidget) {
            if (const auto hookedGroup = getAnchorGroup(hooked); hookedGroup && !hookedGroup->isUpdated())
                updateWidget(hooked, hookedGroup);
        }
        const int point = anchor->getHookedPoint(hooked, referenceParent);
        const bool hookedIsReference = hooked == referenceParent;

        if (autoMargins && hookedIsReference &&
            (edge == Fw::AnchorLeft || edge == Fw::AnchorRight || edge == Fw::AnchorHorizontalCenter)) {
            const Rect area = parentWidget->getPaddingRect();
            const int width = rect.x2 - rect.x1;
            int free = 0;
            int leftMargin = margin.left;
            if (marginAuto.left) {
                free = (area.x2 - area.x1) - width - (marginAuto.right ? 0 : margin.right);
                free = std::max(free, 0) / (marginAuto.right ? 2 : 1);
                leftMargin = 0;
            }
            int offset = 0;
            if (relative) {
                if (!isAuto(widget->getLeftLength()))
                    offset = widget->getLeftLength().value;
                else if (!isAuto(widget->getRightLength()))
                    offset = -widget->getRightLength().value;
            }
            rect.x1 = free + leftMargin + (area.x1 - parentWidget->getVirtualOffset().x) + offset;
            rect.x2 = rect.x1 + width;
            horizontalPlaced = true;
            continue;
        }

        switch (edge) {
            case Fw::AnchorTop: {
                int m = margin.top;
                if (onHtml) {
                    if (isInlineKind(*widget)) {
                        int lineTop = inlineValues.lineTopMargin;
                        if (hooked->getPositionType() == PositionRelative && !hookedIsReference)
                            lineTop -= hooked->getTopLength().value;
                        m = lineTop + widget->getLineHeight().value - hooked->getLineHeight().value +
                            inlineValues.lineHeightOffset;
                    } else if (!hookedIsReference) {
                        if (widget->getFloatType() == 0 && hooked->getDisplay() == DisplayBlock)
                            m = collapse(margin.top, hooked->getMargin().bottom);
                        else if (widget->getFloatType() != 0)
                            m -= hooked->getMargin().top;
                        if (hooked->getPositionType() == PositionRelative)
                            m -= hooked->getTopLength().value;
                    }
                    if (absolute || relative) {
                        if (!isAuto(widget->getTopLength()))
                            m -= hooked->getPadding().top;
                        m += widget->getTopLength().value;
                    }
                    if (anchor->getHookedEdge() != Fw::AnchorTop)
                        m += 1;
                }
                const int y1 = point + m;
                if (!verticalPlaced)
                    rect.y2 += y1 - rect.y1;
                rect.y1 = y1;
                verticalPlaced = true;
                break;
            }
            case Fw::AnchorBottom: {
                int m = margin.bottom;
                if (onHtml) {
                    if (!hookedIsReference) {
                        if (widget->getFloatType() == 0) {
                            if (display == DisplayInline)
                                m = 0;
                            else if (hooked->getDisplay() == DisplayBlock)
                                m = collapse(margin.bottom, hooked->getMargin().top);
                        } else {
                            m -= hooked->getMargin().bottom;
                        }
                        if (hooked->getPositionType() == PositionRelative)
                            m += hooked->getBottomLength().value;
                    }
                    if (absolute) {
                        if (!isAuto(widget->getBottomLength()))
                            m -= hooked->getPadding().bottom;
                        if (isAuto(widget->getTopLength()))
                            m += widget->getBottomLength().value;
                    } else if (relative && isAuto(widget->getTopLength())) {
                        m += widget->getBottomLength().value;
                    }
                }
                const int y2 = point - m;
                if (!verticalPlaced)
                    rect.y1 += y2 - rect.y2;
                rect.y2 = y2;
                verticalPlaced = true;
                break;
            }
            case Fw::AnchorLeft: {
                int m = margin.left;
                if (onHtml) {
                    if (!hookedIsReference && isInlineKind(*hooked))
                        m += hooked->getMargin().right;
                    if (absolute || relative) {
                        if (!isAuto(widget->getLeftLength()))
                            m -= hooked->getPadding().left;
                        m += widget->getLeftLength().value;
                    }
                    if (anchor->getHookedEdge() != Fw::AnchorLeft)
                        m += 1;
                }
                const int x1 = point + m;
                if (!horizontalPlaced)
                    rect.x2 += x1 - rect.x1;
                rect.x1 = x1;
                horizontalPlaced = true;
                break;
            }
            case Fw::AnchorRight: {
                int m = margin.right;
                if (onHtml) {
                    if (absolute && !isAuto(widget->getRightLength()))
                        m -= hooked->getPadding().right;
                    if ((absolute || relative) && isAuto(widget->getLeftLength()))
                        m += widget->getRightLength().value;
                }
                const int x2 = point - m;
                if (!horizontalPlaced)
                    rect.x1 += x2 - rect.x2;
                rect.x2 = x2;
                horizontalPlaced = true;
                break;
            }
            case Fw::AnchorVerticalCenter: {
                const int height = rect.y2 - rect.y1;
                rect.y1 = margin.top + point - margin.bottom - height / 2;
                rect.y2 = rect.y1 + height;
                verticalPlaced = true;
                break;
            }
            case Fw::AnchorHorizontalCenter: {
                const int offset = onHtml && inlineValues.lineWidth >= 1 ? -(inlineValues.lineWidth / 2)
                                                                          : margin.left - margin.right;
                const int width = rect.x2 - rect.x1;
                rect.x1 = offset + point - width / 2;
                rect.x2 = rect.x1 + width;
                horizontalPlaced = true;
                break;
            }
            default:
                break;
        }
    }

    group->setUpdated(true);
    return widget->setRect(rect);
}
