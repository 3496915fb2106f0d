#include "game/map/core/mapblock.h"

MapBlock& MapFloor::addBlock(uint32_t key, std::unique_ptr<MapBlock> block)
{
    MapBlock& added = *m_blocks.emplace(key, std::move(block)).first->second;
    NearBlock& near = m_near[nearIndexOf(key)];
    if (near.blocks++ == 0) {
        near.key = key;
        near.block = &added;
    }
    return added;
}

std::unique_ptr<MapBlock> MapFloor::takeBlock(uint32_t key)
{
    const auto it = m_blocks.find(key);
    if (it == m_blocks.end())
        return nullptr;
    std::unique_ptr<MapBlock> taken = std::move(it->second);
    m_blocks.erase(it);
    NearBlock& near = m_near[nearIndexOf(key)];
    --near.blocks;
    if (near.key == key) {
        near = NearBlock{ nullptr, NoKey, near.blocks };
        // Another block of the entry takes its place: a miss there must
        // stay final while one is left.
        if (near.blocks != 0) {
            for (const auto& [other, block] : m_blocks) {
                if (nearIndexOf(other) == nearIndexOf(key)) {
                    near.key = other;
                    near.block = block.get();
                    break;
                }
            }
        }
    }
    return taken;
}

void MapFloor::clearBlocks()
{
    m_blocks.clear();
    m_near.fill(NearBlock{});
}
