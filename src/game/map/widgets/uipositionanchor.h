#pragma once

#include "game/base/position.h"
#include "ui/layout/uianchor.h"

// Hooks a child of a minimap to the screen rect of a map position, so the
// child follows its tile while the minimap scrolls and zooms.
class UIPositionAnchor : public UIAnchor
{
public:
    UIPositionAnchor(Fw::AnchorEdge anchoredEdge, const Position& position, Fw::AnchorEdge hookedEdge) :
        UIAnchor(anchoredEdge, {}, hookedEdge), m_position(position)
    {
    }

    // Always the parent: the minimap that owns the layout.
    UIWidgetPtr getHookedWidget(const UIWidgetPtr& widget, const UIWidgetPtr& parentWidget) override;
    // 0 when the hooked widget is no minimap or the tile is off it.
    int getHookedPoint(const UIWidgetPtr& hookedWidget, const UIWidgetPtr& parentWidget) override;

    const Position& getPosition() const { return m_position; }

private:
    Position m_position;
};
