#include "game/map/widgets/uimapanchorlayout.h"

#include "game/map/widgets/uipositionanchor.h"

void UIMapAnchorLayout::anchorToPosition(const UIWidgetPtr& anchoredWidget, Fw::AnchorEdge anchoredEdge,
                                         const Position& position, Fw::AnchorEdge hookedEdge)
{
    if (!anchoredWidget)
        return;
    addAnchor(anchoredWidget, std::make_shared<UIPositionAnchor>(anchoredEdge, position, hookedEdge));
}

void UIMapAnchorLayout::centerInPosition(const UIWidgetPtr& anchoredWidget, const Position& position)
{
    anchorToPosition(anchoredWidget, Fw::AnchorHorizontalCenter, position, Fw::AnchorHorizontalCenter);
    anchorToPosition(anchoredWidget, Fw::AnchorVerticalCenter, position, Fw::AnchorVerticalCenter);
}

void UIMapAnchorLayout::fillPosition(const UIWidgetPtr& anchoredWidget, const Position& position)
{
    anchorToPosition(anchoredWidget, Fw::AnchorLeft, position, Fw::AnchorLeft);
    anchorToPosition(anchoredWidget, Fw::AnchorRight, position, Fw::AnchorRight);
    anchorToPosition(anchoredWidget, Fw::AnchorTop, position, Fw::AnchorTop);
    anchorToPosition(anchoredWidget, Fw::AnchorBottom, position, Fw::AnchorBottom);
}
