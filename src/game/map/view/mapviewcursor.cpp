#include "game/map/view/mapview.h"

#include "game/creatures/creature.h"
#include "game/session/game.h"
#include "game/map/core/map.h"
#include "game/map/core/tile.h"
#include "net/gamefeature.h"

#include <string>

void MapView::onInputEvent(const InputEvent& event)
{
    const bool shift = (event.keyboardModifiers & Fw::KeyboardShiftModifier) != 0;
    if (shift == m_shiftHeld)
        return;
    m_shiftHeld = shift;
    onMouseMove(m_mousePosition, false);
}

void MapView::onMouseMove(const Position& position, bool /*isVirtualMove*/)
{
    if (m_highlightedTile) {
        m_highlightedTile->unselect();
        m_highlightedTile.reset();
    }
    if (m_drawHighlightTarget) {
        if (TilePtr tile = m_shiftHeld ? getTopTile(position) : g_map.getTile(position)) {
            tile->select(m_shiftHeld ? TileSelectUse : TileSelectLook);
            m_highlightedTile = std::move(tile);
        }
    }
    if (m_platform.isCursorChanged && m_platform.isCursorChanged())
        return;
    applyCursor(m_cursorAnimations ? getTopTile(position) : nullptr);
}

void MapView::applyCursor(const TilePtr& tile)
{
    const auto trySet = [this](const char* name) {
        const int id = m_platform.cursorId ? m_platform.cursorId(name) : -1;
        if (id == -1)
            return false;
        if (m_platform.setMouseCursor)
            m_platform.setMouseCursor(id);
        return true;
    };

    if (tile) {
        const CreaturePtr creature = tile->getTopCreature(false);
        if (creature && creature->isMonster() && trySet("attack"))
            return;
        if (creature && creature->isNpc() && trySet("talk"))
            return;
        const ThingPtr thing = tile->getTopUseThing();
        if (thing && (thing->isContainer() || thing->isLyingCorpse())) {
            const bool quickLoot = g_game.getFeature(Kvc::GameThingQuickLoot) && thing->isLyingCorpse();
            if (trySet(quickLoot ? "quicklootcursor" : "containercursor"))
                return;
        }
        if (thing && thing->isUsable() && trySet("pointinghand"))
            return;
        if (tile->isWalkable(false) && trySet("walk"))
            return;
    }
    if (!trySet("default") && m_platform.restoreMouseCursor)
        m_platform.restoreMouseCursor();
}
