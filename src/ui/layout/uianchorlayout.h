#pragma once

#include "ui/layout/uianchorgroup.h"
#include "ui/layout/uilayout.h"

#include <boost/unordered/unordered_flat_map.hpp>

#include <string_view>
#include <vector>

// Places the children of its owner from their anchors, margins and, for
// widgets of an HTML page, their CSS flow values.
class UIAnchorLayout : public UILayout
{
public:
    using UILayout::UILayout;

    void addAnchor(const UIWidgetPtr& anchoredWidget, Fw::AnchorEdge anchoredEdge, std::string_view hookedWidgetId,
                   Fw::AnchorEdge hookedEdge);
    // An anchor of a kind of its own; it replaces the one on the same edge.
    void addAnchor(const UIWidgetPtr& anchoredWidget, const UIAnchorPtr& anchor);
    void removeAnchors(const UIWidgetPtr& anchoredWidget);
    bool hasAnchors(const UIWidgetPtr& anchoredWidget) const;
    void centerIn(const UIWidgetPtr& anchoredWidget, std::string_view hookedWidgetId);
    void fill(const UIWidgetPtr& anchoredWidget, std::string_view hookedWidgetId);
    UIAnchorGroupPtr getAnchorGroup(const UIWidgetPtr& anchoredWidget) const;

    void addWidget(const UIWidgetPtr& widget) override;
    void removeWidget(const UIWidgetPtr& widget) override { removeAnchors(widget); }
    bool isUIAnchorLayout() const override { return true; }

protected:
    bool internalUpdate() override;
    // Places the child after the unplaced siblings it hooks to.
    virtual bool updateWidget(const UIWidgetPtr& widget, const UIAnchorGroupPtr& group);

private:
    struct PendingPlacement
    {
        UIWidgetPtr widget;
        UIAnchorGroupPtr group;
        size_t nextAnchor;
    };

    // The reference parent is the containing block for an absolutely placed
    // child with an offset on the anchored side, else this layout's parent.
    UIWidgetPtr hookedWidgetOf(const UIWidgetPtr& widget, UIAnchor& anchor, UIWidgetPtr* referenceParent) const;
    // Places one child from the rectangles its hooks have now.
    bool placeWidget(const UIWidgetPtr& widget, const UIAnchorGroupPtr& group);
    void reportCycle(const UIWidgetPtr& widget);
    void releaseCycles();

    struct InlineValues
    {
        int lineWidth{ 0 };
        int lineTopMargin{ 0 };
        int lineHeightOffset{ 0 };
    };
    InlineValues computeInlineValues(const UIWidgetPtr& widget, const UIWidgetPtr& parentWidget,
                                     const UIAnchorGroupPtr& group) const;

    boost::unordered_flat_map<UIWidgetPtr, UIAnchorGroupPtr> m_anchorGroups;
    std::vector<PendingPlacement> m_placing;
    std::vector<std::pair<UIWidgetPtr, UIAnchorGroupPtr>> m_passOrder;
    bool m_hasCycles{ false };
};
