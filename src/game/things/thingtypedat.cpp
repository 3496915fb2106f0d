#include "game/things/datattribute.h"
#include "game/things/datbytes.h"
#include "game/things/thingtype.h"
#include "game/things/thingtypeblock.h"

#include "app/stdext/exception.h"
#include "app/stdext/format.h"
#include "net/gamefeature.h"
#include "net/gamehook.h"
#include "resources/filestream.h"

#include <boost/container/small_vector.hpp>

#include <algorithm>
#include <cstring>
#include <type_traits>

// Reading one record of a .dat thing file.

namespace {

constexpr size_t MaxDatSprites = 4096;
// At most 254 attributes stand before the end byte.
constexpr int MaxAttributeBytes = 255;
constexpr uint8_t EndOfAttributes = 0xFF;

struct GroupShape
{
    int width{ 0 };
    int height{ 0 };
    size_t spriteCount{ 0 };
};

// Groups smaller than the largest are cut into frames and each frame is
// widened to the new size, the missing tiles 0. The result holds exactly
// `expected` ids whatever the groups held.
using GroupShapes = boost::container::small_vector<GroupShape, 4>;

// The widest shape of a group: type, width, height, size, layers, three
// patterns and phases.
constexpr size_t MaxShapeBytes = 9;

template<typename Reader>
constexpr bool InMemory = std::is_same_v<Reader, DatBytes>;

// Reads that the caller proved to fit: one check covers a whole shape.
struct ProvenBytes
{
    DatBytes& bytes;
    uint8_t getU8() { return bytes.take<uint8_t>(); }
};

const DatAttributeTable& attributeTable(uint16_t version)
{
    thread_local DatAttributeTable table(version);
    if (table.clientVersion() != version)
        table = DatAttributeTable(version);
    return table;
}

std::vector<uint32_t>& asideSprites()
{
    thread_local std::vector<uint32_t> sprites;
    return sprites;
}

void widenFrames(const std::vector<uint32_t>& sprites, const GroupShapes& groups, int width, int height,
                 size_t expected, std::vector<uint32_t>& widened)
{
    widened.assign(expected, 0);
    size_t out = 0;
    size_t in = 0;
    auto put = [&](uint32_t id) {
        if (out < expected)
            widened[out] = id;
        ++out;
    };
    for (const GroupShape& group : groups) {
        if (group.width == width && group.height == height) {
            for (size_t i = 0; i < group.spriteCount; ++i)
                put(sprites[in++]);
            continue;
        }
        const auto tiles = static_cast<size_t>(group.width * group.height);
        if (tiles == 0)
            continue;
        const size_t frames = group.spriteCount / tiles;
        for (size_t frame = 0; frame < frames; ++frame) {
            for (int c1 = 0; c1 < width; ++c1) {
                for (int c2 = 0; c2 < height; ++c2)
                    put(c1 < group.width && c2 < group.height ? sprites[in++] : 0);
            }
        }
    }
}

}

template<typename Reader>
[[gnu::always_inline]] inline void ThingType::readAttributes(Reader& stream, const DatAttributeTable& table, bool negativeOffset)
{
    const uint16_t version = table.clientVersion();
    // Gathered aside: a store to the flag word could be a store to the
    // reader's position for all the compiler knows.
    uint64_t flags = 0;
    for (int count = 1; count <= MaxAttributeBytes; ++count) {
        const uint8_t byte = stream.getU8();
        if (byte == EndOfAttributes)
            break;
        const ThingAttr attr = table[byte];
        if (count == MaxAttributeBytes)
            throw stdext::exception(stdext::format("corrupt data (id: {}, category: {}, count: {}, lastAttr: {})",
                                                   m_id, static_cast<int>(m_category), count, static_cast<int>(attr)));
        flags |= attrToFlag(attr);
        readAttributePayload(attr, stream, version, negativeOffset);
    }
    m_flags |= flags;
}

template<typename Reader>
[[gnu::always_inline]] inline void ThingType::readAttributePayload(ThingAttr attr, Reader& stream, uint16_t version, bool negativeOffset)
{
    switch (attr) {
        case ThingAttrGround:
            m_groundSpeed = stream.getU16();
            break;
        case ThingAttrWritable:
        case ThingAttrWritableOnce:
            m_maxTextLength = stream.getU16();
            break;
        case ThingAttrLight: {
            const auto intensity = static_cast<uint8_t>(stream.getU16());
            const auto color = static_cast<uint8_t>(stream.getU16());
            m_light = Light(intensity, color);
            break;
        }
        case ThingAttrDisplacement:
            if (version >= 755) {
                const int x = negativeOffset ? stream.get16() : stream.getU16();
                const int y = negativeOffset ? stream.get16() : stream.getU16();
                m_displacement = Point(x, y);
            } else {
                m_displacement = Point(8, 8);
            }
            break;
        case ThingAttrElevation:
            m_elevation = static_cast<uint8_t>(stream.getU16());
            break;
        case ThingAttrMinimapColor:
            m_minimapColor = static_cast<uint8_t>(stream.getU16());
            break;
        case ThingAttrLensHelp:
            editDetails().lensHelp = static_cast<uint8_t>(stream.getU16());
            break;
        case ThingAttrCloth:
            m_clothSlot = static_cast<uint8_t>(stream.getU16());
            break;
        case ThingAttrMarket: {
            MarketData& market = editDetails().marketData;
            market.category = static_cast<uint8_t>(stream.getU16());
            market.tradeAs = stream.getU16();
            market.showAs = stream.getU16();
            market.name = stream.getString();
            market.restrictVocation = stream.getU16();
            market.requiredLevel = stream.getU16();
            break;
        }
        case ThingAttrDefaultAction:
            m_defaultAction = static_cast<uint8_t>(stream.getU16());
            break;
        default:
            break;
    }
}

void ThingType::keepSprites(std::vector<uint32_t> ids)
{
    std::vector<uint32_t>* list = m_spriteList.load(std::memory_order_relaxed);
    if (list)
        *list = std::move(ids);
    else
        m_spriteList.store(list = new std::vector<uint32_t>(std::move(ids)), std::memory_order_release);
    m_spriteIds = list->data();
    m_spriteCount = static_cast<uint32_t>(list->size());
}

void ThingType::keepSprites(std::span<const uint32_t> ids, std::pmr::memory_resource* spriteStore)
{
    if (!spriteStore) {
        keepSprites(std::vector<uint32_t>(ids.begin(), ids.end()));
        return;
    }
    // A list made for an earlier read stays the one handed out.
    if (std::vector<uint32_t>* list = m_spriteList.load(std::memory_order_relaxed))
        list->assign(ids.begin(), ids.end());
    m_spriteCount = static_cast<uint32_t>(ids.size());
    if (ids.empty()) {
        m_spriteIds = nullptr;
        return;
    }
    auto* block = static_cast<uint32_t*>(spriteStore->allocate(ids.size_bytes(), alignof(uint32_t)));
    std::copy(ids.begin(), ids.end(), block);
    m_spriteIds = block;
}

template<typename Reader>
[[gnu::always_inline]] inline void ThingType::readDatRecord(uint16_t clientId, ThingCategory category, Reader& stream, std::pmr::memory_resource* spriteStore)
{
    const uint16_t version = g_gameHook.getClientVersion();
    const bool spritesU32 = g_gameHook.getFeature(Kvc::GameSpritesU32);
    const bool enhancedAnimations = g_gameHook.getFeature(Kvc::GameEnhancedAnimations);
    const bool idleAnimations = g_gameHook.getFeature(Kvc::GameIdleAnimations);

    m_null = false;
    m_id = clientId;
    m_category = category;

    readAttributes(stream, attributeTable(version), g_gameHook.getFeature(Kvc::GameNegativeOffset));

    const bool hasGroupCount = category == ThingCategoryCreature && idleAnimations;
    const int groupCount = hasGroupCount ? stream.getU8() : 1;
    m_animationPhases = 0;
    if (groupCount == 0) {
        m_textures.reset(0);
        return;
    }

    GroupShapes groups;
    // Read aside, so the type's own list is sized once; the thread's list
    // is looked up only past the one-group case.
    std::vector<uint32_t>* aside = nullptr;
    size_t total = 0;
    for (int i = 0; i < groupCount; ++i) {
        // The bytes are read before the type's are written, so the reader's
        // position stays out of memory in between.
        uint8_t groupType = 0, width = 0, height = 0, realSize = 0, layers = 0, patternX = 0, patternY = 0, patternZ = 1, phases = 0;
        auto readShape = [&](auto& in) {
            groupType = hasGroupCount ? in.getU8() : 0;
            width = in.getU8();
            height = in.getU8();
            realSize = width > 1 || height > 1 ? in.getU8() : 0;
            layers = in.getU8();
            patternX = in.getU8();
            patternY = in.getU8();
            patternZ = version >= 755 ? in.getU8() : 1;
            phases = in.getU8();
        };
        if constexpr (InMemory<Reader>) {
            if (stream.left() >= MaxShapeBytes) {
                ProvenBytes proven{ stream };
                readShape(proven);
            } else {
                readShape(stream);
            }
        } else {
            readShape(stream);
        }
        setShape(width, height, realSize, layers, patternX, patternY, patternZ);
        m_animationPhases = static_cast<uint8_t>(m_animationPhases + phases);

        if (phases > 1 && enhancedAnimations) {
            auto animator = std::make_unique<Animator>();
            if constexpr (InMemory<Reader>) {
                // The reader's own address stays unshared.
                DatBytes aside = stream;
                animator->loadFromDat(phases, aside);
                stream = aside;
            } else {
                animator->loadFromDat(phases, stream);
            }
            if (groupType == 1)
                editDetails().animator = std::move(animator);
            else if (groupType == 0)
                editDetails().idleAnimator = std::move(animator);
        }

        // Seven byte counts: 64 bits hold any product.
        const uint64_t count = uint64_t{ width } * height * m_layers * m_numPatternX * m_numPatternY * m_numPatternZ * phases;
        if (total + count > MaxDatSprites)
            throw stdext::exception("a thing type has more than 4096 sprites");
        // One group, the common case, is read straight into the store.
        if (groupCount == 1 && spriteStore && count > 0) {
            auto* ids = static_cast<uint32_t*>(spriteStore->allocate(count * sizeof(uint32_t), alignof(uint32_t)));
            if constexpr (InMemory<Reader>) {
                // Short ids would fail on a read anyway: one check for all.
                if (stream.left() < count * (spritesU32 ? 4 : 2))
                    stream.failRead();
                stream.takeIds(ids, count, spritesU32);
            } else if (spritesU32) {
                for (size_t index = 0; index < count; ++index)
                    ids[index] = stream.getU32();
            } else {
                for (size_t index = 0; index < count; ++index)
                    ids[index] = stream.getU16();
            }
            if (std::vector<uint32_t>* list = m_spriteList.load(std::memory_order_relaxed))
                list->assign(ids, ids + count);
            m_spriteIds = ids;
            m_spriteCount = static_cast<uint32_t>(count);
            m_textures.reset(m_animationPhases);
            return;
        }
        if (!aside) {
            aside = &asideSprites();
            aside->clear();
        }
        std::vector<uint32_t>& sprites = *aside;
        sprites.resize(total + count);
        if (spritesU32) {
            for (size_t index = total; index < total + count; ++index)
                sprites[index] = stream.getU32();
        } else {
            for (size_t index = total; index < total + count; ++index)
                sprites[index] = stream.getU16();
        }
        groups.push_back({ width, height, static_cast<size_t>(count) });
        total += count;
    }

    static const std::vector<uint32_t> NoSprites;
    const std::vector<uint32_t>& sprites = aside ? *aside : NoSprites;
    const bool sizesDiffer = std::any_of(groups.begin(), groups.end(), [&](const GroupShape& group) {
        return group.width != groups.front().width || group.height != groups.front().height;
    });
    if (groups.size() > 1 && sizesDiffer) {
        int width = 0;
        int height = 0;
        for (const GroupShape& group : groups) {
            width = std::max(width, group.width);
            height = std::max(height, group.height);
        }
        m_size = Size(width, height);
        const size_t expected = uint64_t{ static_cast<uint32_t>(width * height) } * m_layers * m_numPatternX *
                                m_numPatternY * m_numPatternZ * m_animationPhases;
        // The last group's layers and patterns could ask for far more room
        // than any record holds.
        if (expected > MaxDatSprites)
            throw stdext::exception("a thing type has more than 4096 sprites");
        if (expected != total) {
            thread_local std::vector<uint32_t> widened;
            widenFrames(sprites, groups, width, height, expected, widened);
            keepSprites(widened, spriteStore);
            m_textures.reset(m_animationPhases);
            return;
        }
    }
    keepSprites(sprites, spriteStore);

    m_textures.reset(m_animationPhases);
}

void ThingType::unserialize(uint16_t clientId, ThingCategory category, FileStream& stream)
{
    readDatRecord(clientId, category, stream, nullptr);
}

void ThingType::setShape(uint8_t width, uint8_t height, uint8_t realSize, uint8_t layers, uint8_t patternX,
                         uint8_t patternY, uint8_t patternZ)
{
    m_size = Size(width, height);
    if (width > 1 || height > 1)
        m_realSize = std::max(m_realSize, realSize);
    m_layers = layers;
    m_numPatternX = patternX;
    m_numPatternY = patternY;
    m_numPatternZ = patternZ;
}

const char* ThingType::readPlainDatRecord(uint16_t clientId, ThingCategory category, const char* at, const char* end,
                                          std::pmr::memory_resource* spriteStore)
{
    const uint16_t version = g_gameHook.getClientVersion();
    if (!spriteStore || m_spriteList.load(std::memory_order_relaxed) ||
        (category == ThingCategoryCreature && g_gameHook.getFeature(Kvc::GameIdleAnimations)))
        return nullptr;
    const DatAttributeTable& table = attributeTable(version);
    const bool negativeOffset = g_gameHook.getFeature(Kvc::GameNegativeOffset);
    auto* p = reinterpret_cast<const uint8_t*>(at);
    const auto* const last = reinterpret_cast<const uint8_t*>(end);
    auto u16 = [&p] {
        uint16_t value;
        std::memcpy(&value, p, sizeof(value));
        p += sizeof(value);
        return value;
    };

    uint64_t flags = 0;
    uint16_t groundSpeed = m_groundSpeed;
    uint16_t maxTextLength = m_maxTextLength;
    Light light = m_light;
    Point displacement = m_displacement;
    uint8_t elevation = m_elevation, minimapColor = m_minimapColor, clothSlot = m_clothSlot, defaultAction = m_defaultAction;
    for (int count = 1;; ++count) {
        if (p == last)
            return nullptr;
        const uint8_t byte = *p++;
        if (byte == EndOfAttributes)
            break;
        if (count == MaxAttributeBytes)
            return nullptr;
        const ThingAttr attr = table[byte];
        flags |= attrToFlag(attr);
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
                if (version >= 755) {
                    const uint16_t x = u16();
                    const uint16_t y = u16();
                    displacement = negativeOffset ? Point(static_cast<int16_t>(x), static_cast<int16_t>(y)) : Point(x, y);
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

    if (static_cast<size_t>(last - p) < MaxShapeBytes)
        return nullptr;
    const uint8_t width = *p++;
    const uint8_t height = *p++;
    const bool large = width > 1 || height > 1;
    const uint8_t realSize = large ? *p++ : 0;
    const uint8_t layers = *p++;
    const uint8_t patternX = *p++;
    const uint8_t patternY = *p++;
    const uint8_t patternZ = version >= 755 ? *p++ : 1;
    const uint8_t phases = *p++;
    if (phases > 1 && g_gameHook.getFeature(Kvc::GameEnhancedAnimations))
        return nullptr;
    const uint64_t count = uint64_t{ width } * height * layers * patternX * patternY * patternZ * phases;
    const bool wide = g_gameHook.getFeature(Kvc::GameSpritesU32);
    if (count == 0 || count > MaxDatSprites || static_cast<uint64_t>(last - p) < count * (wide ? 4 : 2))
        return nullptr;

    uint32_t* ids = m_block && spriteStore == m_block->spriteStore()
                        ? m_block->takeIds(count)
                        : static_cast<uint32_t*>(spriteStore->allocate(count * sizeof(uint32_t), alignof(uint32_t)));
    if (wide) {
        std::memcpy(ids, p, count * sizeof(uint32_t));
        p += count * sizeof(uint32_t);
    } else {
        for (size_t i = 0; i < count; ++i)
            ids[i] = u16();
    }
    m_null = false;
    m_id = clientId;
    m_category = category;
    m_flags |= flags;
    m_groundSpeed = groundSpeed;
    m_maxTextLength = maxTextLength;
    m_light = light;
    m_displacement = displacement;
    m_elevation = elevation;
    m_minimapColor = minimapColor;
    m_clothSlot = clothSlot;
    m_defaultAction = defaultAction;
    setShape(width, height, realSize, layers, patternX, patternY, patternZ);
    m_animationPhases = phases;
    m_spriteIds = ids;
    m_spriteCount = static_cast<uint32_t>(count);
    m_textures.reset(phases);
    return reinterpret_cast<const char*>(p);
}

void ThingType::unserialize(uint16_t clientId, ThingCategory category, DatBytes& bytes, std::pmr::memory_resource* spriteStore)
{
    if (const char* next = readPlainDatRecord(clientId, category, bytes.cursor(), bytes.limit(), spriteStore)) {
        bytes.moveTo(next);
        return;
    }
    // Read through a copy whose address stays here: the byte stores of the
    // type could otherwise be stores to the position for all the compiler
    // knows.
    DatBytes local = bytes;
    readDatRecord(clientId, category, local, spriteStore);
    bytes = local;
}
