#pragma once

#include "game/base/position.h"
#include "ui/layout/uianchorlayout.h"

// The anchor layout of a minimap: children may also stick to map positions.
class UIMapAnchorLayout : public UIAnchorLayout
{
public:
    using UIAnchorLayout::UIAnchorLayout;

    void anchorToPosition(const UIWidgetPtr& anchoredWidget, Fw::AnchorEdge anchoredEdge, const Position& position,
                          Fw::AnchorEdge hookedEdge);
    void centerInPosition(const UIWidgetPtr& anchoredWidget, const Position& position);
    void fillPosition(const UIWidgetPtr& anchoredWidget, const Position& position);
};
