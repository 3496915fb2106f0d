#include "game/things/sprites/spriteappearances.h"

#include "app/core/logger.h"
#include "app/stdext/exception.h"
#include "app/stdext/format.h"
#include "resources/lzmastream.h"
#include "graphics/textures/image.h"
#include "resources/resourcemanager.h"

#include <algorithm>
#include <bit>
#include <cstring>

SpriteAppearances g_spriteAppearances;

namespace {

constexpr size_t RowBytes = size_t{ SpriteSheet::Side } * 4;
constexpr size_t HeadBytes = SpriteAppearances::BitmapBytes - SpriteSheet::PixelBytes;

// What each decoding thread keeps between sheets: the file's bytes, the
// sheet's path and the LZMA decoder, whose dictionary liblzma reuses while
// its size stays the same.
struct SheetScratch
{
    std::string bytes;
    std::string path;
    LzmaStream lzma;
};

SheetScratch& sheetScratch()
{
    thread_local SheetScratch scratch;
    return scratch;
}

// Up to `size` more bytes of the stream; fewer only where it ends, which
// `ended` then tells. A stream cut short throws.
size_t pull(LzmaStream& lzma, uint8_t* out, size_t size, bool& ended)
{
    lzma->next_out = out;
    lzma->avail_out = size;
    while (lzma->avail_out > 0 && !ended) {
        const lzma_ret result = lzma_code(lzma.get(), LZMA_RUN);
        if (result == LZMA_STREAM_END)
            ended = true;
        else if (result != LZMA_OK || (lzma->avail_in == 0 && lzma->avail_out > 0))
            throw stdext::exception("LZMA decompression failed");
    }
    return size - lzma->avail_out;
}

// Starts the raw decoder on the stream after the sheet file's head.
void startDecoder(LzmaStream& lzma, const std::string& path, const std::string& bytes)
{
    size_t at = 0;
    auto next = [&]() -> uint8_t {
        if (at >= bytes.size())
            throw stdext::exception(stdext::format("in file '{}': the head is cut short", path));
        return static_cast<uint8_t>(bytes[at++]);
    };
    while (next() == 0) {
    }
    at += 4;
    while (next() & 0x80) {
    }
    const uint8_t properties = next();
    uint32_t dictionary = 0;
    for (int i = 0; i < 4; ++i)
        dictionary |= uint32_t{ next() } << (8 * i);
    at += 8;
    if (at > bytes.size())
        throw stdext::exception(stdext::format("in file '{}': the head is cut short", path));

    lzma_options_lzma options{};
    options.lc = properties % 9;
    options.lp = (properties / 9) % 5;
    options.pb = properties / 45;
    // No dictionary needs to be larger than what it may produce.
    options.dict_size = std::clamp<uint32_t>(dictionary, LZMA_DICT_SIZE_MIN, SpriteAppearances::BitmapBytes);
    const lzma_filter filters[2] = { { LZMA_FILTER_LZMA1, &options }, { LZMA_VLI_UNKNOWN, nullptr } };
    const lzma_ret setup = lzma_raw_decoder(lzma.get(), filters);
    if (setup != LZMA_OK)
        throw stdext::exception(stdext::format("failed to initialize lzma raw decoder result: {}", static_cast<int>(setup)));
    lzma->next_in = reinterpret_cast<const uint8_t*>(bytes.data()) + at;
    lzma->avail_in = bytes.size() - at;
}

// The sheet's bitmap decoded straight into `pixels`, in the file's order:
// bottom row first, blue-green-red-alpha. The bitmap may not decode to more
// than its head and pixels take.
void decodeBitmap(LzmaStream& lzma, uint8_t* pixels)
{
    const auto outOfBounds = [] { return stdext::exception("sprite sheet image offset out of bounds"); };
    uint8_t head[HeadBytes];
    bool ended = false;
    if (pull(lzma, head, 14, ended) < 14)
        throw outOfBounds();
    uint32_t offset = 0;
    std::memcpy(&offset, head + 10, sizeof(offset));
    if (offset > HeadBytes)
        throw outOfBounds();
    // Pixels that start inside the first 14 bytes take those along.
    size_t filled = 0;
    if (offset < 14) {
        filled = 14 - offset;
        std::memcpy(pixels, head + offset, filled);
    } else if (pull(lzma, head + 14, offset - 14, ended) < offset - 14) {
        throw outOfBounds();
    }
    if (pull(lzma, pixels + filled, SpriteSheet::PixelBytes - filled, ended) < SpriteSheet::PixelBytes - filled)
        throw outOfBounds();
    // What the stream holds past the pixels must fit the head's room left.
    const size_t room = HeadBytes - offset;
    if (!ended && (pull(lzma, head, room + 1, ended) > room || !ended))
        throw stdext::exception("LZMA decompression failed");
}

// One pixel of the file, blue-green-red-alpha, as red-green-blue-alpha;
// magenta is the colour key and turns clear.
inline uint32_t convertPixel(uint32_t bgra)
{
    const uint32_t rgba = (bgra & 0xFF00FF00u) | ((bgra >> 16) & 0xFFu) | ((bgra & 0xFFu) << 16);
    return (bgra & 0x00FFFFFFu) == 0x00FF00FFu ? 0 : rgba;
}

// The file's rows, bottom first, turned top first and converted in place.
void flipAndConvert(uint8_t* pixels)
{
    static_assert(std::endian::native == std::endian::little);
    constexpr size_t Words = RowBytes / 4;
    for (int row = 0; row < SpriteSheet::Side / 2; ++row) {
        uint8_t* top = pixels + static_cast<size_t>(row) * RowBytes;
        uint8_t* bottom = pixels + static_cast<size_t>(SpriteSheet::Side - 1 - row) * RowBytes;
        uint32_t upper[Words], lower[Words];
        std::memcpy(upper, top, RowBytes);
        std::memcpy(lower, bottom, RowBytes);
        for (size_t i = 0; i < Words; ++i) {
            const uint32_t a = convertPixel(lower[i]);
            const uint32_t b = convertPixel(upper[i]);
            upper[i] = a;
            lower[i] = b;
        }
        std::memcpy(top, upper, RowBytes);
        std::memcpy(bottom, lower, RowBytes);
    }
}

}

void SpriteAppearances::init()
{
    m_sheets.reserve(4000);
}

void SpriteAppearances::unload()
{
    m_spritesCount = 0;
    m_sheets.clear();
}

void SpriteAppearances::swapCatalogue(Catalogue& other)
{
    std::swap(m_sheets, other.sheets);
    std::swap(m_spritesCount, other.spritesCount);
    std::swap(m_path, other.path);
}

SpriteSheetPtr SpriteAppearances::getSheetBySpriteId(int id, bool& loading, bool load)
{
    if (id == 0)
        return nullptr;
    const auto found = std::find_if(m_sheets.begin(), m_sheets.end(), [id](const SpriteSheetPtr& sheet) {
        return sheet->firstId <= id && id <= sheet->lastId;
    });
    if (found == m_sheets.end())
        return nullptr;
    const SpriteSheetPtr& sheet = *found;
    if (!load || loadSpriteSheet(sheet))
        return sheet;
    // Another thread may have finished the sheet since the claim failed.
    const int state = sheet->state.load(std::memory_order_acquire);
    if (state == SpriteSheet::Loaded)
        return sheet;
    loading = state == SpriteSheet::Loading;
    return nullptr;
}

bool SpriteAppearances::loadSpriteSheet(const SpriteSheetPtr& sheet)
{
    int state = SpriteSheet::NotLoaded;
    if (!sheet->state.compare_exchange_strong(state, SpriteSheet::Loading, std::memory_order_acquire))
        return state == SpriteSheet::Loaded;

    SheetScratch& scratch = sheetScratch();
    try {
        scratch.path.assign(m_path).append(sheet->file);
        if (!g_resources.readFileInto(scratch.path, scratch.bytes)) {
            sheet->state.store(SpriteSheet::NotLoaded, std::memory_order_release);
            return false;
        }
        decodeSheet(*sheet);
        sheet->state.store(SpriteSheet::Loaded, std::memory_order_release);
        return true;
    } catch (const std::exception& e) {
        sheet->state.store(SpriteSheet::NotLoaded, std::memory_order_release);
        g_logger.error("Failed to load single sprite sheet '{}': {}", sheet->file, e.what());
        return false;
    }
}

void SpriteAppearances::decodeSheet(SpriteSheet& sheet)
{
    SheetScratch& scratch = sheetScratch();
    startDecoder(scratch.lzma, scratch.path, scratch.bytes);
    // The one allocation a sheet: the pixels it keeps.
    std::unique_ptr<uint8_t[]> pixels(new uint8_t[SpriteSheet::PixelBytes]);
    decodeBitmap(scratch.lzma, pixels.get());
    flipAndConvert(pixels.get());
    sheet.pixels = std::move(pixels);
}

ImagePtr SpriteAppearances::getSpriteImage(int id, bool& loading)
{
    const SpriteSheetPtr sheet = getSheetBySpriteId(id, loading, true);
    if (!sheet)
        return nullptr;
    try {
        const Size size = sheet->getSpriteSize();
        const int index = id - sheet->firstId;
        const int perSheet = sheet->getSpritesPerSheet();
        if (index < 0 || index >= perSheet) {
            g_logger.error("Sprite id {} is out of bounds for sheet {} (offset {}, max {})", id, sheet->file, index, perSheet);
            return nullptr;
        }
        const int columns = sheet->getColumns();
        const size_t x = static_cast<size_t>(index % columns) * static_cast<size_t>(size.width);
        const size_t y = static_cast<size_t>(index / columns) * static_cast<size_t>(size.height);
        const size_t rowBytes = static_cast<size_t>(size.width) * 4;

        auto image = std::make_shared<Image>(size, 4);
        uint8_t* out = image->getPixelData();
        for (int row = 0; row < size.height; ++row)
            std::memcpy(out + static_cast<size_t>(row) * rowBytes, sheet->pixels.get() + (y + static_cast<size_t>(row)) * RowBytes + x * 4, rowBytes);

        size_t clear = 0;
        for (size_t i = 3; i < rowBytes * static_cast<size_t>(size.height); i += 4)
            clear += out[i] == 0;
        image->setTransparentPixel(clear > 4);
        return image;
    } catch (const std::exception& e) {
        g_logger.error("Failed to get sprite id {}: {}", id, e.what());
        return nullptr;
    }
}

void SpriteAppearances::saveSpriteToFile(int id, const std::string& file)
{
    bool loading = false;
    if (const ImagePtr image = getSpriteImage(id, loading))
        image->savePNG(file);
}

void SpriteAppearances::saveSheetToFileBySprite(int id, const std::string& file)
{
    bool loading = false;
    if (const SpriteSheetPtr sheet = getSheetBySpriteId(id, loading, true))
        Image(Size(SpriteSheet::Side, SpriteSheet::Side), 4, sheet->pixels.get()).savePNG(file);
}
