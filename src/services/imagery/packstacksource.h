#pragma once

#include "services/imagery/block.h"
#include "services/imagery/sources.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace qen::mapimg {

struct Pack;

// A pack's stacks read directly, every block it touched kept (null when
// absent or undecodable). For one thread.
class PackStackSource : public StackSource
{
public:
    explicit PackStackSource(const Pack& pack);
    ~PackStackSource() override = default;
    int getStack(int x, int y, const uint16_t*& out) override;
    int isEmptyAt(int, int) override { return 0; }

    // A block failed to decode.
    bool failed() const { return m_error; }

private:
    const Pack& m_pack;
    std::unordered_map<uint32_t, std::unique_ptr<Block>> m_blocks;
    std::vector<uint16_t> m_scratch;
    bool m_error{ false };
};

}
