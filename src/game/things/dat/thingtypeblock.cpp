#include "game/things/dat/thingtypeblock.h"

#include "game/things/dat/arenablocks.h"

namespace {

// Each type of the array fills whole lines of its own: a record's stores
// then meet no line that the type before it also wrote.
constexpr size_t LineBytes = 64;
static_assert(sizeof(ThingType) % LineBytes == 0);
static_assert(alignof(ThingType) <= LineBytes);

size_t typeBytes(size_t types)
{
    return types * sizeof(ThingType);
}

}

ThingTypeBlock::ThingTypeBlock(std::shared_ptr<ArenaBlocks> blocks, size_t types, size_t spriteBytes)
    : m_blocks(std::move(blocks)),
      m_bytes(typeBytes(types) + spriteBytes),
      m_block(m_blocks->allocate(m_bytes, LineBytes)),
      m_types(static_cast<ThingType*>(m_block)),
      m_capacity(types),
      m_idsAt(reinterpret_cast<uint32_t*>(static_cast<char*>(m_block) + typeBytes(types))),
      m_idsEnd(m_idsAt + spriteBytes / sizeof(uint32_t))
{}

ThingTypeBlock::~ThingTypeBlock()
{
    for (size_t i = m_apart.first + m_apart.count; i > m_apart.first; --i)
        m_types[i - 1].~ThingType();
    for (size_t i = m_count; i > 0; --i)
        m_types[i - 1].~ThingType();
    m_overflow.release();
    m_blocks->deallocate(m_block, m_bytes, LineBytes);
}

ThingTypeBlock::Stretch ThingTypeBlock::stretchFrom(size_t first, size_t frontIdBytes)
{
    Stretch stretch;
    const size_t front = (frontIdBytes + LineBytes - 1) / LineBytes * LineBytes;
    auto* const ids = reinterpret_cast<uint32_t*>(m_types + m_capacity);
    if (first > m_capacity || front > static_cast<size_t>(m_idsEnd - ids) * sizeof(uint32_t))
        return stretch;
    stretch.first = first;
    stretch.types = m_types + first;
    stretch.typesEnd = m_types + m_capacity;
    // The ids start on a line of their own, apart from the front's last
    // ones, which the other core writes.
    stretch.idsAt = ids + front / sizeof(uint32_t);
    stretch.idsEnd = m_idsEnd;
    return stretch;
}

void ThingTypeBlock::takeIn(const Stretch& stretch)
{
    if (stretch.count == 0)
        return;
    if (stretch.first != m_count) {
        m_apart = stretch;
        return;
    }
    m_count += stretch.count;
    m_idsAt = stretch.idsAt;
}

