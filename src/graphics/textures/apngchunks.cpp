#include "graphics/textures/apngchunks.h"

#include <zlib.h>

#include <cstring>

namespace {

constexpr uint8_t Signature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
constexpr uint32_t MaxChunkLength = 0x7FFFFFFF;

constexpr uint32_t tag(const char (&name)[5])
{
    return static_cast<uint32_t>(static_cast<uint8_t>(name[0])) << 24 | static_cast<uint32_t>(static_cast<uint8_t>(name[1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(name[2])) << 8 | static_cast<uint32_t>(static_cast<uint8_t>(name[3]));
}

constexpr uint32_t IHDR = tag("IHDR");
constexpr uint32_t IDAT = tag("IDAT");
constexpr uint32_t IEND = tag("IEND");
constexpr uint32_t acTL = tag("acTL");
constexpr uint32_t fcTL = tag("fcTL");
constexpr uint32_t fdAT = tag("fdAT");

uint32_t be32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}

uint16_t be16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

void putBe32(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v >> 24));
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

struct Chunk
{
    uint32_t type;
    std::span<const uint8_t> data;
    std::span<const uint8_t> whole;
    bool crcOk{ true };
};

// Bit 5 of the first letter: a chunk a decoder may do without.
bool isAncillary(uint32_t type)
{
    return (type >> 24 & 0x20) != 0;
}

bool isAnimationChunk(uint32_t type)
{
    return type == acTL || type == fcTL || type == fdAT;
}

// Walks chunks; `next` fails on truncation and, with checkCrc, tells whether
// the CRC matched.
class ChunkWalker
{
public:
    explicit ChunkWalker(std::span<const uint8_t> file) : m_file(file) {}

    bool start() const { return m_file.size() >= 8 && std::memcmp(m_file.data(), Signature, 8) == 0; }
    bool atEnd() const { return m_pos >= m_file.size(); }

    bool next(Chunk& chunk, bool checkCrc)
    {
        if (m_file.size() - m_pos < 12)
            return false;
        const uint8_t* p = m_file.data() + m_pos;
        const uint32_t length = be32(p);
        if (length > MaxChunkLength || m_file.size() - m_pos - 12 < length)
            return false;
        chunk.type = be32(p + 4);
        chunk.data = { p + 8, length };
        chunk.whole = { p, length + 12u };
        chunk.crcOk = !checkCrc || static_cast<uint32_t>(crc32(crc32(0, nullptr, 0), p + 4, length + 4)) == be32(p + 8 + length);
        m_pos += length + 12u;
        return true;
    }

private:
    std::span<const uint8_t> m_file;
    size_t m_pos{ 8 };
};

bool readAnimationControl(const Chunk& chunk, uint32_t& frames, uint32_t& plays)
{
    if (chunk.data.size() != 8)
        return false;
    frames = be32(chunk.data.data());
    plays = be32(chunk.data.data() + 4);
    return frames > 0 && frames <= MaxChunkLength;
}

void appendChunk(std::vector<uint8_t>& out, uint32_t type, std::span<const uint8_t> data)
{
    putBe32(out, static_cast<uint32_t>(data.size()));
    const size_t crcStart = out.size();
    putBe32(out, type);
    out.insert(out.end(), data.begin(), data.end());
    putBe32(out, static_cast<uint32_t>(crc32(crc32(0, nullptr, 0), out.data() + crcStart, static_cast<uInt>(out.size() - crcStart))));
}

}

bool ApngChunks::isAnimated(std::span<const uint8_t> file)
{
    ChunkWalker walker(file);
    if (!walker.start())
        return false;
    Chunk chunk;
    while (walker.next(chunk, true)) {
        if (chunk.type == IDAT || chunk.type == IEND)
            return false;
        uint32_t frames = 0;
        uint32_t plays = 0;
        // A damaged acTL is dropped like any damaged ancillary chunk: the
        // default image is shown.
        if (chunk.type == acTL)
            return chunk.crcOk && readAnimationControl(chunk, frames, plays);
    }
    return false;
}

bool ApngChunks::parse(std::span<const uint8_t> file)
{
    *this = ApngChunks();
    ChunkWalker walker(file);
    if (!walker.start())
        return false;

    enum class Stage { BeforeData, InData, AfterData };
    Stage stage = Stage::BeforeData;
    bool haveAnimation = false;
    bool ended = false;
    uint32_t nextSequence = 0;
    uint32_t controls = 0;
    Chunk chunk;
    while (!ended) {
        if (!walker.next(chunk, true))
            return false;
        if (!chunk.crcOk) {
            // As libpng does in a still image: a damaged ancillary chunk is
            // dropped, a damaged critical or animation chunk fails the file.
            if (isAncillary(chunk.type) && !isAnimationChunk(chunk.type) && !m_header.empty())
                continue;
            return false;
        }
        const bool first = m_header.empty();
        if (first != (chunk.type == IHDR))
            return false;
        switch (chunk.type) {
        case IHDR:
            if (chunk.data.size() != 13)
                return false;
            m_header = chunk.data;
            m_width = be32(chunk.data.data());
            m_height = be32(chunk.data.data() + 4);
            break;
        case acTL:
            if (stage != Stage::BeforeData || haveAnimation || !readAnimationControl(chunk, m_numFrames, m_numPlays))
                return false;
            haveAnimation = true;
            break;
        case fcTL: {
            if (chunk.data.size() != 26 || be32(chunk.data.data()) != nextSequence++)
                return false;
            Image image;
            image.hasControl = true;
            const uint8_t* d = chunk.data.data() + 4;
            image.control = { be32(d), be32(d + 4), be32(d + 8), be32(d + 12), be16(d + 16), be16(d + 18), d[20], d[21] };
            ++controls;
            if (stage == Stage::BeforeData) {
                if (!m_images.empty())
                    return false;
                m_images.push_back(std::move(image));
            } else {
                // The image before must have had data of its own.
                if (m_images.back().data.empty())
                    return false;
                stage = Stage::AfterData;
                m_images.push_back(std::move(image));
            }
            break;
        }
        case IDAT:
            if (stage == Stage::AfterData)
                return false;
            if (stage == Stage::BeforeData && m_images.empty())
                m_images.emplace_back();
            stage = Stage::InData;
            m_images.front().data.push_back(chunk.data);
            break;
        case fdAT:
            if (chunk.data.size() < 4 || be32(chunk.data.data()) != nextSequence++ || m_images.size() < 2)
                return false;
            stage = Stage::AfterData;
            m_images.back().data.push_back(chunk.data.subspan(4));
            break;
        case IEND:
            ended = true;
            break;
        default:
            if (stage == Stage::BeforeData)
                m_shared.push_back(chunk.whole);
            else if (stage == Stage::InData)
                stage = Stage::AfterData;
            break;
        }
    }
    if (!haveAnimation || m_images.empty() || m_images.back().data.empty())
        return false;
    // Fewer frame controls than announced: the frames present are shown.
    if (controls > m_numFrames)
        return false;
    m_numFrames = controls;
    return true;
}

void ApngChunks::buildImage(size_t index, std::vector<uint8_t>& out) const
{
    const Image& image = m_images[index];
    size_t total = 8 + 25 + 12;
    for (const auto& chunk : m_shared)
        total += chunk.size();
    for (const auto& piece : image.data)
        total += piece.size() + 12;
    out.clear();
    out.reserve(total);
    out.insert(out.end(), std::begin(Signature), std::end(Signature));

    uint8_t header[13];
    std::memcpy(header, m_header.data(), sizeof(header));
    if (image.hasControl) {
        const uint32_t sides[2] = { image.control.width, image.control.height };
        for (int i = 0; i < 2; ++i) {
            for (int b = 0; b < 4; ++b)
                header[i * 4 + b] = static_cast<uint8_t>(sides[i] >> (24 - 8 * b));
        }
    }
    appendChunk(out, IHDR, header);
    for (const auto& chunk : m_shared)
        out.insert(out.end(), chunk.begin(), chunk.end());
    for (const auto& piece : image.data)
        appendChunk(out, IDAT, piece);
    appendChunk(out, IEND, {});
}
