#include "game/things/thingtypeblock.h"

#include "game/things/arenablocks.h"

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
    for (size_t i = m_count; i > 0; --i)
        m_types[i - 1].~ThingType();
    m_overflow.release();
    m_blocks->deallocate(m_block, m_bytes, LineBytes);
}

void ThingTypeBlock::finishStreams()
{
#if defined(__SSE2__)
    _mm_sfence();
#endif
}
