#pragma once

#include "game/objects/itemextras.h"
#include "game/objects/itemrecord.h"
#include "game/objects/thing.h"

#include <cstdint>
#include <memory>
#include <string>

class Item;
using ItemPtr = std::shared_ptr<Item>;

// One item on the map, in a slot or in a container; its sprite pattern
// follows its count, fluid, hook or position.
class Item final : public Thing
{
public:
    Item() { setFixedCategory(ThingCategoryItem); }
    Item(const Item& other);

    // Ids beyond the item types become 0.
    static ItemPtr create(int id);
    // A copy with the same lists, no script fields and no events.
    ItemPtr clone() const { return std::make_shared<Item>(*this); }

    void draw(const Point& dest, bool drawThings, LightSink* lightView) override;
    // The same for a caller that already holds the item's type.
    void drawOfType(ThingType& type, const Point& dest, bool drawThings, LightSink* lightView);
    void drawLight(const Point& dest, LightSink* lightView) override;
    // With the item's own patterns and phase; the patterns passed are ignored.
    int getExactSize(int layer = 0, int xPattern = 0, int yPattern = 0, int zPattern = 0, int animationPhase = 0) override;
    void setId(uint32_t id) override;
    // Counts the ids changed in place: whoever worked something out of an
    // item's type may rely on it while this stays.
    static uint32_t getRetypes();
    bool isItem() const override { return true; }
    void onPositionChange(const Position& newPosition, const Position& oldPosition) override;
    const ThingTypePtr& getThingType() const final { return resolveThingType(m_id, ThingCategoryItem); }

    void refreshPatterns() { refreshPatterns(getRawThingType()); }
    // Onto a stack at that position and index, with the type the caller
    // already looked up: a map description places thousands at a time.
    // Inline: most items' patterns follow the position alone, a few masks.
    [[gnu::always_inline]] void placeAt(const Position& position, uint8_t stackPos, const ThingType* type)
    {
        m_stackPos = static_cast<int8_t>(stackPos);
        if (position == m_position)
            return;
        m_position = position;
        if (!type || (type->getFlags() & CountOrHookBits) != 0) [[unlikely]] {
            refreshPatterns(type);
            return;
        }
        takePositionPatterns(*type);
    }
    int getAnimationPhase() const;

    // Whether an item of the type can stand on a tile as a record: its
    // patterns follow its type, count and position alone, not the hooks
    // of the stack below it.
    static bool isRecordable(const ThingType* type) { return !type || (type->getFlags() & HangableBit) == 0; }
    // The record's patterns at that position, as placing the item there
    // works them out. Inline: most follow the position alone.
    [[gnu::always_inline]] static void placeRecord(ItemRecord& record, const Position& position, const ThingType* type)
    {
        const Patterns patterns = !type                                           ? Patterns{}
                                  : (type->getFlags() & CountOrHookBits) == 0 ? positionPatterns(*type, position)
                                                                                : patternsOf(*type, position, record.countOrSubType);
        record.patternX = patterns.x;
        record.patternY = patterns.y;
        record.patternZ = patterns.z;
    }
    // The masks that take the record's patterns from the coordinates of its
    // position, none negative, as placeRecord works them out; false where
    // the count decides or a pattern count is no power of two.
    static bool positionPatternMasks(const ThingType* type, uint8_t& maskX, uint8_t& maskY, uint8_t& maskZ);
    // The item a record stands for, at its place in a stack.
    static ItemPtr fromRecord(const ItemRecord& record, const Position& position, uint8_t stackPos);
    // The item a reader makes of the id and count it read into a record,
    // not yet placed (its patterns are worked out where it is put down).
    static ItemPtr fromReadRecord(const ItemRecord& record);
    // What the item of a record draws, with no changed looks, effect or mark.
    static void drawRecord(const ItemRecord& record, ThingType& type, const Point& dest, bool drawThings, LightSink* lightView);
    static void drawRecordLight(const ItemRecord& record, ThingType& type, const Point& dest, LightSink* lightView);

    void setCount(int count);
    int getCount() const;
    int getSubType() const;
    int getCountOrSubType() const { return m_countOrSubType; }
    void setCountOrSubType(uint16_t value) { m_countOrSubType = value; }

    void setDurationTime(uint32_t seconds);
    void setDurationRunning(bool running);
    bool isDurationRunning() const { return m_extras && m_extras->durationRunning; }
    uint32_t getDurationTime() const;

    void setCharges(uint32_t charges);
    uint32_t getCharges() const { return m_extras ? m_extras->charges : 0; }
    void setTier(uint8_t tier);
    uint8_t getTier() const { return m_extras ? m_extras->tier : 0; }
    void setTooltip(const std::string& tooltip);
    const std::string& getTooltip() const;

private:
    // Stackable, fluid container, splash, hangable: patterns that follow
    // the count, the fluid or the hooks.
    static constexpr uint64_t CountOrHookBits = 1ull << 5 | 1ull << 11 | 1ull << 12 | 1ull << 18;
    static constexpr uint64_t HangableBit = 1ull << 18;

    struct Patterns
    {
        uint8_t x{ 0 };
        uint8_t y{ 0 };
        uint8_t z{ 0 };
    };
    // The patterns of an item of the type that is not hangable.
    static Patterns patternsOf(const ThingType& type, const Position& position, uint16_t countOrSubType);

    // The pattern of a value among count patterns, a count below 1 taken as
    // 1; a division only for counts that are no power of two (most are 1, 2
    // or 4).
    static uint8_t patternOf(int value, int count)
    {
        if (count <= 1)
            return 0;
        if (value >= 0 && (count & (count - 1)) == 0)
            return static_cast<uint8_t>(value & (count - 1));
        return static_cast<uint8_t>(value % count);
    }

    // Patterns that follow the position alone.
    static Patterns positionPatterns(const ThingType& type, const Position& position)
    {
        return { patternOf(position.x, type.getNumPatternX()), patternOf(position.y, type.getNumPatternY()),
                 patternOf(position.z, type.getNumPatternZ()) };
    }
    void takePositionPatterns(const ThingType& type) { takePatterns(positionPatterns(type, m_position)); }
    void takePatterns(const Patterns& patterns)
    {
        m_patternX = patterns.x;
        m_patternY = patterns.y;
        m_patternZ = patterns.z;
    }
    void resetForReuse();
    void refreshPatterns(const ThingType* type);

    ItemExtras& extras();

    // In the tail of the thing's fields.
    uint16_t m_countOrSubType{ 0 };
    std::unique_ptr<ItemExtras> m_extras;
};
