#pragma once

#include "app/core/luaobject.h"
#include "game/base/declarations.h"
#include "game/base/position.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

class Item;
using ItemPtr = std::shared_ptr<Item>;

// One open container window: the page of items it shows, in slot order.
// Server slots are absolute; events and getItem count from the page start.
class Container : public LuaObject
{
public:
    Container(uint8_t id, uint8_t capacity, const std::string& name, const ItemPtr& containerItem, bool hasParent, bool unlocked,
              bool hasPages, uint16_t size, uint16_t firstIndex);
    ~Container() override;

    int getId() const { return m_id; }
    int getCapacity() const { return m_capacity; }
    const std::string& getName() const { return m_name; }
    const ItemPtr& getContainerItem() const { return m_containerItem; }
    bool hasParent() const { return m_hasParent; }
    bool isClosed() const { return m_closed; }
    bool isUnlocked() const { return m_unlocked; }
    bool hasPages() const { return m_hasPages; }
    int getSize() const { return m_size; }
    int getFirstIndex() const { return m_firstIndex; }

    // Null outside the page.
    ItemPtr getItem(int slot) const;
    const std::deque<ItemPtr>& getItems() const { return m_items; }
    int getItemsCount() const { return static_cast<int>(m_items.size()); }
    Position getSlotPosition(int slot) const;
    // The first item of the page with that id and tier, and that subtype
    // unless it is -1.
    ItemPtr findItemById(uint32_t itemId, int subType, uint8_t tier) const;

    void onAddItems(const std::vector<ItemPtr>& items);
    void onOpen(const ContainerPtr& previous);
    void onClose();
    void onAddItem(const ItemPtr& item, int slot);
    // lastItem is the first item of the next page, moving up; may be null.
    void onRemoveItem(int slot, const ItemPtr& lastItem);
    void onUpdateItem(int slot, const ItemPtr& item);
    void refreshItemPositions();

private:
    void shrink(uint16_t by);

    uint8_t m_id;
    uint8_t m_capacity;
    ItemPtr m_containerItem;
    std::string m_name;
    bool m_hasParent;
    bool m_closed{ false };
    bool m_unlocked;
    bool m_hasPages;
    uint16_t m_size;
    uint16_t m_firstIndex;
    std::deque<ItemPtr> m_items;
};
