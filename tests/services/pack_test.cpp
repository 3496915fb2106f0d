#include "packwriter.h"

#include "services/imagery/block.h"
#include "services/imagery/pack.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

using namespace qentest;
using namespace qen::mapimg;

namespace {

constexpr int ItemLimit = 1000;

const uint8_t* bytesOf(const std::string& s)
{
    return reinterpret_cast<const uint8_t*>(s.data());
}

PackPtr parse(const std::string& bytes, std::string& error, int itemLimit = ItemLimit)
{
    return parsePack(bytesOf(bytes), bytes.size(), itemLimit, error);
}

// The pack's refusal; a refused pack gives no object, an accepted one no text.
std::string parseError(const std::string& bytes, int itemLimit = ItemLimit)
{
    std::string error;
    const PackPtr pack = parse(bytes, error, itemLimit);
    EXPECT_EQ(pack == nullptr, !error.empty()) << error;
    return error;
}

// The first block that fails to load in a pack that parsed.
std::string blocksError(const std::string& bytes, int itemLimit = ItemLimit)
{
    std::string error;
    const PackPtr pack = parse(bytes, error, itemLimit);
    if (!pack)
        return "parse: " + error;
    const bool loaded = pack->checkAllBlocks(error);
    EXPECT_EQ(loaded, error.empty()) << error;
    return error;
}

std::string oneTile(std::vector<uint16_t> ids, int tile = 0)
{
    return blockRecord({ { tile, std::move(ids) } });
}

// Two blocks in order, back to back.
std::string twoBlocks()
{
    return packFile({ packBlock(5, 1, oneTile({ 100 })), packBlock(3, 2, oneTile({ 101, 102 })) });
}

PackHeader header(const std::function<void(PackHeader&)>& change)
{
    PackHeader header;
    change(header);
    return header;
}

std::string withHeader(const std::function<void(PackHeader&)>& change)
{
    return packFile({ packBlock(0, 0, oneTile({ 100 })) }, header(change));
}

std::string patched(std::string bytes, size_t at, uint32_t value)
{
    putU32(bytes, at, value);
    return bytes;
}

// A pack whose one block decodes to the given record (rawLen its size).
std::string packOfRecord(const std::string& record)
{
    return packFile({ packBlock(0, 0, record) });
}

std::string recordWithTrailingByte()
{
    return oneTile({ 100 }) + '\0';
}

// Tile 4,095 announces two items but its record ends after the first one's bytes.
std::string recordCutInLastTile()
{
    std::string record = oneTile({ 100, 101 }, 4095);
    record.pop_back();
    return record;
}

std::string fullRecord()
{
    std::map<int, std::vector<uint16_t>> tiles;
    for (int t = 0; t < 4096; ++t)
        tiles[t] = std::vector<uint16_t>(24, static_cast<uint16_t>(100 + t % 900));
    return blockRecord(tiles);
}

struct ErrorCase
{
    const char* name;
    const char* text;
    std::function<std::string()> error;
};

TEST(ImageryPack, EveryRefusalHasItsText)
{
    const std::string good = twoBlocks();
    const ErrorCase cases[] = {
        { "null data with a length", "null data",
          [] {
              std::string error;
              EXPECT_FALSE(parsePack(nullptr, 5, ItemLimit, error));
              return error;
          } },
        { "one byte over 8 MiB", "file over the size limit", [] { return parseError(std::string(8388609, 'Q')); } },
        { "79 bytes with a bad magic", "file is shorter than the header",
          [] { return parseError("QMPX" + std::string(75, '\0')); } },
        { "magic", "bad magic", [] { return parseError(withHeader([](PackHeader& h) { h.magic = "QMP2"; })); } },
        { "version", "unsupported version", [] { return parseError(withHeader([](PackHeader& h) { h.version = 2; })); } },
        { "floor 16", "floor out of range", [] { return parseError(withHeader([](PackHeader& h) { h.floor = 16; })); } },
        { "renderer", "unsupported renderer", [] { return parseError(withHeader([](PackHeader& h) { h.renderer = 1; })); } },
        { "blockCount 16,385", "blockCount over the limit", [] { return parseError(withHeader([](PackHeader& h) { h.blockCount = 16385; })); } },
        { "reserved", "reserved field is not 0", [] { return parseError(withHeader([](PackHeader& h) { h.reserved = 1; })); } },
        { "blockCount 16,384 over a short file", "index runs past the end of the file",
          [] { return parseError(packFile({}, header([](PackHeader& h) { h.blockCount = 16384; }))); } },
        { "row before column", "index is not strictly sorted by (by, bx)",
          [] { return parseError(packFile({ packBlock(3, 2, oneTile({})), packBlock(5, 1, oneTile({})) })); } },
        { "repeated block", "index is not strictly sorted by (by, bx)",
          [] { return parseError(packFile({ packBlock(5, 1, oneTile({})), packBlock(5, 1, oneTile({})) })); } },
        { "compLen 0", "compLen out of range", [&] { return parseError(patched(good, entryAt(0) + EntryCompLen, 0)); } },
        { "compLen 65,537", "compLen out of range",
          [&] { return parseError(patched(good + std::string(65537, '\0'), entryAt(1) + EntryCompLen, 65537)); } },
        { "rawLen 4,095", "rawLen out of range", [&] { return parseError(patched(good, entryAt(0) + EntryRawLen, 4095)); } },
        { "rawLen 200,705", "rawLen out of range",
          [&] { return parseError(patched(good, entryAt(0) + EntryRawLen, 200705)); } },
        { "blob starting in the index", "blob outside the file",
          [&] { return parseError(patched(good, entryAt(0) + EntryOffset, static_cast<uint32_t>(entryAt(2) - 1))); } },
        { "blob one byte past the end", "blob outside the file",
          [&] { return parseError(good.substr(0, good.size() - 1)); } },
        { "offset near 2^32", "blob outside the file",
          [&] { return parseError(patched(good, entryAt(1) + EntryOffset, 0xFFFFFFF0u)); } },
        { "one offset twice", "blobs overlap",
          [&] { return parseError(patched(good, entryAt(1) + EntryOffset, u32At(good, entryAt(0) + EntryOffset))); } },
        { "no blob", "blob size out of range",
          [] {
              std::vector<uint8_t> out{ 1 };
              std::string error;
              EXPECT_FALSE(decodeBlob(nullptr, 10, 4096, out, error));
              EXPECT_TRUE(out.empty());
              return error;
          } },
        { "corrupt xz", "blob is not a valid xz stream or decodes past rawLen",
          [] {
              PackBlock block = packBlock(0, 0, oneTile({ 100 }));
              block.blob[block.blob.size() / 2] ^= 0x55;
              return blocksError(packFile({ block }));
          } },
        { "record longer than rawLen", "blob is not a valid xz stream or decodes past rawLen",
          [] {
              PackBlock block = packBlock(0, 0, recordWithTrailingByte());
              block.rawLen = 4096;
              return blocksError(packFile({ block }));
          } },
        { "xz with trailing bytes", "blob has trailing bytes after the xz stream",
          [] {
              PackBlock block = packBlock(0, 0, oneTile({ 100 }));
              block.blob += "xyz";
              return blocksError(packFile({ block }));
          } },
        { "record shorter than rawLen", "blob decodes to a different size than the index says",
          [] {
              PackBlock block = packBlock(0, 0, oneTile({ 100 }));
              block.rawLen += 2;
              return blocksError(packFile({ block }));
          } },
        { "block 2 of 2", "block index out of range",
          [&] {
              std::string error;
              const PackPtr pack = parse(good, error);
              Block block;
              EXPECT_FALSE(pack->loadBlock(2, block, error));
              return error;
          } },
        { "record of 200,705 bytes", "block record over the rawLen limit",
          [] {
              std::vector<uint32_t> offsets;
              const std::string raw(200705, '\0');
              return parseBlockRecord(bytesOf(raw), raw.size(), ItemLimit, offsets);
          } },
        { "record cut inside tile 4,095", "block record is truncated",
          [] { return blocksError(packOfRecord(recordCutInLastTile())); } },
        { "25 items", "tile has more than 24 items",
          [] { return blocksError(packOfRecord(oneTile(std::vector<uint16_t>(25, 100), 17))); } },
        { "item 99", "item id out of range", [] { return blocksError(packOfRecord(oneTile({ 100, 99 }))); } },
        { "item itemLimit + 1", "item id out of range",
          [] { return blocksError(packOfRecord(oneTile({ ItemLimit + 1 }, 4095))); } },
        { "one trailing byte", "block record has trailing bytes",
          [] { return blocksError(packOfRecord(recordWithTrailingByte())); } },
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.error(), packError(c.text));
    }
}

TEST(ImageryPack, LimitsAcceptTheirEdges)
{
    const std::string good = twoBlocks();
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        { "column then row", good },
        { "compLen 65,536", patched(good + std::string(65536, '\0'), entryAt(1) + EntryCompLen, 65536) },
        { "rawLen 200,704", patched(good, entryAt(0) + EntryRawLen, 200704) },
        { "rawLen 4,096", patched(good, entryAt(0) + EntryRawLen, 4096) },
        { "blobs in reverse order with a gap",
          [&] {
              std::string bytes = good + "gap";
              const uint32_t second = u32At(good, entryAt(1) + EntryOffset);
              const uint32_t firstLen = u32At(good, entryAt(0) + EntryCompLen);
              const std::string firstBlob = good.substr(u32At(good, entryAt(0) + EntryOffset), firstLen);
              putU32(bytes, entryAt(0) + EntryOffset, static_cast<uint32_t>(bytes.size()));
              bytes += firstBlob;
              putU32(bytes, entryAt(1) + EntryOffset, second);
              return bytes;
          }() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseError(c.bytes), "");
    }
}

TEST(ImageryPack, HeaderWithoutBlocksIsAnEmptyPack)
{
    const std::string bytes = packFile({}, header([](PackHeader& h) { h.floor = 15; }));
    ASSERT_EQ(bytes.size(), 80u);
    std::string error = "stale";
    const PackPtr pack = parse(bytes, error);
    ASSERT_TRUE(pack);
    EXPECT_EQ(pack->floor, 15);
    EXPECT_TRUE(pack->index.empty());
    EXPECT_EQ(pack->findBlock(0, 0), -1);
    EXPECT_TRUE(pack->checkAllBlocks(error));
    EXPECT_EQ(error, "");

    EXPECT_EQ(parseError(""), packError("file is shorter than the header"));
    std::string nullError;
    EXPECT_FALSE(parsePack(nullptr, 0, ItemLimit, nullError));
    EXPECT_EQ(nullError, packError("file is shorter than the header"));
}

TEST(ImageryPack, ItemIdsFromOneHundredToTheLimitPass)
{
    EXPECT_EQ(blocksError(packOfRecord(oneTile({ 100, ItemLimit }))), "");
    EXPECT_EQ(blocksError(packOfRecord(oneTile({ ItemLimit })), ItemLimit - 1), packError("item id out of range"));
}

// Packs at every preset the builder uses, read back tile by tile.
TEST(ImageryPack, BlocksReadBackTileByTile)
{
    std::mt19937 random(77);
    std::map<uint32_t, std::map<int, std::vector<uint16_t>>> contents;
    std::vector<PackBlock> blocks;
    for (const uint32_t preset : { 0u, 1u, 2u }) {
        for (uint16_t bx = 0; bx < 3; ++bx) {
            std::map<int, std::vector<uint16_t>> tiles;
            for (int n = 0; n < 300; ++n) {
                std::vector<uint16_t> ids(random() % 25);
                for (uint16_t& id : ids)
                    id = static_cast<uint16_t>(100 + random() % (ItemLimit - 99));
                tiles[static_cast<int>(random() % 4096)] = ids;
            }
            const uint16_t by = static_cast<uint16_t>(preset * 40 + 1);
            contents[blockKey(bx * 1000u, by)] = tiles;
            blocks.push_back(packBlock(static_cast<uint16_t>(bx * 1000), by, blockRecord(tiles), preset));
        }
    }
    contents[blockKey(65535, 65535)] = {};
    blocks.push_back(packBlock(65535, 65535, fullRecord(), 2));
    ASSERT_EQ(blocks.back().rawLen, 200704u);

    std::string error;
    const PackPtr pack = parse(packFile(blocks), error);
    ASSERT_TRUE(pack) << error;
    std::array<uint8_t, 32> mapDigest;
    mapDigest.fill(0xA1);
    std::array<uint8_t, 32> datDigest;
    datDigest.fill(0xD2);
    EXPECT_EQ(pack->mapDigest, mapDigest);
    EXPECT_EQ(pack->datDigest, datDigest);
    EXPECT_EQ(pack->itemLimit, ItemLimit);
    ASSERT_TRUE(pack->checkAllBlocks(error)) << error;
    EXPECT_EQ(pack->findBlock(1000, 41), 4);
    EXPECT_EQ(pack->findBlock(1000, 40), -1);
    EXPECT_EQ(pack->findBlock(-1, 1), -1);
    EXPECT_EQ(pack->findBlock(65536, 65535), -1);

    for (size_t i = 0; i < pack->index.size(); ++i) {
        Block block;
        ASSERT_TRUE(pack->loadBlock(static_cast<int>(i), block, error)) << error;
        EXPECT_EQ(block.key, pack->index[i].key);
        const auto& tiles = contents.at(block.key);
        for (int t = 0; t < 4096; ++t) {
            const int tx = t % 64;
            const int ty = t / 64;
            ASSERT_NE(block.offsets[static_cast<size_t>(t)], 0u);
            std::vector<uint16_t> expected;
            if (const auto found = tiles.find(t); found != tiles.end())
                expected = found->second;
            else if (block.key == blockKey(65535, 65535))
                expected.assign(24, static_cast<uint16_t>(100 + t % 900));
            std::vector<uint16_t> read;
            for (int k = 0; k < block.countAt(tx, ty); ++k)
                read.push_back(block.itemAt(tx, ty, k));
            ASSERT_EQ(read, expected) << "block " << i << " tile " << t;
            EXPECT_EQ(block.itemAt(tx, ty, block.countAt(tx, ty)), 0);
        }
        EXPECT_EQ(block.countAt(64, 0), 0);
        EXPECT_EQ(block.countAt(0, -1), 0);
    }
}

TEST(ImageryPack, FailedLoadLeavesTheBlockAsItWas)
{
    std::string error;
    const PackPtr pack = parse(packFile({ packBlock(0, 0, oneTile({ 100 })), packBlock(1, 0, oneTile({ 2 })) }), error);
    ASSERT_TRUE(pack);
    Block block;
    ASSERT_TRUE(pack->loadBlock(0, block, error));
    const std::vector<uint8_t> raw = block.raw;
    EXPECT_FALSE(pack->loadBlock(1, block, error));
    EXPECT_EQ(error, packError("item id out of range"));
    EXPECT_EQ(block.key, blockKey(0, 0));
    EXPECT_EQ(block.raw, raw);
    EXPECT_FALSE(pack->checkAllBlocks(error));
}

// Presets 0 to 2 stay under the decoder's 4 MiB; an 8 MiB dictionary does not.
TEST(ImageryPack, DictionaryOverTheDecoderLimitIsRefused)
{
    const std::string record = oneTile({ 100, 200 }, 9);
    std::vector<uint8_t> out;
    std::string error;
    const std::string small = xzWithDictionary(record, 2u << 20);
    EXPECT_TRUE(decodeBlob(bytesOf(small), small.size(), record.size(), out, error)) << error;
    EXPECT_EQ(out.size(), record.size());

    const std::string large = xzWithDictionary(record, 8u << 20);
    EXPECT_FALSE(decodeBlob(bytesOf(large), large.size(), record.size(), out, error));
    EXPECT_EQ(error, packError("blob is not a valid xz stream or decodes past rawLen"));
    EXPECT_TRUE(out.empty());
}

TEST(ImageryPack, RecordChecksStandAlone)
{
    std::vector<uint32_t> offsets{ 9 };
    const std::string empty(4096, '\0');
    EXPECT_EQ(parseBlockRecord(bytesOf(empty), empty.size(), ItemLimit, offsets), "");
    ASSERT_EQ(offsets.size(), 4096u);
    EXPECT_EQ(offsets[0], 1u);
    EXPECT_EQ(offsets[4095], 4096u);
    EXPECT_EQ(parseBlockRecord(bytesOf(empty), 4000, ItemLimit, offsets), packError("block record is truncated"));
    EXPECT_EQ(parseBlockRecord(nullptr, 0, ItemLimit, offsets), packError("block record is truncated"));
}

}
