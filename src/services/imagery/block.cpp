#include "services/imagery/block.h"

#include <lzma.h>

namespace qen::mapimg {

namespace {

// The decoder's memory cap: an xz header asking for a larger dictionary is
// refused before anything is allocated for it.
constexpr uint64_t DecoderMemoryLimit = 4u << 20;

// Position of tile (tx, ty)'s count byte plus one, or 0 when the block cannot say.
uint32_t tileOffset(const Block& block, int tx, int ty)
{
    if (tx < 0 || ty < 0 || tx >= BlockSide || ty >= BlockSide || block.offsets.size() != BlockTiles)
        return 0;
    const uint32_t offset = block.offsets[static_cast<size_t>(ty * BlockSide + tx)];
    return offset <= block.raw.size() ? offset : 0;
}

}

int Block::countAt(int tx, int ty) const
{
    const uint32_t offset = tileOffset(*this, tx, ty);
    return offset == 0 ? 0 : raw[offset - 1];
}

uint16_t Block::itemAt(int tx, int ty, int i) const
{
    const uint32_t offset = tileOffset(*this, tx, ty);
    if (offset == 0 || i < 0 || i >= raw[offset - 1])
        return 0;
    const size_t at = offset + 2 * static_cast<size_t>(i);
    if (at + 2 > raw.size())
        return 0;
    return static_cast<uint16_t>(raw[at] | raw[at + 1] << 8);
}

std::string packError(const std::string& text)
{
    return "QMP1: " + text;
}

bool decodeBlob(const uint8_t* data, size_t compLen, size_t rawLen, std::vector<uint8_t>& output, std::string& error)
{
    output.clear();
    if (!data || compLen == 0 || compLen > MaxCompLen || rawLen == 0 || rawLen > MaxRawLen) {
        error = packError("blob size out of range");
        return false;
    }
    std::vector<uint8_t> decoded(rawLen);
    uint64_t memoryLimit = DecoderMemoryLimit;
    size_t inPos = 0;
    size_t outPos = 0;
    const lzma_ret result =
        lzma_stream_buffer_decode(&memoryLimit, 0, nullptr, data, &inPos, compLen, decoded.data(), &outPos, rawLen);
    if (result != LZMA_OK) {
        error = packError("blob is not a valid xz stream or decodes past rawLen");
        return false;
    }
    if (inPos != compLen) {
        error = packError("blob has trailing bytes after the xz stream");
        return false;
    }
    if (outPos != rawLen) {
        error = packError("blob decodes to a different size than the index says");
        return false;
    }
    output.swap(decoded);
    return true;
}

std::string parseBlockRecord(const uint8_t* raw, size_t rawLen, int itemLimit, std::vector<uint32_t>& offsets)
{
    if (rawLen > MaxRawLen)
        return packError("block record over the rawLen limit");
    offsets.assign(BlockTiles, 0);
    size_t p = 0;
    for (size_t t = 0; t < BlockTiles; ++t) {
        if (p >= rawLen)
            return packError("block record is truncated");
        const size_t count = raw[p];
        if (count > MaxTileItems)
            return packError("tile has more than 24 items");
        offsets[t] = static_cast<uint32_t>(p + 1);
        if (p + 1 + 2 * count > rawLen)
            return packError("block record is truncated");
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* at = raw + p + 1 + 2 * i;
            const int id = at[0] | at[1] << 8;
            if (id < MinItemId || id > itemLimit)
                return packError("item id out of range");
        }
        p += 1 + 2 * count;
    }
    if (p != rawLen)
        return packError("block record has trailing bytes");
    return {};
}

}
