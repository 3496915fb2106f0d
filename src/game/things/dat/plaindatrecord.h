#pragma once

#include "app/util/light.h"
#include "app/util/point.h"
#include "game/things/dat/datattribute.h"
#include "game/things/dat/datrecordlayout.h"
#include "game/things/dat/datlimits.h"
#include "game/things/types/thingattrflags.h"
#include "game/things/types/thingcategory.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// The values of the common thing-file record: one group, no animation
// data, no market or lens data, its sprite ids within the bytes. Starts
// from a type's values: what the record does not name keeps them.
struct PlainDatRecord
{
    // Reads the record at `at` when it is plain and whole before `end`:
    // the end of the record, or null with nothing to rely on.
    const char* read(const DatRecordLayout& layout, ThingCategory category, const char* at, const char* end);
    // The ids as the type keeps them.
    void copyIds(uint32_t* out) const;

    uint64_t flags{ 0 };
    uint16_t groundSpeed{ 0 };
    uint16_t maxTextLength{ 0 };
    Light light;
    Point displacement;
    uint8_t width{ 0 };
    uint8_t height{ 0 };
    // In the order a type keeps them, so they are copied as one word.
    uint8_t phases{ 0 };
    uint8_t realSize{ 0 };
    uint8_t patternX{ 0 };
    uint8_t patternY{ 0 };
    uint8_t patternZ{ 0 };
    uint8_t layers{ 0 };
    uint8_t minimapColor{ 0 };
    uint8_t clothSlot{ 0 };
    uint8_t elevation{ 0 };
    uint8_t defaultAction{ 0 };
    bool wideIds{ false };
    const char* ids{ nullptr };
    uint32_t spriteCount{ 0 };
};

// Inline: the loader of a whole file runs this once a record.
namespace plaindatrecord {

// The widest shape of the one group: width, height, size, layers, three
// patterns and phases.
inline constexpr size_t ShapeBytes = 8;

}

[[gnu::always_inline]] inline const char* PlainDatRecord::read(const DatRecordLayout& layout, ThingCategory category, const char* at, const char* end)
{
    if (category == ThingCategoryCreature && layout.idleAnimations)
        return nullptr;
    const DatAttributeTable& table = *layout.table;
    auto* p = reinterpret_cast<const uint8_t*>(at);
    const auto* const last = reinterpret_cast<const uint8_t*>(end);
    auto u16 = [&p] {
        uint16_t value;
        std::memcpy(&value, p, sizeof(value));
        p += sizeof(value);
        return value;
    };

    uint64_t attributes = 0;
    for (int count = 1;; ++count) {
        if (p == last)
            return nullptr;
        const uint8_t byte = *p++;
        if (byte == EndOfAttributes)
            break;
        if (count == MaxAttributeBytes)
            return nullptr;
        const ThingAttr attr = table[byte];
        attributes |= thingAttrFlag(attr);
        // Every payload here is two 16-bit words at most.
        if (last - p < 4)
            return nullptr;
        switch (attr) {
            case ThingAttrGround: groundSpeed = u16(); break;
            case ThingAttrWritable:
            case ThingAttrWritableOnce: maxTextLength = u16(); break;
            case ThingAttrLight: {
                const auto intensity = static_cast<uint8_t>(u16());
                light = Light(intensity, static_cast<uint8_t>(u16()));
                break;
            }
            case ThingAttrDisplacement:
                if (layout.version >= 755) {
                    const uint16_t x = u16();
                    const uint16_t y = u16();
                    displacement = layout.negativeOffset ? Point(static_cast<int16_t>(x), static_cast<int16_t>(y)) : Point(x, y);
                } else {
                    displacement = Point(8, 8);
                }
                break;
            case ThingAttrElevation: elevation = static_cast<uint8_t>(u16()); break;
            case ThingAttrMinimapColor: minimapColor = static_cast<uint8_t>(u16()); break;
            case ThingAttrCloth: clothSlot = static_cast<uint8_t>(u16()); break;
            case ThingAttrDefaultAction: defaultAction = static_cast<uint8_t>(u16()); break;
            case ThingAttrLensHelp:
            case ThingAttrMarket: return nullptr;
            default: break;
        }
    }
    flags |= attributes;

    if (static_cast<size_t>(last - p) < plaindatrecord::ShapeBytes)
        return nullptr;
    width = *p++;
    height = *p++;
    realSize = width > 1 || height > 1 ? *p++ : 0;
    layers = *p++;
    patternX = *p++;
    patternY = *p++;
    patternZ = layout.version >= 755 ? *p++ : 1;
    phases = *p++;
    if (phases > 1 && layout.enhancedAnimations)
        return nullptr;
    // As a tree: the next record starts where this one's ids end, so the
    // products stand on the path from one record to the next.
    const uint64_t count = (uint64_t{ width } * height) * (uint32_t{ layers } * patternX) *
                           (uint32_t{ patternY } * patternZ) * phases;
    wideIds = layout.spritesU32;
    if (count == 0 || count > MaxDatSprites || static_cast<uint64_t>(last - p) < count * (wideIds ? 4 : 2))
        return nullptr;
    ids = reinterpret_cast<const char*>(p);
    spriteCount = static_cast<uint32_t>(count);
    return ids + count * (wideIds ? 4 : 2);
}

inline void PlainDatRecord::copyIds(uint32_t* out) const
{
    if (wideIds) {
        std::memcpy(out, ids, spriteCount * sizeof(uint32_t));
        return;
    }
    for (uint32_t i = 0; i < spriteCount; ++i) {
        uint16_t id;
        std::memcpy(&id, ids + 2 * i, sizeof(id));
        out[i] = id;
    }
}
