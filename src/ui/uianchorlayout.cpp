#include "ui/uianchorlayout.h"

#include "ui/uiwidget.h"

#include <algorithm>

void UIAnchorLayout::addAnchor(const UIWidgetPtr& anchoredWidget, Fw::AnchorEdge anchoredEdge,
                               std::string_view hookedWidgetId, Fw::AnchorEdge hookedEdge)
{
    if (!anchoredWidget)
        return;
    auto& group = m_anchorGroups[anchoredWidget.get()];
    auto it = std::find_if(group.anchors.begin(), group.anchors.end(),
                           [&](const UIAnchor& anchor) { return anchor.anchoredEdge == anchoredEdge; });
    if (it != group.anchors.end()) {
        if (it->hookedWidgetId == hookedWidgetId && it->hookedEdge == hookedEdge)
            return;
        it->hookedWidgetId = hookedWidgetId;
        it->hookedEdge = hookedEdge;
    } else {
        if (hookedWidgetId == "none")
            return;
        group.anchors.push_back({ anchoredEdge, std::string(hookedWidgetId), hookedEdge });
    }
    update();
}

void UIAnchorLayout::removeAnchors(const UIWidgetPtr& anchoredWidget)
{
    m_anchorGroups.erase(anchoredWidget.get());
}

bool UIAnchorLayout::hasAnchors(const UIWidgetPtr& anchoredWidget) const
{
    return m_anchorGroups.contains(anchoredWidget.get());
}

const UIAnchorGroup* UIAnchorLayout::getAnchorGroup(const UIWidgetPtr& anchoredWidget) const
{
    auto it = m_anchorGroups.find(anchoredWidget.get());
    return it == m_anchorGroups.end() ? nullptr : &it->second;
}
