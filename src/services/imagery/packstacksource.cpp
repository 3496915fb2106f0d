#include "services/imagery/packstacksource.h"

#include "services/imagery/pack.h"

#include <string>

namespace qen::mapimg {

PackStackSource::PackStackSource(const Pack& pack) : m_pack(pack)
{
    m_scratch.reserve(MaxTileItems);
}

int PackStackSource::getStack(int x, int y, const uint16_t*& out)
{
    out = nullptr;
    if (!inTileRange(x, y))
        return 0;
    const int bx = x / BlockSide;
    const int by = y / BlockSide;
    const uint32_t key = blockKey(static_cast<uint32_t>(bx), static_cast<uint32_t>(by));
    auto found = m_blocks.find(key);
    if (found == m_blocks.end()) {
        std::unique_ptr<Block> block;
        if (const int i = m_pack.findBlock(bx, by); i >= 0) {
            block = std::make_unique<Block>();
            std::string error;
            if (!m_pack.loadBlock(i, *block, error)) {
                block.reset();
                m_error = true;
            }
        }
        found = m_blocks.emplace(key, std::move(block)).first;
    }
    const Block* block = found->second.get();
    if (!block)
        return 0;
    const int tx = x % BlockSide;
    const int ty = y % BlockSide;
    const int count = block->countAt(tx, ty);
    m_scratch.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        m_scratch[static_cast<size_t>(i)] = block->itemAt(tx, ty, i);
    out = m_scratch.data();
    return count;
}

}
