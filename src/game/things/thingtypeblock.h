#pragma once

#include "game/things/thingtype.h"

#include <cstddef>
#include <memory>
#include <memory_resource>

class ArenaBlocks;

// The types of one load side by side in one array, their sprite ids after
// them, on one block that a later load may take again. The registry's
// pointers share the one count of the array: the last to let go destroys
// every type and gives the block back.
class ThingTypeBlock : public std::enable_shared_from_this<ThingTypeBlock>
{
public:
    ThingTypeBlock(std::shared_ptr<ArenaBlocks> blocks, size_t types, size_t spriteBytes);
    ThingTypeBlock(const ThingTypeBlock&) = delete;
    ThingTypeBlock& operator=(const ThingTypeBlock&) = delete;
    ~ThingTypeBlock();

    // A new null type at the end of the array; null once the array is full.
    ThingType* add();
    size_t size() const { return m_count; }
    ThingType* at(size_t index) { return m_types + index; }
    std::pmr::memory_resource* spriteStore() { return &m_spriteStore; }
    // One of the array's types, owned with all of them.
    std::shared_ptr<ThingType> share(ThingType* type) { return { shared_from_this(), type }; }

private:
    std::shared_ptr<ArenaBlocks> m_blocks;
    size_t m_bytes;
    void* m_block;
    ThingType* m_types;
    size_t m_capacity;
    size_t m_count{ 0 };
    std::pmr::monotonic_buffer_resource m_spriteStore;
};
