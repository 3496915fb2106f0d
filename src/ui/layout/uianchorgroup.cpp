#include "ui/layout/uianchorgroup.h"

#include <algorithm>

bool UIAnchorGroup::addAnchor(Fw::AnchorEdge anchoredEdge, std::string_view hookedWidgetId, Fw::AnchorEdge hookedEdge)
{
    auto it = std::find_if(m_anchors.begin(), m_anchors.end(),
                           [&](const UIAnchorPtr& anchor) { return anchor->getAnchoredEdge() == anchoredEdge; });
    if (it != m_anchors.end()) {
        if ((*it)->getHookedWidgetId() == hookedWidgetId && (*it)->getHookedEdge() == hookedEdge)
            return false;
        (*it)->setHook(std::string(hookedWidgetId), hookedEdge);
        return true;
    }
    if (hookedWidgetId == "none")
        return false;
    m_anchors.push_back(std::make_shared<UIAnchor>(anchoredEdge, std::string(hookedWidgetId), hookedEdge));
    return true;
}

void UIAnchorGroup::addAnchor(const UIAnchorPtr& anchor)
{
    auto it = std::find_if(m_anchors.begin(), m_anchors.end(),
                           [&](const UIAnchorPtr& other) { return other->getAnchoredEdge() == anchor->getAnchoredEdge(); });
    if (it != m_anchors.end())
        *it = anchor;
    else
        m_anchors.push_back(anchor);
}
