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
        case Fw::AnchorRight:
            return widget.getRightLength();
        default: {
            // A centre has no side, so no offset of its own.
            static const SizeLength none{ .unit = SizeLength::Auto };
            return none;
        }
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
    if (group->addAnchor(anchoredEdge, hookedWidgetId, hookedEdge)) {
        releaseCycles();
        update();
    }
}

void UIAnchorLayout::addAnchor(const UIWidgetPtr& anchoredWidget, const UIAnchorPtr& anchor)
{
    if (!anchoredWidget || !anchor)
        return;
    auto& group = m_anchorGroups[anchoredWidget];
    if (!group)
        group = std::make_shared<UIAnchorGroup>();
    group->addAnchor(anchor);
    releaseCycles();
    update();
}

void UIAnchorLayout::removeAnchors(const UIWidgetPtr& anchoredWidget)
{
    if (m_anchorGroups.erase(anchoredWidget) > 0) {
        releaseCycles();
        update();
    }
}

void UIAnchorLayout::releaseCycles()
{
    if (!m_hasCycles)
        return;
    m_hasCycles = false;
    for (auto& [widget, group] : m_anchorGroups)
        group->setCyclic(false);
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
    // Placing a child runs scripts that may change the anchors: the pass
    // walks a copy of the map, kept for the next pass.
    auto& order = m_passOrder;
    order.assign(m_anchorGroups.begin(), m_anchorGroups.end());
    struct Release
    {
        std::vector<std::pair<UIWidgetPtr, UIAnchorGroupPtr>>& order;
        ~Release() { order.clear(); }
    } release{ order };
    for (auto& [widget, group] : order)
        group->setUpdated(false);
    bool changed = false;
    for (size_t i = 0; i < order.size(); ++i) {
        const auto& [widget, group] = order[i];
        if (!group->isUpdated() && updateWidget(widget, group))
            changed = true;
    }
    return changed;
}

UIWidgetPtr UIAnchorLayout::hookedWidgetOf(const UIWidgetPtr& widget, UIAnchor& anchor,
                                           UIWidgetPtr* referenceParent) const
{
    UIWidgetPtr reference = m_parentWidget;
    if (widget->getPositionType() == PositionAbsolute && !isAuto(offsetOnSide(*widget, anchor.getAnchoredEdge()))) {
        if (UIWidgetPtr containingBlock = widget->getContainingBlock())
            reference = std::move(containingBlock);
    }
    UIWidgetPtr hooked = anchor.getHookedWidget(widget, reference);
    if (referenceParent)
        *referenceParent = std::move(reference);
    return hooked;
}

bool UIAnchorLayout::updateWidget(const UIWidgetPtr& widget, const UIAnchorGroupPtr& group)
{
    if (!m_parentWidget)
        return false;
    if (group->isPlacing()) {
        reportCycle(widget);
        return false;
    }
    if (group->isCyclic()) {
        group->setUpdated(true);
        return false;
    }

    // The siblings a child hooks to are placed before it, depth first; the
    // walk keeps its own stack, since a chain of rows anchored one under the
    // other is as long as the parent has children.
    std::vector<PendingPlacement>& stack = m_placing;
    const size_t base = stack.size();
    struct Unwind
    {
        std::vector<PendingPlacement>& stack;
        size_t base;
        ~Unwind()
        {
            for (size_t i = base; i < stack.size(); ++i)
                stack[i].group->setPlacing(false);
            stack.resize(base);
        }
    } unwind{ stack, base };

    group->setPlacing(true);
    stack.push_back({ widget, group, 0 });
    bool changed = false;
    while (stack.size() > base) {
        UIWidgetPtr next;
        UIAnchorGroupPtr nextGroup;
        {
            PendingPlacement& top = stack.back();
            const auto& anchors = top.group->getAnchors();
            while (!next && top.nextAnchor < anchors.size()) {
                const UIAnchorPtr anchor = anchors[top.nextAnchor++];
                if (anchor->getHookedEdge() == Fw::AnchorNone)
                    continue;
                UIWidgetPtr hooked = hookedWidgetOf(top.widget, *anchor, nullptr);
                if (!hooked || hooked == m_parentWidget)
                    continue;
                UIAnchorGroupPtr hookedGroup = getAnchorGroup(hooked);
                if (!hookedGroup || hookedGroup->isUpdated())
                    continue;
                if (hookedGroup->isPlacing()) {
                    reportCycle(hooked);
                    continue;
                }
                if (hookedGroup->isCyclic()) {
                    hookedGroup->setUpdated(true);
                    continue;
                }
                next = std::move(hooked);
                nextGroup = std::move(hookedGroup);
            }
        }
        if (next) {
            nextGroup->setPlacing(true);
            stack.push_back({ std::move(next), std::move(nextGroup), 0 });
            continue;
        }
        const PendingPlacement done = std::move(stack.back());
        stack.pop_back();
        done.group->setPlacing(false);
        const bool moved = placeWidget(done.widget, done.group);
        if (stack.size() == base)
            changed = moved;
    }
    return changed;
}

void UIAnchorLayout::reportCycle(const UIWidgetPtr& widget)
{
    // Every child from the one met again up to the one being placed is in
    // the cycle; they are placed once more in this pass and then stay put,
    // so the layout settles and the line is written once.
    const auto first = std::find_if(m_placing.begin(), m_placing.end(),
                                    [&](const auto& pending) { return pending.widget == widget; });
    for (auto it = first; it != m_placing.end(); ++it)
        it->group->setCyclic(true);
    m_hasCycles = true;
    g_logger.error("Child '{}' of parent widget '{}' is recursively anchored to itself, please fix this",
                   widget->getId(), m_parentWidget->getId());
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

bool UIAnchorLayout::placeWidget(const UIWidgetPtr& widget, const UIAnchorGroupPtr& group)
{
    const UIWidgetPtr parentWidget = m_parentWidget;
    if (!parentWidget)
        return false;

    Rect rect = widget->getRect();
    const bool onHtml = widget->isOnHtml();
    const InlineValues inlineValues = onHtml ? computeInlineValues(widget, parentWidget, group) : InlineValues();
    const bool absolute = widget->getPositionType() == PositionAbsolute;
    const bool relative = widget->getPositionType() == PositionRelative;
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

        UIWidgetPtr referenceParent;
        const UIWidgetPtr hooked = hookedWidgetOf(widget, *anchor, &referenceParent);
        if (!hooked)
            continue;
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
