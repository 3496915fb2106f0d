#pragma once

#include "game/missile.h"
#include "ui/widget/uiwidget.h"

#include <string>

// Shows one missile type, facing a direction, like an item widget shows an item.
class UIMissile : public UIWidget
{
public:
    UIMissile();

    void setMissileId(int id);
    void clearMissile() { setMissileId(0); }
    // Kept as given: its own shader and direction stay.
    void setMissile(const MissilePtr& missile) { m_missile = missile; }
    int getMissileId() const { return m_missile ? m_missile->getId() : 0; }
    const MissilePtr& getMissile() const { return m_missile; }
    void setVirtual(bool isVirtual) { m_virtual = isVirtual; }
    bool isVirtual() const { return m_virtual; }
    void setMissileVisible(bool visible) { m_visible = visible; }
    bool isMissileVisible() const { return m_visible; }
    bool isShowingId() const { return m_showId; }
    void setDirection(Kvc::Direction direction);
    Kvc::Direction getDirection() const { return m_missile ? m_missile->getDirection() : Kvc::InvalidDirection; }

    void setShader(std::string_view name) override;
    bool hasShader() const override;

    void drawSelf(DrawPoolType drawPane) override;
    void onStyleApply(const std::string& styleName, const KVMLNodePtr& styleNode) override;

private:
    std::string m_shaderName;
    MissilePtr m_missile;
    bool m_virtual{ false };
    bool m_showId{ false };
    bool m_visible{ true };
};
