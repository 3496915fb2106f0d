#include "game/objects/container.h"

#include "app/core/logger.h"
#include "game/objects/item.h"
#include "script/luaobjectfield.h"

#include <algorithm>

Container::Container(uint8_t id, uint8_t capacity, const std::string& name, const ItemPtr& containerItem, bool hasParent, bool unlocked,
                     bool hasPages, uint16_t size, uint16_t firstIndex)
    : m_id(id), m_capacity(capacity), m_containerItem(containerItem), m_name(name), m_hasParent(hasParent), m_unlocked(unlocked),
      m_hasPages(hasPages), m_size(size), m_firstIndex(firstIndex)
{
}

Container::~Container() = default;

ItemPtr Container::getItem(int slot) const
{
    if (slot < 0 || slot >= getItemsCount())
        return nullptr;
    return m_items[static_cast<size_t>(slot)];
}

Position Container::getSlotPosition(int slot) const
{
    return Position(0xFFFF, m_id | 0x40, static_cast<uint8_t>(slot));
}

ItemPtr Container::findItemById(uint32_t itemId, int subType, uint8_t tier) const
{
    const auto it = std::find_if(m_items.begin(), m_items.end(), [&](const ItemPtr& item) {
        return item->getId() == itemId && item->getTier() == tier && (subType == -1 || item->getSubType() == subType);
    });
    return it == m_items.end() ? nullptr : *it;
}

void Container::onAddItems(const std::vector<ItemPtr>& items)
{
    for (const ItemPtr& item : items) {
        if (item)
            m_items.push_back(item);
    }
    refreshItemPositions();
}

void Container::onOpen(const ContainerPtr& previous)
{
    callLuaField("onOpen", previous);
}

void Container::onClose()
{
    m_closed = true;
    callLuaField("onClose");
}

void Container::onAddItem(const ItemPtr& item, int slot)
{
    if (!item)
        return;
    const int pageSlot = slot - m_firstIndex;
    if (m_hasPages && pageSlot >= m_capacity) {
        ++m_size;
        callLuaField("onSizeChange", m_size);
        return;
    }
    // Beyond the items there is no place to put it; the server never asks.
    if (pageSlot < 0 || pageSlot >= m_capacity || pageSlot > getItemsCount()) {
        g_logger.traceError("slot not found");
        return;
    }

    if (getItemsCount() >= m_capacity) {
        // The pushed-out item still belongs to the container, on the next page.
        onRemoveItem(m_firstIndex + m_capacity - 1, nullptr);
        ++m_size;
    }
    m_items.insert(m_items.begin() + pageSlot, item);
    ++m_size;
    refreshItemPositions();
    callLuaField("onSizeChange", m_size);
    callLuaField("onAddItem", pageSlot, item);
}

void Container::onRemoveItem(int slot, const ItemPtr& lastItem)
{
    const int pageSlot = slot - m_firstIndex;
    if (m_hasPages && pageSlot >= getItemsCount()) {
        shrink(1);
        callLuaField("onSizeChange", m_size);
        return;
    }
    if (pageSlot < 0 || pageSlot >= getItemsCount()) {
        g_logger.traceError("slot not found");
        return;
    }

    const uint16_t sizeBefore = m_size;
    const ItemPtr removed = m_items[static_cast<size_t>(pageSlot)];
    m_items.erase(m_items.begin() + pageSlot);
    if (lastItem)
        onAddItem(lastItem, m_firstIndex + m_capacity - 1);
    // One item left the container, whether or not the next page's moved up.
    m_size = sizeBefore;
    shrink(1);
    refreshItemPositions();
    callLuaField("onSizeChange", m_size);
    callLuaField("onRemoveItem", pageSlot, removed);
}

void Container::onUpdateItem(int slot, const ItemPtr& item)
{
    if (!item)
        return;
    const int pageSlot = slot - m_firstIndex;
    if (pageSlot < 0 || pageSlot >= getItemsCount()) {
        g_logger.traceError("slot not found");
        return;
    }
    ItemPtr old = m_items[static_cast<size_t>(pageSlot)];
    m_items[static_cast<size_t>(pageSlot)] = item;
    item->setPosition(getSlotPosition(pageSlot));
    callLuaField("onUpdateItem", pageSlot, item, old);
}

void Container::refreshItemPositions()
{
    for (size_t slot = 0; slot < m_items.size(); ++slot)
        m_items[slot]->setPosition(getSlotPosition(static_cast<int>(slot)));
}

void Container::shrink(uint16_t by)
{
    m_size = m_size > by ? static_cast<uint16_t>(m_size - by) : 0;
}
