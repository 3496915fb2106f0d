#pragma once

#include "game/objects/thing.h"

#include <memory>

// A thing of any category for tests of what every thing does; the script
// host knows it as "KitThing" (a "Thing") once registerKitThing has run.
class KitThing : public Thing
{
public:
    explicit KitThing(uint16_t id = 0, ThingCategory category = ThingCategoryItem, bool item = true)
        : m_category(category), m_item(item)
    {
        m_id = id;
    }

    void setId(uint32_t id) override { m_id = static_cast<uint16_t>(id); }
    bool isItem() const override { return m_item; }
    bool isCreature() const override { return m_category == ThingCategoryCreature; }
    const ThingTypePtr& getThingType() const override { return resolveThingType(m_id, m_category); }

    // The positions it was told about, newest last.
    std::vector<std::pair<Position, Position>> moves;
    void onPositionChange(const Position& newPosition, const Position& oldPosition) override
    {
        moves.emplace_back(newPosition, oldPosition);
    }

    static void registerKitThing();

private:
    ThingCategory m_category;
    bool m_item;
};

using KitThingPtr = std::shared_ptr<KitThing>;
