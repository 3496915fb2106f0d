#include "game/map/core/map.h"

#include "app/platform/platformwindow.h"
#include "game/creatures/creature.h"
#include "game/map/core/tile.h"
#include "game/session/gamesoundhooks.h"
#include "script/luainterface.h"
#include "ui/widget/uiwidget.h"

#include <vector>

void Map::cleanSession()
{
    gameSoundHooks().clearItemAmbients();
    for (size_t i = 0; i < m_mapViews.size(); ++i) {
        const MapViewPtr view = m_mapViews[i];
        view->followCreature(nullptr);
    }

    std::vector<CreaturePtr> creatures;
    creatures.reserve(m_creaturesById.size());
    for (const auto& [id, creature] : m_creaturesById)
        creatures.push_back(creature);
    for (const CreaturePtr& creature : creatures) {
        creature->setWidgetInformation(nullptr);
        removeThing(creature);
    }
    m_creaturesById.clear();

    // A destroyed widget leaves the table, so the walk goes over a copy.
    // Creatures the map never knew (made by scripts) may still hold their
    // information widget: they drop it too, and nothing stays in the table.
    std::vector<std::shared_ptr<UIWidget>> widgets;
    std::vector<CreaturePtr> holders;
    widgets.reserve(m_attachedWidgets.size());
    for (const auto& [widget, object] : m_attachedWidgets) {
        widgets.push_back(widget);
        if (auto holder = std::dynamic_pointer_cast<Creature>(object); holder && holder->getWidgetInformation() == widget)
            holders.push_back(std::move(holder));
    }
    for (const auto& widget : widgets) {
        if (!widget->isDestroyed())
            widget->destroy();
    }
    for (const CreaturePtr& holder : holders)
        holder->setWidgetInformation(nullptr);
    m_attachedWidgets.clear();

    for (MapFloor& floor : m_floors) {
        floor.missiles.clear();
        for (const auto& [key, block] : floor.blocks())
            for (const TilePtr& tile : block->tiles)
                if (tile)
                    releaseWalkingCreatures(tile);
        floor.clearBlocks();
        floor.creatureTiles.clear();
        floor.vacantCreatureTiles = 0;
    }
    m_spareTiles.clear();
    m_spareBlocks.clear();
    cleanTexts();
    if (g_lua.getCurrentState())
        g_lua.collectGarbage();
}

// A creature in mid-step and its walking tile hold each other.
void Map::releaseWalkingCreatures(const TilePtr& tile)
{
    const Tile::WalkingCreatures walking = tile->getWalkingCreatures();
    for (const CreaturePtr& creature : walking) {
        if (creature && creature->getWalkingTile() == tile)
            creature->leaveWalkingTile();
        else
            tile->removeWalkingCreature(creature);
    }
}

void Map::installInputListener()
{
    if (m_inputListenerInstalled)
        return;
    m_inputListenerInstalled = true;
    g_window.addInputListener([weak = std::weak_ptr<Map*>(m_lifetime)](const InputEvent& event) {
        const auto self = weak.lock();
        if (!self)
            return;
        const std::vector<MapViewPtr> views = (*self)->m_mapViews;
        for (const MapViewPtr& view : views)
            view->onInputEvent(event);
    });
}
