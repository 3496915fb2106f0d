#include "packwriter.h"

#include <lzma.h>

#include <stdexcept>

namespace qentest {

std::string blockRecord(const std::map<int, std::vector<uint16_t>>& tiles)
{
    std::string record;
    for (int t = 0; t < 4096; ++t) {
        const auto found = tiles.find(t);
        if (found == tiles.end()) {
            record.push_back('\0');
            continue;
        }
        record.push_back(static_cast<char>(found->second.size()));
        for (const uint16_t id : found->second) {
            record.push_back(static_cast<char>(id & 0xFF));
            record.push_back(static_cast<char>(id >> 8));
        }
    }
    return record;
}

namespace {

std::string encode(const std::string& raw, const lzma_options_lzma& options)
{
    const lzma_filter filters[] = { { LZMA_FILTER_LZMA2, const_cast<lzma_options_lzma*>(&options) },
                                    { LZMA_VLI_UNKNOWN, nullptr } };
    std::string out(lzma_stream_buffer_bound(raw.size()), '\0');
    size_t written = 0;
    if (lzma_stream_buffer_encode(const_cast<lzma_filter*>(filters), LZMA_CHECK_CRC64, nullptr,
                                  reinterpret_cast<const uint8_t*>(raw.data()), raw.size(),
                                  reinterpret_cast<uint8_t*>(out.data()), &written, out.size()) != LZMA_OK)
        throw std::runtime_error("xz encoding failed");
    out.resize(written);
    return out;
}

}

std::string xz(const std::string& raw, uint32_t preset)
{
    lzma_options_lzma options;
    if (lzma_lzma_preset(&options, preset))
        throw std::runtime_error("bad xz preset");
    return encode(raw, options);
}

std::string xzWithDictionary(const std::string& raw, uint32_t dictionarySize)
{
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 0);
    options.dict_size = dictionarySize;
    return encode(raw, options);
}

PackBlock packBlock(uint16_t bx, uint16_t by, const std::string& record, uint32_t preset)
{
    return { bx, by, xz(record, preset), static_cast<uint32_t>(record.size()) };
}

void putU16(std::string& bytes, size_t at, uint16_t value)
{
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8);
}

void putU32(std::string& bytes, size_t at, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * i) & 0xFF);
}

uint32_t u32At(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
    return value;
}

std::string packFile(const std::vector<PackBlock>& blocks, const PackHeader& header)
{
    std::string bytes(entryAt(blocks.size()), '\0');
    bytes.replace(0, 4, header.magic.substr(0, 4));
    putU16(bytes, 4, header.version);
    bytes[6] = static_cast<char>(header.floor);
    bytes[7] = static_cast<char>(header.renderer);
    putU32(bytes, 8, header.blockCount.value_or(static_cast<uint32_t>(blocks.size())));
    bytes.replace(12, 32, std::string(32, static_cast<char>(header.mapDigestByte)));
    bytes.replace(44, 32, std::string(32, static_cast<char>(header.datDigestByte)));
    putU32(bytes, 76, header.reserved);
    for (size_t i = 0; i < blocks.size(); ++i) {
        const PackBlock& block = blocks[i];
        putU16(bytes, entryAt(i) + EntryBx, block.bx);
        putU16(bytes, entryAt(i) + EntryBy, block.by);
        putU32(bytes, entryAt(i) + EntryOffset, static_cast<uint32_t>(bytes.size()));
        putU32(bytes, entryAt(i) + EntryCompLen, static_cast<uint32_t>(block.blob.size()));
        putU32(bytes, entryAt(i) + EntryRawLen, block.rawLen);
        bytes += block.blob;
    }
    return bytes;
}

}
