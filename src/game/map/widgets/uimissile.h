#pragma once

#include "game/map/widgets/uithingwidget.h"
#include "game/objects/missile.h"

#include <string>

// Shows one missile type, facing a direction, like an item widget shows an item.
class UIMissile : public UIThingWidget
{
public:
    void setMissileId(int id);
    void clearMissile() { setMissileId(0); }
    // Kept as given: its own shader and direction stay.
    void setMissile(const MissilePtr& missile) { m_thing = missile; }
    int getMissileId() const { return m_thing ? m_thing->getId() : 0; }
    MissilePtr getMissile() const { return std::static_pointer_cast<Missile>(m_thing); }
    void setMissileVisible(bool visible) { m_visible = visible; }
    bool isMissileVisible() const { return m_visible; }
    void setDirection(Kvc::Direction direction);
    Kvc::Direction getDirection() const;

    void onStyleApply(const std::string& styleName, const KVMLNodePtr& styleNode) override;
};
