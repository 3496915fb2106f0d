#include "game/map/core/map.h"

#include "game/creatures/creature.h"
#include "game/session/game.h"
#include "game/map/view/mapview.h"
#include "game/map/core/tile.h"
#include "game/map/widgets/uimap.h"
#include "graphics/drawpool/drawpoolmanager.h"
#include "net/gamefeature.h"
#include "ui/manager/uimanager.h"
#include "ui/widget/uiwidget.h"

#include <cmath>

namespace {

constexpr const char* AttachedWidgetDestroyCallback = "map-attached-widget-destroy";

// Where a creature's widget follows it as it is drawn: stepping, raised by
// its ground and jumping.
Point creatureShift(const Creature& creature)
{
    const float scale = g_drawPool.isSelected() ? g_drawPool.getCurrentPool()->getScaleFactor() : 1.0f;
    const Point walked = creature.getWalkOffset();
    const int elevation = creature.getDrawElevation();
    const Point displacement = g_game.getFeature(Kvc::GameNegativeOffset) ? Point() : creature.getDisplacement();
    const PointF& jump = creature.getJumpOffset();
    return { static_cast<int>((walked.x - elevation - displacement.x + 16) * scale) - static_cast<int>(std::round(jump.x * scale)),
             static_cast<int>((walked.y - elevation - displacement.y - 2) * scale) - static_cast<int>(std::round(jump.y * scale)) };
}

} // namespace

bool Map::hasAttachedWidget(const std::shared_ptr<UIWidget>& widget) const
{
    return m_attachedWidgets.contains(widget);
}

void Map::addAttachedWidget(const std::shared_ptr<UIWidget>& widget, const std::shared_ptr<AttachableObject>& owner)
{
    // A destroyed widget would never leave the table again.
    if (!widget || widget->isDestroyed())
        return;
    if (!m_attachedWidgets.emplace(widget, owner).second)
        return;
    // However it is destroyed (by a script, its owner or its parent), its
    // entry goes with it rather than outliving the graphics in the map.
    widget->addOnDestroyCallback(AttachedWidgetDestroyCallback,
                                 [weak = std::weak_ptr<Map*>(m_lifetime), weakWidget = std::weak_ptr<UIWidget>(widget)] {
                                     const auto self = weak.lock();
                                     const auto destroyed = weakWidget.lock();
                                     if (self && destroyed)
                                         (*self)->m_attachedWidgets.erase(destroyed);
                                 });
}

bool Map::removeAttachedWidgetFromObject(const std::shared_ptr<UIWidget>& widget)
{
    const auto it = m_attachedWidgets.find(widget);
    if (it == m_attachedWidgets.end())
        return false;
    // The entry goes first: destroying may come back here.
    const std::shared_ptr<UIWidget> held = it->first;
    m_attachedWidgets.erase(it);
    if (!held->isDestroyed())
        held->destroy();
    return true;
}

std::shared_ptr<UIWidget> Map::getGameMapPanel() const
{
    if (std::shared_ptr<UIMap> panel = m_gameMapPanel.lock(); panel && !panel->isDestroyed())
        return panel;
    m_gameMapPanel.reset();
    const UIWidgetPtr& root = g_ui.getRootWidget();
    if (!root)
        return nullptr;
    std::shared_ptr<UIMap> panel = std::dynamic_pointer_cast<UIMap>(root->recursiveGetChildById("gameMapPanel"));
    m_gameMapPanel = panel;
    return panel;
}

void Map::placeAttachedWidgets(const MapView& view)
{
    const MapPlacement& placement = view.getPlacement();
    const Position& camera = placement.camera;
    const int tileSize = view.getTileSize();
    const Point& centerOffset = view.getCenterOffset();
    const float hud = view.getHudScale();
    bool moved = false;
    for (const auto& [widget, object] : m_attachedWidgets) {
        if (widget->isDestroyed() || widget->isHidden() || !object)
            continue;
        Position position;
        const Creature* creature = nullptr;
        if (const auto* tile = dynamic_cast<const Tile*>(object.get())) {
            position = tile->getPosition();
        } else if (const auto* thing = dynamic_cast<const Thing*>(object.get())) {
            position = thing->getPosition();
            if (thing->isCreature())
                creature = static_cast<const Creature*>(thing);
        } else {
            continue;
        }
        if (position == Position())
            continue;

        const int dz = camera.z - position.z;
        Point point((position.x + centerOffset.x - camera.x - dz) * tileSize - placement.drawOffset.x,
                    (position.y + centerOffset.y - camera.y - dz) * tileSize - placement.drawOffset.y);
        if (creature)
            point += creatureShift(*creature);

        int x = static_cast<int>(point.x * placement.horizontalStretchFactor) + placement.rect.left() + widget->getMarginLeft() -
                widget->getMarginRight();
        int y = static_cast<int>(point.y * placement.verticalStretchFactor) + placement.rect.top() + widget->getMarginTop() -
                widget->getMarginBottom();
        if (hud != 1.0f) {
            x = static_cast<int>(x - (1 - 1 / hud) * x);
            y = static_cast<int>(y - (1 - 1 / hud) * y);
        }
        if (Point(x, y) == widget->getPosition())
            continue;
        widget->disableUpdateTemporarily();
        widget->setRect(Rect(x, y, widget->getWidth(), widget->getHeight()));
        moved = true;
    }
    if (moved) {
        if (DrawPool* pool = g_drawPool.get(DrawPoolForeground))
            pool->repaint();
    }
}
