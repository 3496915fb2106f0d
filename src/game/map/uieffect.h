#pragma once

#include "game/effect.h"
#include "ui/widget/uiwidget.h"

#include <string>

// Shows one effect type like an item widget shows an item.
class UIEffect : public UIWidget
{
public:
    UIEffect();

    void setEffectId(int id);
    void clearEffect() { setEffectId(0); }
    // Kept as given: its own shader stays.
    void setEffect(const EffectPtr& effect) { m_effect = effect; }
    int getEffectId() const { return m_effect ? m_effect->getId() : 0; }
    const EffectPtr& getEffect() const { return m_effect; }
    void setVirtual(bool isVirtual) { m_virtual = isVirtual; }
    bool isVirtual() const { return m_virtual; }
    void setEffectVisible(bool visible) { m_visible = visible; }
    bool isEffectVisible() const { return m_visible; }
    bool isShowingId() const { return m_showId; }

    void setShader(std::string_view name) override;
    bool hasShader() const override;

    void drawSelf(DrawPoolType drawPane) override;
    void onStyleApply(const std::string& styleName, const KVMLNodePtr& styleNode) override;

private:
    std::string m_shaderName;
    EffectPtr m_effect;
    bool m_virtual{ false };
    bool m_showId{ false };
    bool m_visible{ true };
};
