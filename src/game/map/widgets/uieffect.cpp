#include "game/map/widgets/uieffect.h"

#include "resources/kvml/kvmlnode.h"

void UIEffect::setEffectId(int id)
{
    setThingId(id, [] { return ThingPtr(Effect::create()); });
}

void UIEffect::onStyleApply(const std::string& styleName, const KVMLNodePtr& styleNode)
{
    for (const auto& node : styleNode->children()) {
        if (node->tag() == "effect-id")
            setEffectId(node->value<int>());
        else if (node->tag() == "effect-visible")
            m_visible = node->value<bool>();
        else
            applyThingKey(*node);
    }
    UIWidget::onStyleApply(styleName, styleNode);
}
