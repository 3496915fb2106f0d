#pragma once

#include "widgettest.h"

#include "ui/base/csstypes.h"
#include "ui/layout/uianchorlayout.h"
#include "ui/layout/uilayout.h"

#include <string>

// Page widgets built by hand under one parent whose anchor layout keeps
// still, so that the rectangles the line tests read stay as set.
class HtmlFlowTest : public HtmlWidgetTest
{
protected:
    UIWidgetPtr makeParent(uint8_t display, const Rect& rect = Rect(0, 0, 200, 100))
    {
        UIWidgetPtr parent = makeHtmlWidget("", "owner", rect);
        parent->setDisplayRaw(display);
        return parent;
    }

    UIWidgetPtr add(const UIWidgetPtr& parent, const std::string& id, uint8_t display, const Rect& rect = Rect(0, 0, 50, 20))
    {
        UIWidgetPtr child = makeHtmlWidget("", id, rect);
        child->setDisplayRaw(display);
        parent->addChild(child);
        if (parent->getLayout())
            parent->getLayout()->disableUpdates();
        child->setRect(rect);
        return child;
    }

    static void setStyle(const UIWidgetPtr& widget, const std::string& property, const std::string& value)
    {
        widget->getHtmlNode()->stateStyles["styles"].insert_or_assign(property, HtmlStyleEntry{ value, {}, false, false });
    }

    // "edge>target.edge" for each anchor of the widget, in order; "-" without an anchor layout.
    static std::string anchorsOf(const UIWidgetPtr& widget)
    {
        const auto layout = widget->getAnchoredLayout();
        if (!layout)
            return "-";
        const auto group = layout->getAnchorGroup(widget);
        if (!group)
            return "";
        std::string out;
        for (const auto& anchor : group->getAnchors()) {
            out += (out.empty() ? "" : " ") + edgeName(anchor->getAnchoredEdge()) + ">" + anchor->getHookedWidgetId() + "." +
                   edgeName(anchor->getHookedEdge());
        }
        return out;
    }

    static std::string flow(const UIWidgetPtr& widget)
    {
        widget->layoutHtmlFlow();
        return anchorsOf(widget);
    }

private:
    static std::string edgeName(Fw::AnchorEdge edge)
    {
        switch (edge) {
            case Fw::AnchorTop: return "top";
            case Fw::AnchorBottom: return "bottom";
            case Fw::AnchorLeft: return "left";
            case Fw::AnchorRight: return "right";
            case Fw::AnchorVerticalCenter: return "vcenter";
            case Fw::AnchorHorizontalCenter: return "hcenter";
            default: return "none";
        }
    }
};
