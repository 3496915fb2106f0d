#include "game/map/widgets/uicreature.h"

#include "game/map/widgets/widgetthing.h"
#include "resources/kvml/kvmlnode.h"

#include <algorithm>
#include <vector>

namespace {

struct ListedWidgets
{
    std::vector<std::weak_ptr<UICreature>> widgets;
    // The length at which gone widgets are next swept out, so that widgets
    // made and dropped while no frame applies the looks are not kept.
    size_t sweepAt{ 16 };
};

ListedWidgets& listed()
{
    static ListedWidgets list;
    return list;
}

bool isGone(const std::weak_ptr<UICreature>& weak)
{
    const auto widget = weak.lock();
    return !widget || widget->isDestroyed();
}

} // namespace

void UICreature::listForLooks()
{
    if (m_listed)
        return;
    const auto self = std::static_pointer_cast<UICreature>(weak_from_this().lock());
    if (!self)
        return;
    m_listed = true;
    ListedWidgets& list = listed();
    if (list.widgets.size() >= list.sweepAt) {
        std::erase_if(list.widgets, isGone);
        list.sweepAt = std::max<size_t>(16, 2 * list.widgets.size());
    }
    list.widgets.push_back(self);
}

void UICreature::applyLooks()
{
    auto& widgets = listed().widgets;
    // By index: a creature's change may list another widget. Gone widgets
    // are dropped in the same pass.
    size_t kept = 0;
    for (size_t i = 0; i < widgets.size(); ++i) {
        const auto widget = widgets[i].lock();
        if (!widget || widget->isDestroyed())
            continue;
        widget->applyLook();
        if (kept != i)
            widgets[kept] = std::move(widgets[i]);
        ++kept;
    }
    widgets.resize(kept);
}

void UICreature::setCreature(const CreaturePtr& creature)
{
    m_creature = creature;
    if (creature) {
        m_direction = creature->getDirection();
        m_outfit = creature->getOutfit();
        listForLooks();
    } else {
        m_outfit = Outfit();
    }
}

void UICreature::setOutfit(const Outfit& outfit)
{
    m_outfit = outfit;
    if (!m_creature) {
        m_creature = Creature::create();
        listForLooks();
    }
    m_creature->setDirection(m_direction);
    m_creature->setOutfit(outfit, true);
    widgetthing::applyShader(m_creature.get(), m_shaderName);
}

Outfit UICreature::getOutfit()
{
    if (!m_creature)
        setOutfit(Outfit());
    return m_creature->getOutfit();
}

void UICreature::setCreatureSize(uint8_t size)
{
    m_creatureSize = size;
    setRect(Rect(getRect().topLeft(), Size(size, size)));
}

void UICreature::setDirection(Kvc::Direction direction)
{
    if (direction > Kvc::NorthWest)
        return;
    m_direction = direction;
    if (m_creature)
        m_creature->setDirection(direction);
}

void UICreature::setShader(std::string_view name)
{
    m_shaderName = name;
    widgetthing::applyShader(m_creature.get(), m_shaderName);
}

bool UICreature::hasShader() const
{
    return widgetthing::hasShader(m_creature.get());
}

void UICreature::applyLook()
{
    if (!m_creature)
        return;
    if (m_creature->getOutfit() != m_outfit)
        m_creature->setOutfit(m_outfit, false);
    // The map draws its creatures untinted: only the widget shows this.
    m_creature->setColor(getImageColor());
}

void UICreature::drawSelf(DrawPoolType drawPane)
{
    if (drawPane != DrawPoolForeground)
        return;
    UIWidget::drawSelf(drawPane);
    if (!m_creature)
        return;
    applyLook();
    m_creature->drawOutfit(getPaddingRect(), m_creatureSize, m_centered);
}

void UICreature::onStyleApply(const std::string& styleName, const KVMLNodePtr& styleNode)
{
    for (const auto& node : styleNode->children()) {
        const std::string& tag = node->tag();
        if (tag == "creature-center") {
            m_centered = node->value<bool>();
        } else if (tag == "creature-size") {
            setCreatureSize(static_cast<uint8_t>(node->value<int>()));
        } else if (tag == "outfit-id") {
            Outfit outfit = getOutfit();
            outfit.setId(static_cast<uint16_t>(node->value<int>()));
            setOutfit(outfit);
        } else if (tag == "outfit-head" || tag == "outfit-body" || tag == "outfit-legs" || tag == "outfit-feet") {
            Outfit outfit = getOutfit();
            const auto index = static_cast<uint8_t>(node->value<int>());
            if (tag == "outfit-head")
                outfit.setHead(index);
            else if (tag == "outfit-body")
                outfit.setBody(index);
            else if (tag == "outfit-legs")
                outfit.setLegs(index);
            else
                outfit.setFeet(index);
            setOutfit(outfit);
        } else if (tag == "outfit-direction") {
            const int direction = node->value<int>();
            if (direction >= 0 && direction <= Kvc::NorthWest)
                m_direction = static_cast<Kvc::Direction>(direction);
        }
    }
    UIWidget::onStyleApply(styleName, styleNode);
}
