#pragma once

#include "packwriter.h"

#include "services/imagery/pack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qentest {

constexpr int SourceItemLimit = 1000;

// A parsed pack of the given blocks (it keeps its own copy of the bytes).
inline qen::mapimg::PackPtr packOf(const std::vector<PackBlock>& blocks, int itemLimit = SourceItemLimit)
{
    const std::string bytes = packFile(blocks);
    std::string error;
    qen::mapimg::PackPtr pack =
        qen::mapimg::parsePack(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), itemLimit, error);
    EXPECT_TRUE(pack) << error;
    return pack;
}

// Empty blocks (0, 0) to (count - 1, 0).
inline std::vector<PackBlock> emptyRow(int count)
{
    const PackBlock empty = packBlock(0, 0, blockRecord({}));
    std::vector<PackBlock> blocks(static_cast<size_t>(count), empty);
    for (int i = 0; i < count; ++i)
        blocks[static_cast<size_t>(i)].bx = static_cast<uint16_t>(i);
    return blocks;
}

}
