#include "game/things/dat/datattribute.h"
#include "game/things/dat/datbytes.h"
#include "game/things/dat/datrecordlayout.h"
#include "game/things/dat/datlimits.h"
#include "game/things/dat/plaindatrecord.h"
#include "game/things/types/thingtype.h"
#include "game/things/dat/thingtypeblock.h"

#include "app/stdext/exception.h"
#include "app/stdext/format.h"
#include "resources/filestream.h"

#include <boost/container/small_vector.hpp>

#include <algorithm>
#include <cstring>
#include <type_traits>

// Reading one record of a .dat thing file.

namespace {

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
    keepSprites(ids, nullptr);
}

void ThingType::keepSprites(std::span<const uint32_t> ids, std::pmr::memory_resource* spriteStore)
{
    // A list handed out for an earlier read stays the one handed out.
    if (std::vector<uint32_t>* list = spriteCopy())
        list->assign(ids.begin(), ids.end());
    dropOwnSprites();
    m_spriteCount = static_cast<uint32_t>(ids.size());
    if (ids.empty())
        return;
    uint32_t* kept = spriteStore ? static_cast<uint32_t*>(spriteStore->allocate(ids.size_bytes(), alignof(uint32_t)))
                                 : new uint32_t[ids.size()];
    std::copy(ids.begin(), ids.end(), kept);
    m_spriteIds = kept;
    m_ownsSprites = !spriteStore;
}

template<typename Reader>
[[gnu::always_inline]] inline void ThingType::readDatRecord(uint16_t clientId, ThingCategory category, Reader& stream, std::pmr::memory_resource* spriteStore)
{
    const DatRecordLayout layout = DatRecordLayout::current();
    const uint16_t version = layout.version;
    const bool spritesU32 = layout.spritesU32;
    const bool enhancedAnimations = layout.enhancedAnimations;
    const bool idleAnimations = layout.idleAnimations;

    m_null = false;
    m_id = clientId;
    m_category = category;

    readAttributes(stream, *layout.table, layout.negativeOffset);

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
            if (std::vector<uint32_t>* list = spriteCopy())
                list->assign(ids, ids + count);
            dropOwnSprites();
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
    if (!spriteStore || spriteCopy() || m_ownsSprites)
        return nullptr;
    PlainDatRecord record;
    record.groundSpeed = m_groundSpeed;
    record.maxTextLength = m_maxTextLength;
    record.light = m_light;
    record.displacement = m_displacement;
    record.elevation = m_elevation;
    record.minimapColor = m_minimapColor;
    record.clothSlot = m_clothSlot;
    record.defaultAction = m_defaultAction;
    const char* next = record.read(DatRecordLayout::current(), category, at, end);
    if (!next)
        return nullptr;

    uint32_t* ids = m_block && spriteStore == m_block->spriteStore()
                        ? m_block->takeIds(record.spriteCount)
                        : static_cast<uint32_t*>(spriteStore->allocate(record.spriteCount * sizeof(uint32_t), alignof(uint32_t)));
    record.copyIds(ids);
    m_null = false;
    m_id = clientId;
    m_category = category;
    m_flags |= record.flags;
    m_groundSpeed = record.groundSpeed;
    m_maxTextLength = record.maxTextLength;
    m_light = record.light;
    m_displacement = record.displacement;
    m_elevation = record.elevation;
    m_minimapColor = record.minimapColor;
    m_clothSlot = record.clothSlot;
    m_defaultAction = record.defaultAction;
    setShape(record.width, record.height, record.realSize, record.layers, record.patternX, record.patternY, record.patternZ);
    m_animationPhases = record.phases;
    m_spriteIds = ids;
    m_spriteCount = record.spriteCount;
    m_textures.reset(record.phases);
    return next;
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
