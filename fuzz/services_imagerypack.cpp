// Arbitrary bytes as a map-imagery pack: validated, every block decoded, and
// every tile of every block read through both stack sources, which must agree.
#include "services/imagery/blockcache.h"
#include "services/imagery/cachedstacksource.h"
#include "services/imagery/pack.h"
#include "services/imagery/packstacksource.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int ItemLimit = 4000;

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace qen::mapimg;
    std::string error;
    const PackPtr pack = parsePack(data, size, ItemLimit, error);
    if (!pack) {
        if (error.rfind("QMP1: ", 0) != 0)
            std::abort();
        return 0;
    }
    if (!pack->checkAllBlocks(error) && error.empty())
        std::abort();

    BlockCache cache(*pack);
    CachedStackSource cached(cache);
    PackStackSource direct(*pack);
    for (const IndexEntry& entry : pack->index) {
        const int x0 = static_cast<int>(entry.key & 0xFFFF) * BlockSide;
        const int y0 = static_cast<int>(entry.key >> 16) * BlockSide;
        for (int t = 0; t < BlockTiles; ++t) {
            const int x = x0 + t % BlockSide;
            const int y = y0 + t / BlockSide;
            const uint16_t* a = nullptr;
            const int count = cached.getStack(x, y, a);
            if (count < 0 || count > MaxTileItems || (count > 0 && !a))
                std::abort();
            const std::vector<uint16_t> first(a, a + (a ? count : 0));
            const uint16_t* b = nullptr;
            if (direct.getStack(x, y, b) != count || (count > 0 && !std::equal(first.begin(), first.end(), b)))
                std::abort();
            for (const uint16_t id : first) {
                if (id < MinItemId || id > ItemLimit)
                    std::abort();
            }
        }
    }
    return 0;
}
