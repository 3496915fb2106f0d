#include "game/map/uimissile.h"

#include "game/map/widgetthing.h"
#include "game/things/thingtype.h"
#include "resources/kvml/kvmlnode.h"

UIMissile::UIMissile()
{
    setDraggable(true);
}

void UIMissile::setMissileId(int id)
{
    if (id == 0) {
        m_missile = nullptr;
        return;
    }
    if (!m_missile)
        m_missile = Missile::create();
    m_missile->setId(widgetthing::typeId(id));
    m_missile->setDirection(Kvc::South);
    widgetthing::applyShader(m_missile.get(), m_shaderName);
}

void UIMissile::setDirection(Kvc::Direction direction)
{
    if (m_missile)
        m_missile->setDirection(direction);
}

void UIMissile::setShader(std::string_view name)
{
    m_shaderName = name;
    widgetthing::applyShader(m_missile.get(), m_shaderName);
}

bool UIMissile::hasShader() const
{
    return widgetthing::hasShader(m_missile.get());
}

void UIMissile::drawSelf(DrawPoolType drawPane)
{
    if (drawPane != DrawPoolForeground)
        return;
    widgetthing::drawUnder(*this);
    if (m_visible && m_missile)
        widgetthing::drawThroughFrameBuffer(*m_missile, widgetthing::exactSize(*m_missile), getPaddingRect(), 0);
    widgetthing::drawOver(*this);
}

void UIMissile::onStyleApply(const std::string& styleName, const KVMLNodePtr& styleNode)
{
    for (const auto& node : styleNode->children()) {
        const std::string& tag = node->tag();
        if (tag == "missile-id")
            setMissileId(node->value<int>());
        else if (tag == "missile-visible")
            m_visible = node->value<bool>();
        else if (tag == "direction")
            setDirection(static_cast<Kvc::Direction>(node->value<int>()));
        else if (tag == "virtual")
            m_virtual = node->value<bool>();
        else if (tag == "show-id")
            m_showId = node->value<bool>();
    }
    UIWidget::onStyleApply(styleName, styleNode);
}
