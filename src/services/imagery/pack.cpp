#include "services/imagery/pack.h"

#include <algorithm>
#include <cstring>

namespace qen::mapimg {

namespace {

uint16_t u16At(const uint8_t* at)
{
    return static_cast<uint16_t>(at[0] | at[1] << 8);
}

uint32_t u32At(const uint8_t* at)
{
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
           static_cast<uint32_t>(at[3]) << 24;
}

PackPtr fail(std::string& error, const char* text)
{
    error = packError(text);
    return nullptr;
}

// The entry's fields checked on their own; the text of the first that fails.
const char* entryFault(const IndexEntry& entry, size_t indexEnd, size_t length)
{
    if (entry.compLen == 0 || entry.compLen > MaxCompLen)
        return "compLen out of range";
    if (entry.rawLen < MinRawLen || entry.rawLen > MaxRawLen)
        return "rawLen out of range";
    if (entry.offset < indexEnd || uint64_t{ entry.offset } + entry.compLen > length)
        return "blob outside the file";
    return nullptr;
}

}

int Pack::findBlock(int bx, int by) const
{
    if (bx < 0 || by < 0 || bx > 0xFFFF || by > 0xFFFF)
        return -1;
    const uint32_t key = blockKey(static_cast<uint32_t>(bx), static_cast<uint32_t>(by));
    const auto found = std::lower_bound(index.begin(), index.end(), key,
                                        [](const IndexEntry& entry, uint32_t wanted) { return entry.key < wanted; });
    if (found == index.end() || found->key != key)
        return -1;
    return static_cast<int>(found - index.begin());
}

bool Pack::loadBlock(int i, Block& block, std::string& error) const
{
    if (i < 0 || static_cast<size_t>(i) >= index.size()) {
        error = packError("block index out of range");
        return false;
    }
    const IndexEntry& entry = index[static_cast<size_t>(i)];
    if (uint64_t{ entry.offset } + entry.compLen > bytes.size()) {
        error = packError("blob outside the file");
        return false;
    }
    std::vector<uint8_t> raw;
    if (!decodeBlob(bytes.data() + entry.offset, entry.compLen, entry.rawLen, raw, error))
        return false;
    std::vector<uint32_t> offsets;
    error = parseBlockRecord(raw.data(), raw.size(), itemLimit, offsets);
    if (!error.empty())
        return false;
    block.key = entry.key;
    block.raw = std::move(raw);
    block.offsets = std::move(offsets);
    return true;
}

bool Pack::checkAllBlocks(std::string& error) const
{
    error.clear();
    Block scratch;
    for (size_t i = 0; i < index.size(); ++i) {
        if (!loadBlock(static_cast<int>(i), scratch, error))
            return false;
    }
    return true;
}

PackPtr parsePack(const uint8_t* data, size_t length, int itemLimit, std::string& error)
{
    if (!data && length != 0)
        return fail(error, "null data");
    if (length > MaxPackSize)
        return fail(error, "file over the size limit");
    if (length < PackHeaderSize)
        return fail(error, "file is shorter than the header");
    if (std::memcmp(data, "QMP1", 4) != 0)
        return fail(error, "bad magic");
    if (u16At(data + 4) != 1)
        return fail(error, "unsupported version");
    if (data[6] > 15)
        return fail(error, "floor out of range");
    if (data[7] != 2)
        return fail(error, "unsupported renderer");
    const uint32_t blockCount = u32At(data + 8);
    if (blockCount > MaxBlockCount)
        return fail(error, "blockCount over the limit");
    if (u32At(data + 76) != 0)
        return fail(error, "reserved field is not 0");
    const size_t indexEnd = PackHeaderSize + IndexEntrySize * blockCount;
    if (length < indexEnd)
        return fail(error, "index runs past the end of the file");

    auto pack = std::make_unique<Pack>();
    pack->index.reserve(blockCount);
    for (size_t i = 0; i < blockCount; ++i) {
        const uint8_t* at = data + PackHeaderSize + IndexEntrySize * i;
        const IndexEntry entry{ blockKey(u16At(at), u16At(at + 2)), u32At(at + 4), u32At(at + 8), u32At(at + 12) };
        if (i > 0 && entry.key <= pack->index.back().key)
            return fail(error, "index is not strictly sorted by (by, bx)");
        if (const char* fault = entryFault(entry, indexEnd, length))
            return fail(error, fault);
        pack->index.push_back(entry);
    }

    std::vector<const IndexEntry*> byOffset;
    byOffset.reserve(pack->index.size());
    for (const IndexEntry& entry : pack->index)
        byOffset.push_back(&entry);
    std::sort(byOffset.begin(), byOffset.end(),
              [](const IndexEntry* a, const IndexEntry* b) { return a->offset < b->offset; });
    for (size_t i = 1; i < byOffset.size(); ++i) {
        if (byOffset[i]->offset < uint64_t{ byOffset[i - 1]->offset } + byOffset[i - 1]->compLen)
            return fail(error, "blobs overlap");
    }

    pack->bytes.assign(data, data + length);
    pack->floor = data[6];
    pack->itemLimit = itemLimit;
    std::copy_n(data + 12, 32, pack->mapDigest.begin());
    std::copy_n(data + 44, 32, pack->datDigest.begin());
    return pack;
}

}
