#include "game/map/minimap/kvmmfile.h"

#include "app/stdext/exception.h"

#include <zlib.h>

#include <cstring>

namespace {

constexpr uint32_t Signature = 0x4D4D564B; // "KVMM"
constexpr uint16_t Version = 1;
constexpr std::string_view Description = "KVMM 1.0";
constexpr int CompressionLevel = 3;

void put16(std::string& out, uint16_t value)
{
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}

void put32(std::string& out, uint32_t value)
{
    put16(out, static_cast<uint16_t>(value & 0xFFFF));
    put16(out, static_cast<uint16_t>(value >> 16));
}

} // namespace

KvmmFile::KvmmFile(std::string_view bytes) : m_bytes(bytes)
{
    if (u32() != Signature)
        throw stdext::exception("invalid KVMM file");
    const uint16_t start = u16();
    if (u16() != Version)
        throw stdext::exception("KVMM version not supported");
    u32(); // flags
    take(u16()); // description
    if (start > m_bytes.size())
        throw stdext::exception("KVMM start past the end of the file");
    m_position = start;
}

bool KvmmFile::next(Record& record)
{
    record.x = u16();
    record.y = u16();
    record.floor = u8();
    if (record.x == 65535 && record.y == 65535 && record.floor == 255)
        return false;
    record.compressed = take(u16());
    return true;
}

bool KvmmFile::inflate(std::string_view compressed, MinimapBlock::Tiles& tiles)
{
    uLongf length = MinimapBlock::Bytes;
    const int status = ::uncompress(reinterpret_cast<Bytef*>(tiles.data()), &length,
                                    reinterpret_cast<const Bytef*>(compressed.data()), static_cast<uLong>(compressed.size()));
    return status == Z_OK && length == MinimapBlock::Bytes;
}

std::string KvmmFile::header()
{
    std::string out;
    put32(out, Signature);
    put16(out, static_cast<uint16_t>(14 + Description.size()));
    put16(out, Version);
    put32(out, 0);
    put16(out, static_cast<uint16_t>(Description.size()));
    out.append(Description);
    return out;
}

void KvmmFile::appendRecord(std::string& out, int x, int y, uint8_t floor, const MinimapBlock::Tiles& tiles)
{
    put16(out, static_cast<uint16_t>(x));
    put16(out, static_cast<uint16_t>(y));
    out.push_back(static_cast<char>(floor));
    // A block's bound is far below 65536, so the size always fits its 16 bits.
    uLongf length = ::compressBound(MinimapBlock::Bytes);
    const size_t sizeAt = out.size();
    put16(out, 0);
    out.resize(sizeAt + 2 + length);
    const int status = ::compress2(reinterpret_cast<Bytef*>(out.data() + sizeAt + 2), &length,
                                   reinterpret_cast<const Bytef*>(tiles.data()), MinimapBlock::Bytes, CompressionLevel);
    if (status != Z_OK)
        throw stdext::exception("zlib compression failed");
    out.resize(sizeAt + 2 + length);
    out[sizeAt] = static_cast<char>(length & 0xFF);
    out[sizeAt + 1] = static_cast<char>(length >> 8);
}

void KvmmFile::appendEnd(std::string& out)
{
    put16(out, 65535);
    put16(out, 65535);
    out.push_back(static_cast<char>(255));
}

uint8_t KvmmFile::u8()
{
    return static_cast<uint8_t>(take(1)[0]);
}

uint16_t KvmmFile::u16()
{
    const std::string_view b = take(2);
    return static_cast<uint16_t>(static_cast<uint8_t>(b[0]) | static_cast<uint8_t>(b[1]) << 8);
}

uint32_t KvmmFile::u32()
{
    const uint32_t low = u16();
    return low | static_cast<uint32_t>(u16()) << 16;
}

std::string_view KvmmFile::take(size_t size)
{
    if (size > m_bytes.size() - m_position)
        throw stdext::exception("unexpected end of file");
    const std::string_view out = m_bytes.substr(m_position, size);
    m_position += size;
    return out;
}
