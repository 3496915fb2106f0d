#pragma once

#include "game/objects/effect.h"
#include "game/map/widgets/uithingwidget.h"

#include <string>

// Shows one effect type like an item widget shows an item.
class UIEffect : public UIThingWidget
{
public:
    void setEffectId(int id);
    void clearEffect() { setEffectId(0); }
    // Kept as given: its own shader stays.
    void setEffect(const EffectPtr& effect) { m_thing = effect; }
    int getEffectId() const { return m_thing ? m_thing->getId() : 0; }
    EffectPtr getEffect() const { return std::static_pointer_cast<Effect>(m_thing); }
    void setEffectVisible(bool visible) { m_visible = visible; }
    bool isEffectVisible() const { return m_visible; }

    void onStyleApply(const std::string& styleName, const KVMLNodePtr& styleNode) override;
};
