#include "game/map/widgets/uipositionanchor.h"

#include "game/map/minimap/minimap.h"
#include "game/map/widgets/minimapanchorsource.h"
#include "ui/widget/uiwidget.h"

UIWidgetPtr UIPositionAnchor::getHookedWidget(const UIWidgetPtr&, const UIWidgetPtr& parentWidget)
{
    return parentWidget;
}

int UIPositionAnchor::getHookedPoint(const UIWidgetPtr& hookedWidget, const UIWidgetPtr&)
{
    const auto* minimap = dynamic_cast<const MinimapAnchorSource*>(hookedWidget.get());
    if (!minimap)
        return 0;
    const Rect r = Minimap::getTileRect(m_position, minimap->getMinimapPaddingRect(), minimap->getMinimapCamera(),
                                        minimap->getMinimapScale());
    if (r.x2 < r.x1 || r.y2 < r.y1)
        return 0;
    switch (getHookedEdge()) {
        case Fw::AnchorTop:
            return r.y1;
        case Fw::AnchorBottom:
            return r.y2;
        case Fw::AnchorLeft:
            return r.x1;
        case Fw::AnchorRight:
            return r.x2;
        case Fw::AnchorVerticalCenter:
            return r.y1 + (r.y2 - r.y1) / 2;
        case Fw::AnchorHorizontalCenter:
            return r.x1 + (r.x2 - r.x1) / 2;
        default:
            return 0;
    }
}
