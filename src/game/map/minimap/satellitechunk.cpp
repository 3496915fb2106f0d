#include "game/map/minimap/satellitechunk.h"

#include "app/core/logger.h"
#include "resources/lzmastream.h"
#include "resources/resourcemanager.h"

#include <bit>
#include <cctype>
#include <climits>
#include <cstring>
#include <exception>

namespace {

// Set while a worker decodes: its lines wait for the drawing thread.
thread_local SatelliteChunk::Lines* t_heldLines = nullptr;

template<typename... Args>
void note(Fw::LogLevel level, std::string_view format, Args&&... args)
{
    std::string line = stdext::format(format, std::forward<Args>(args)...);
    if (t_heldLines)
        t_heldLines->push_back({ level, std::move(line) });
    else
        g_logger.log(level, line);
}

} // namespace


namespace {

constexpr size_t HeaderBytes = 32;
// Properties, dictionary size and uncompressed size of an LZMA-alone stream.
constexpr size_t LzmaHeaderBytes = 13;
constexpr size_t StartReserve = SatelliteChunk::Side * SatelliteChunk::Side * 4 + 2048;
constexpr size_t OutputPiece = 65536;

// As sscanf's "%d": blanks, an optional sign, digits; out of int range is refused.
bool readInt(std::string_view& text, int32_t& out)
{
    size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    const size_t digits = at;
    int64_t value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        value = value * 10 + (text[at++] - '0');
        if (value > static_cast<int64_t>(INT_MAX) + 1)
            return false;
    }
    if (at == digits)
        return false;
    value = negative ? -value : value;
    if (value > INT_MAX || value < INT_MIN)
        return false;
    out = static_cast<int32_t>(value);
    text.remove_prefix(at);
    return true;
}

bool readDash(std::string_view& text)
{
    if (text.empty() || text[0] != '-')
        return false;
    text.remove_prefix(1);
    return true;
}

uint32_t u32At(const std::vector<uint8_t>& b, size_t at)
{
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 | static_cast<uint32_t>(b[at + 2]) << 16 |
           static_cast<uint32_t>(b[at + 3]) << 24;
}

int maskShift(uint32_t mask)
{
    return mask == 0 ? 0 : std::countr_zero(mask);
}

} // namespace

size_t ChunkKeyHash::operator()(const ChunkKey& key) const
{
    uint64_t h = static_cast<uint32_t>(key.lod);
    for (int32_t part : { key.x, key.y, key.floor })
        h = (h ^ static_cast<uint32_t>(part)) * 0x100000001b3ull;
    return static_cast<size_t>(h ^ (h >> 29));
}

std::optional<SatelliteChunk::Name> SatelliteChunk::parseName(std::string_view fileName)
{
    if (fileName.find(".bmp.lzma") == std::string_view::npos)
        return std::nullopt;
    std::string_view rest = fileName;
    size_t letters = 0;
    while (letters < rest.size() && letters < 15 && rest[letters] >= 'a' && rest[letters] <= 'z')
        ++letters;
    if (letters == 0)
        return std::nullopt;
    const std::string_view kind = rest.substr(0, letters);
    rest.remove_prefix(letters);
    ChunkKey key;
    // The last field's "-" is not needed: the pattern's count ends with the fifth conversion.
    if (!readDash(rest) || !readInt(rest, key.lod) || !readDash(rest) || !readInt(rest, key.x) || !readDash(rest) ||
        !readInt(rest, key.y) || !readDash(rest) || !readInt(rest, key.floor))
        return std::nullopt;
    Name name{ Kind::Satellite, key };
    if (kind == "minimap")
        name.kind = Kind::Minimap;
    else if (kind != "satellite")
        return std::nullopt;
    if ((key.lod != 16 && key.lod != 32 && key.lod != 64) || key.floor < 0 || key.floor > 15)
        return std::nullopt;
    return name;
}

std::vector<uint8_t> SatelliteChunk::decompress(std::string_view content)
{
    if (content.size() <= HeaderBytes + LzmaHeaderBytes)
        return {};
    // The uncompressed size is overwritten as unknown: the stream runs to its end marker.
    // Only the header is copied to patch it; the body is read in place.
    uint8_t header[LzmaHeaderBytes];
    std::memcpy(header, content.data() + HeaderBytes, sizeof(header));
    std::memset(header + 5, 0xFF, 8);
    const std::string_view body = content.substr(HeaderBytes + sizeof(header));

    LzmaStream stream;
    const lzma_ret init = lzma_alone_decoder(stream.get(), DecoderMemoryLimit);
    if (init != LZMA_OK) {
        if (init == LZMA_MEMLIMIT_ERROR)
            note(Fw::LogWarning, "SatelliteMap: LZMA decoder init failed: memory limit exceeded");
        else
            note(Fw::LogWarning, "SatelliteMap: failed to init LZMA decoder");
        return {};
    }
    lzma_stream* s = stream.get();
    s->next_in = header;
    s->avail_in = sizeof(header);
    bool bodyGiven = false;

    std::vector<uint8_t> out;
    out.reserve(StartReserve);
    uint8_t piece[OutputPiece];
    while (true) {
        if (s->avail_in == 0 && !bodyGiven) {
            s->next_in = reinterpret_cast<const uint8_t*>(body.data());
            s->avail_in = body.size();
            bodyGiven = true;
        }
        s->next_out = piece;
        s->avail_out = sizeof(piece);
        const lzma_ret ret = lzma_code(s, bodyGiven && s->avail_in == 0 ? LZMA_FINISH : LZMA_RUN);
        const size_t produced = sizeof(piece) - s->avail_out;
        if (out.size() + produced > OutputLimit) {
            note(Fw::LogWarning, "SatelliteMap: decompressed size exceeds limit, aborting '{}'", "chunk");
            return {};
        }
        out.insert(out.end(), piece, piece + produced);
        if (ret == LZMA_STREAM_END)
            return out;
        if (ret != LZMA_OK) {
            note(Fw::LogWarning, "SatelliteMap: LZMA decompression error ({})", static_cast<int>(ret));
            return {};
        }
    }
}

ImagePtr SatelliteChunk::decodeBmp(const std::vector<uint8_t>& bytes)
{
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M')
        return nullptr;
    const uint64_t offset = u32At(bytes, 10);
    const int64_t width = static_cast<int32_t>(u32At(bytes, 18));
    const int64_t signedHeight = static_cast<int32_t>(u32At(bytes, 22));
    // Widened first, so that -2^31 has an absolute value.
    const int64_t height = signedHeight < 0 ? -signedHeight : signedHeight;
    const int bitsPerPixel = bytes[28] | bytes[29] << 8;
    const uint32_t compression = u32At(bytes, 30);
    if (width < 1 || width > 4096 || height < 1 || height > 4096)
        return nullptr;
    if (compression != 0 && compression != 3) {
        note(Fw::LogWarning, "SatelliteMap: unsupported BMP compression {}", compression);
        return nullptr;
    }
    if (bitsPerPixel != 24 && bitsPerPixel != 32)
        return nullptr;
    if (bitsPerPixel == 24 && compression == 3) {
        note(Fw::LogWarning, "SatelliteMap: BI_BITFIELDS only supported for 32-bpp");
        return nullptr;
    }
    if (compression == 3 && bytes.size() < 66)
        return nullptr;
    const int64_t pixelBytes = bitsPerPixel / 8;
    const int64_t stride = (width * pixelBytes + 3) / 4 * 4;
    if (offset + static_cast<uint64_t>(stride * height) > bytes.size())
        return nullptr;

    uint32_t masks[4] = { 0, 0, 0, 0 };
    if (compression == 3) {
        masks[0] = u32At(bytes, 54);
        masks[1] = u32At(bytes, 58);
        masks[2] = u32At(bytes, 62);
        masks[3] = ~(masks[0] | masks[1] | masks[2]);
    }
    const int shifts[4] = { maskShift(masks[0]), maskShift(masks[1]), maskShift(masks[2]), maskShift(masks[3]) };

    auto image = std::make_shared<Image>(Size(static_cast<int>(width), static_cast<int>(height)));
    uint8_t* out = image->getPixelData();
    for (int64_t row = 0; row < height; ++row) {
        const int64_t fileRow = signedHeight < 0 ? row : height - 1 - row;
        const uint8_t* in = bytes.data() + offset + fileRow * stride;
        for (int64_t x = 0; x < width; ++x, in += pixelBytes, out += 4) {
            if (bitsPerPixel == 24 || compression == 0) {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
                out[3] = bitsPerPixel == 24 ? 255 : in[3];
                continue;
            }
            const uint32_t v = static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 | static_cast<uint32_t>(in[2]) << 16 |
                               static_cast<uint32_t>(in[3]) << 24;
            for (int c = 0; c < 3; ++c)
                out[c] = static_cast<uint8_t>((v & masks[c]) >> shifts[c]);
            out[3] = masks[3] == 0 ? 255 : static_cast<uint8_t>((v & masks[3]) >> shifts[3]);
        }
    }
    return image;
}

ImagePtr SatelliteChunk::loadImage(const std::string& path, Lines* held)
{
    t_heldLines = held;
    struct Release
    {
        ~Release() { t_heldLines = nullptr; }
    } release;

    std::string content;
    try {
        content = g_resources.readFileContents(path);
    } catch (const std::exception& e) {
        note(Fw::LogWarning, "SatelliteMap: cannot read '{}': {}", path, e.what());
        return nullptr;
    }
    const std::vector<uint8_t> bmp = decompress(content);
    if (bmp.empty())
        return nullptr;
    ImagePtr image = decodeBmp(bmp);
    if (!image)
        return nullptr;
    if (image->getWidth() != Side || image->getHeight() != Side) {
        note(Fw::LogError, "SatelliteMap: chunk '{}' has unexpected size {}x{} (expected 512x512), skipping", path, image->getWidth(),
             image->getHeight());
        return nullptr;
    }
    return image;
}

TexturePtr SatelliteChunk::loadTexture(const std::string& path)
{
    const ImagePtr image = loadImage(path);
    return image ? std::make_shared<Texture>(image) : nullptr;
}
