#include "ui/widgets/uiparticles.h"

#include "graphics/drawpool/drawpoolmanager.h"
#include "graphics/particles/particlemanager.h"
#include "resources/kvml/kvmlnode.h"

UIParticles::UIParticles()
{
    // An endless effect would otherwise run on in the manager after the
    // widget that showed it is gone.
    addOnDestroyCallback("particles", [this] { clearEffects(); });
}

void UIParticles::drawSelf(DrawPoolType drawPane)
{
    if (drawPane != DrawPoolForeground)
        return;
    UIWidget::drawSelf(drawPane);

    DrawPool* pool = g_drawPool.getCurrentPool();
    if (!pool)
        return;
    const Rect oldClipRect = pool->currentState().clipRect;
    pool->setClipRect(getPaddingRect());
    pool->pushTransformMatrix();
    const Rect& rect = getRect();
    if (m_referencePos.x < 0 && m_referencePos.y < 0)
        pool->translate(static_cast<float>((rect.x1 + rect.x2) / 2), static_cast<float>((rect.y1 + rect.y2) / 2));
    else
        pool->translate(static_cast<float>(rect.x1) + static_cast<float>(rect.width()) * m_referencePos.x,
                        static_cast<float>(rect.y1) + static_cast<float>(rect.height()) * m_referencePos.y);
    for (const auto& effect : m_effects)
        effect->render();
    pool->popTransformMatrix();
    pool->setClipRect(oldClipRect);
}

void UIParticles::onStyleApply(const std::string& styleName, const KVMLNodePtr& styleNode)
{
    UIWidget::onStyleApply(styleName, styleNode);
    if (isDestroyed())
        return;
    for (const auto& node : styleNode->children()) {
        if (node->tag() == "effect")
            addEffect(node->value<std::string>());
        else if (node->tag() == "reference-pos")
            setReferencePos(node->value<PointF>());
    }
}

void UIParticles::addEffect(std::string_view name)
{
    if (ParticleEffectPtr effect = g_particles.createEffect(name))
        m_effects.push_back(std::move(effect));
}

void UIParticles::clearEffects()
{
    for (const auto& effect : m_effects)
        g_particles.removeEffect(effect);
    m_effects.clear();
}

void UIParticles::setEffect(std::string_view name)
{
    clearEffects();
    addEffect(name);
}
