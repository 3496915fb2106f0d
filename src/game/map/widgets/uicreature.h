#pragma once

#include "game/creatures/creature.h"
#include "game/base/outfit.h"
#include "ui/widget/uiwidget.h"

#include <cstdint>
#include <string>

// Shows one creature in an outfit: a creature of its own, made by
// setOutfit, or one of the map's given by setCreature.
class UICreature : public UIWidget
{
public:
    UICreature() = default;

    void setCreature(const CreaturePtr& creature);
    void setOutfit(const Outfit& outfit);
    // The shown creature's outfit; without one a creature is made first.
    Outfit getOutfit();
    void setCreatureSize(uint8_t size);
    void setDirection(Kvc::Direction direction);
    void setCenter(bool centered) { m_centered = centered; }

    const CreaturePtr& getCreature() const { return m_creature; }
    uint8_t getCreatureSize() const { return m_creatureSize; }
    // Invalid (8) without a creature.
    Kvc::Direction getDirection() const { return m_creature ? m_creature->getDirection() : Kvc::InvalidDirection; }
    bool isCentered() const { return m_centered; }

    void setShader(std::string_view name) override;
    bool hasShader() const override;

    // The shown creature takes the widget's outfit, without its event, and
    // the widget's image colour. The draw does it; while the interface is
    // drawn beside the map, the client's preparation has done it first for
    // every widget (applyLooks), so that the parallel draw only reads.
    void applyLook();
    // applyLook of every living widget that shows a creature; processing
    // thread only.
    static void applyLooks();

    void drawSelf(DrawPoolType drawPane) override;
    void onStyleApply(const std::string& styleName, const KVMLNodePtr& styleNode) override;

private:
    // Joins the widgets applyLooks reaches, once.
    void listForLooks();

    std::string m_shaderName;
    CreaturePtr m_creature;
    bool m_listed{ false };
    uint8_t m_creatureSize{ 0 };
    Kvc::Direction m_direction{ Kvc::South };
    Outfit m_outfit;
    bool m_centered{ true };
};
