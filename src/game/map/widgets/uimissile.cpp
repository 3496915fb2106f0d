#include "game/map/widgets/uimissile.h"

#include "resources/kvml/kvmlnode.h"

void UIMissile::setMissileId(int id)
{
    setThingId(id, [] { return ThingPtr(Missile::create()); });
    if (m_thing)
        setDirection(Kvc::South);
}

void UIMissile::setDirection(Kvc::Direction direction)
{
    if (m_thing)
        static_cast<Missile&>(*m_thing).setDirection(direction);
}

Kvc::Direction UIMissile::getDirection() const
{
    return m_thing ? static_cast<const Missile&>(*m_thing).getDirection() : Kvc::InvalidDirection;
}

void UIMissile::onStyleApply(const std::string& styleName, const KVMLNodePtr& styleNode)
{
    for (const auto& node : styleNode->children()) {
        if (node->tag() == "missile-id")
            setMissileId(node->value<int>());
        else if (node->tag() == "missile-visible")
            m_visible = node->value<bool>();
        else if (node->tag() == "direction")
            setDirection(static_cast<Kvc::Direction>(node->value<int>()));
        else
            applyThingKey(*node);
    }
    UIWidget::onStyleApply(styleName, styleNode);
}
