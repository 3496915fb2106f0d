#pragma once

#include "app/const.h"
#include "ui/uilayout.h"

#include <boost/unordered/unordered_flat_map.hpp>

#include <string>
#include <string_view>
#include <vector>

struct UIAnchor
{
    Fw::AnchorEdge anchoredEdge{ Fw::AnchorNone };
    std::string hookedWidgetId;
    Fw::AnchorEdge hookedEdge{ Fw::AnchorNone };
};

struct UIAnchorGroup
{
    std::vector<UIAnchor> anchors;
};

// Keeps the anchors of its owner's children. Placing them from the anchors
// comes with the geometry of widgets.
class UIAnchorLayout : public UILayout
{
public:
    using UILayout::UILayout;

    void addAnchor(const UIWidgetPtr& anchoredWidget, Fw::AnchorEdge anchoredEdge, std::string_view hookedWidgetId,
                   Fw::AnchorEdge hookedEdge);
    void removeAnchors(const UIWidgetPtr& anchoredWidget);
    bool hasAnchors(const UIWidgetPtr& anchoredWidget) const;
    const UIAnchorGroup* getAnchorGroup(const UIWidgetPtr& anchoredWidget) const;

    void removeWidget(const UIWidgetPtr& widget) override { removeAnchors(widget); }
    bool isUIAnchorLayout() const override { return true; }

private:
    boost::unordered_flat_map<UIWidget*, UIAnchorGroup> m_anchorGroups;
};
