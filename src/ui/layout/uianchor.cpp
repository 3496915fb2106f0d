#include "ui/layout/uianchor.h"

#include "ui/widget/uiwidget.h"

UIWidgetPtr UIAnchor::getHookedWidget(const UIWidgetPtr& widget, const UIWidgetPtr& parentWidget)
{
    if (!parentWidget)
        return nullptr;
    if (m_hookedWidgetId == "parent")
        return parentWidget;
    if (m_hookedWidgetId == "next")
        return parentWidget->getChildAfter(widget);
    if (m_hookedWidgetId == "prev")
        return parentWidget->getChildBefore(widget);
    return parentWidget->getChildById(m_hookedWidgetId);
}

int UIAnchor::getHookedPoint(const UIWidgetPtr& hookedWidget, const UIWidgetPtr& parentWidget)
{
    const bool isParent = hookedWidget == parentWidget;
    const Rect rect = isParent ? hookedWidget->getPaddingRect() : hookedWidget->getRect();
    const Point offset = isParent ? hookedWidget->getVirtualOffset() : Point();
    switch (m_hookedEdge) {
        case Fw::AnchorLeft:
            return rect.x1 - offset.x;
        case Fw::AnchorRight:
            return rect.x2 - offset.x;
        case Fw::AnchorTop:
            return rect.y1 - offset.y;
        case Fw::AnchorBottom:
            return rect.y2 - offset.y;
        case Fw::AnchorHorizontalCenter:
            return rect.x1 + (rect.x2 - rect.x1) / 2 - offset.x;
        case Fw::AnchorVerticalCenter:
            return rect.y1 + (rect.y2 - rect.y1) / 2 - offset.y;
        default:
            return 0;
    }
}
