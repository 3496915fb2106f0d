#pragma once

#include "services/imagery/block.h"
#include "services/imagery/sources.h"

#include <cstdint>
#include <vector>

namespace qen::mapimg {

class BlockCache;

// A floor's stacks through its shared block cache, for one job's thread.
// The block of the last tile asked for stays at hand.
class CachedStackSource : public StackSource
{
public:
    explicit CachedStackSource(BlockCache& cache);
    ~CachedStackSource() override = default;
    int getStack(int x, int y, const uint16_t*& out) override;
    int isEmptyAt(int x, int y) override;

private:
    void use(int x, int y);

    BlockCache& m_cache;
    BlockPtr m_block;
    int64_t m_key{ -1 };
    bool m_absent{ true };
    std::vector<uint16_t> m_scratch;
};

}
