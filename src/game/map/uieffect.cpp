#include "game/map/uieffect.h"

#include "game/map/widgetthing.h"
#include "game/things/thingtype.h"
#include "resources/kvml/kvmlnode.h"

UIEffect::UIEffect()
{
    setDraggable(true);
}

void UIEffect::setEffectId(int id)
{
    if (id == 0) {
        m_effect = nullptr;
        return;
    }
    if (!m_effect)
        m_effect = Effect::create();
    m_effect->setId(widgetthing::typeId(id));
    widgetthing::applyShader(m_effect.get(), m_shaderName);
}

void UIEffect::setShader(std::string_view name)
{
    m_shaderName = name;
    widgetthing::applyShader(m_effect.get(), m_shaderName);
}

bool UIEffect::hasShader() const
{
    return widgetthing::hasShader(m_effect.get());
}

void UIEffect::drawSelf(DrawPoolType drawPane)
{
    if (drawPane != DrawPoolForeground)
        return;
    widgetthing::drawUnder(*this);
    if (m_visible && m_effect)
        widgetthing::drawThroughFrameBuffer(*m_effect, widgetthing::exactSize(*m_effect), getPaddingRect(), 0);
    widgetthing::drawOver(*this);
}

void UIEffect::onStyleApply(const std::string& styleName, const KVMLNodePtr& styleNode)
{
    for (const auto& node : styleNode->children()) {
        const std::string& tag = node->tag();
        if (tag == "effect-id")
            setEffectId(node->value<int>());
        else if (tag == "effect-visible")
            m_visible = node->value<bool>();
        else if (tag == "virtual")
            m_virtual = node->value<bool>();
        else if (tag == "show-id")
            m_showId = node->value<bool>();
    }
    UIWidget::onStyleApply(styleName, styleNode);
}
