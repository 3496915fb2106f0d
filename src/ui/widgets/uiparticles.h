#pragma once

#include "app/util/point.h"
#include "graphics/particles/particleeffect.h"
#include "ui/widget/uiwidget.h"

#include <string_view>
#include <vector>

// Shows running particle effects inside its padding rectangle, their origin
// at a reference point of the widget. The particle manager keeps the effects
// running; the widget draws them in the Foreground pool.
class UIParticles : public UIWidget
{
public:
    UIParticles();

    void drawSelf(DrawPoolType drawPane) override;
    void onStyleApply(const std::string& styleName, const KVMLNodePtr& styleNode) override;

    // Logs the manager's "Failed to create effect" and changes nothing when
    // the name gives no effect.
    void addEffect(std::string_view name);
    // Also takes the effects out of the manager, so none keeps running unseen.
    void clearEffects();
    void setEffect(std::string_view name);

    // Both coordinates negative: the centre; otherwise fractions of the
    // widget's width and height from its top-left corner.
    void setReferencePos(const PointF& position) { m_referencePos = position; }
    const PointF& getReferencePos() const { return m_referencePos; }
    const std::vector<ParticleEffectPtr>& getEffects() const { return m_effects; }

private:
    std::vector<ParticleEffectPtr> m_effects;
    PointF m_referencePos{ -1.0f, -1.0f };
};

using UIParticlesPtr = std::shared_ptr<UIParticles>;
