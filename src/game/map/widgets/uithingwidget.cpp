#include "game/map/widgets/uithingwidget.h"

#include "game/map/widgets/widgetthing.h"
#include "game/objects/thing.h"
#include "resources/kvml/kvmlnode.h"

UIThingWidget::UIThingWidget()
{
    setDraggable(true);
}

void UIThingWidget::setThingId(int id, ThingPtr (*make)())
{
    if (id == 0) {
        m_thing = nullptr;
        return;
    }
    if (!m_thing)
        m_thing = make();
    m_thing->setId(widgetthing::typeId(id));
    widgetthing::applyShader(m_thing.get(), m_shaderName);
}

void UIThingWidget::setShader(std::string_view name)
{
    m_shaderName = name;
    widgetthing::applyShader(m_thing.get(), m_shaderName);
}

bool UIThingWidget::hasShader() const
{
    return widgetthing::hasShader(m_thing.get());
}

void UIThingWidget::drawSelf(DrawPoolType drawPane)
{
    if (drawPane != DrawPoolForeground)
        return;
    widgetthing::drawUnder(*this);
    if (m_visible && m_thing)
        widgetthing::drawThroughFrameBuffer(*m_thing, widgetthing::exactSize(*m_thing), getPaddingRect(), 0);
    widgetthing::drawOver(*this);
}

bool UIThingWidget::applyThingKey(const KVMLNode& node)
{
    if (node.tag() == "virtual")
        m_virtual = node.value<bool>();
    else if (node.tag() == "show-id")
        m_showId = node.value<bool>();
    else
        return false;
    return true;
}
