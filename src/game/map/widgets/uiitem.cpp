#include "game/map/widgets/uiitem.h"

#include "app/stdext/format.h"
#include "game/base/gameconfig.h"
#include "game/map/widgets/widgetthing.h"
#include "game/things/types/thingtype.h"
#include "graphics/text/bitmapfont.h"
#include "graphics/drawpool/drawpoolmanager.h"
#include "resources/kvml/kvmlnode.h"
#include "script/luaobjectfield.h"

#include <algorithm>

UIItem::UIItem()
{
    setDraggable(true);
}

uint16_t UIItem::typeId() const
{
    return widgetthing::typeId(m_itemId);
}

void UIItem::setItemId(int id)
{
    m_itemId = id;
    m_displayCount = 0;
    if (id == 0)
        m_item = nullptr;
    else if (m_item)
        m_item->setId(typeId());
    else
        m_item = Item::create(id);
    if (m_item)
        widgetthing::applyShader(m_item.get(), m_shaderName);
    callLuaField("onItemChange");
}

void UIItem::setItem(const ItemPtr& item)
{
    m_item = item;
    m_displayCount = 0;
    if (item)
        m_itemId = item->getId();
    callLuaField("onItemChange");
}

void UIItem::setItemCount(int value)
{
    if (m_item) {
        m_item->setCountOrSubType(static_cast<uint16_t>(value));
        m_item->refreshPatterns();
    }
    callLuaField("onItemChange");
}

void UIItem::setShowDuration(bool show)
{
    m_showDuration = show;
    repaint();
}

void UIItem::setShowCharges(bool show)
{
    m_showCharges = show;
    repaint();
}

void UIItem::setFlipDirection(uint8_t flip)
{
    m_flipDirection = flip;
    repaint();
}

void UIItem::setShader(std::string_view name)
{
    m_shaderName = name;
    widgetthing::applyShader(m_item.get(), m_shaderName);
}

bool UIItem::hasShader() const
{
    return widgetthing::hasShader(m_item.get());
}

void UIItem::applyLook()
{
    if (!m_item)
        return;
    if (m_item->getId() != typeId())
        m_item->setId(typeId());
    if (m_item->getColor() != m_color)
        m_item->setColor(m_color);
}

std::string UIItem::formatCount(int count)
{
    if (count < 1000)
        return std::to_string(count);
    if (count < 10000)
        return stdext::format("{},{:03d}", count / 1000, count % 1000);
    return stdext::format("{}K", count / 1000);
}

std::string UIItem::formatDuration(uint32_t seconds)
{
    if (seconds > 3599)
        return stdext::format("{}h{:02}m", seconds / 3600, seconds / 60 % 60);
    if (seconds > 59)
        return stdext::format("{}m{:02}", seconds / 60, seconds % 60);
    return stdext::format("{}s", seconds);
}

std::string UIItem::countText() const
{
    if (!m_showCount)
        return {};
    int count = m_displayCount;
    if (count <= 0) {
        if (!m_item)
            return {};
        const ThingTypePtr& type = m_item->getThingType();
        count = type && type->isStackable() ? m_item->getCount() : 0;
        if (count <= 1)
            return {};
    }
    return formatCount(count);
}

std::string UIItem::durationText() const
{
    if (!m_showDuration || !m_item || m_item->getDurationTime() == 0)
        return {};
    return formatDuration(m_item->getDurationTime());
}

std::string UIItem::chargesText() const
{
    if (!m_showCharges || !m_item || m_item->getCharges() == 0)
        return {};
    return std::to_string(m_item->getCharges());
}

void UIItem::drawSelf(DrawPoolType drawPane)
{
    if (drawPane != DrawPoolForeground)
        return;
    widgetthing::drawUnder(*this);

    if (m_itemVisible && m_item) {
        applyLook();
        const ThingTypePtr& type = m_item->getThingType();
        const int exactSize = type ? type->getExactSize(0, m_item->getNumPatternXSelected(), m_item->getNumPatternYSelected(),
                                                        m_item->getNumPatternZSelected(), m_item->getAnimationPhase())
                                   : 0;
        widgetthing::drawThroughFrameBuffer(*m_item, exactSize, getPaddingRect(), m_flipDirection);
        drawTexts();
    }

    widgetthing::drawOver(*this);
}

void UIItem::drawTexts()
{
    const BitmapFontPtr& font = g_gameConfig.getItemCountFont() ? g_gameConfig.getItemCountFont() : m_font;
    if (!font)
        return;
    if (const std::string count = countText(); !count.empty())
        font->drawText(count, m_rect, Color(191, 191, 191), Fw::AlignBottomRight);
    if (const std::string duration = durationText(); !duration.empty())
        font->drawText(duration, m_rect, Color::white, Fw::AlignBottomLeft);
    if (const std::string charges = chargesText(); !charges.empty())
        font->drawText(charges, m_rect.translated(Point(2, 2)), Color::white, Fw::AlignTopLeft);
}

void UIItem::onStyleApply(const std::string& styleName, const KVMLNodePtr& styleNode)
{
    for (const auto& node : styleNode->children()) {
        const std::string& tag = node->tag();
        if (tag == "item-id")
            setItemId(node->value<int>());
        else if (tag == "item-count")
            setItemCount(node->value<int>());
        else if (tag == "item-visible")
            m_itemVisible = node->value<bool>();
        else if (tag == "virtual")
            m_virtual = node->value<bool>();
        else if (tag == "show-id")
            m_showId = node->value<bool>();
        else if (tag == "always-show-count")
            m_showCount = node->value<bool>();
        else if (tag == "flip-direction")
            setFlipDirection(static_cast<uint8_t>(node->value<int>()));
    }
    UIWidget::onStyleApply(styleName, styleNode);
}
