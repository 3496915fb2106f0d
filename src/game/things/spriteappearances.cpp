#include "game/things/spriteappearances.h"

#include "app/core/logger.h"
#include "app/stdext/exception.h"
#include "app/stdext/format.h"
#include "resources/lzmastream.h"
#include "graphics/textures/image.h"
#include "resources/filestream.h"
#include "resources/resourcemanager.h"

#include <algorithm>
#include <cstring>

SpriteAppearances g_spriteAppearances;

namespace {

constexpr size_t RowBytes = size_t{ SpriteSheet::Side } * 4;

// The bitmap of one sheet, decoded into a buffer each thread keeps; the
// result is the number of bytes decoded.
size_t decodeBitmap(FileStream& stream, uint8_t* out)
{
    while (stream.getU8() == 0) {
    }
    stream.skip(4);
    while (stream.getU8() & 0x80) {
    }
    const uint8_t properties = stream.getU8();
    lzma_options_lzma options{};
    options.lc = properties % 9;
    options.lp = (properties / 9) % 5;
    options.pb = properties / 45;
    // No dictionary needs to be larger than what it may produce.
    options.dict_size = std::clamp<uint32_t>(stream.getU32(), LZMA_DICT_SIZE_MIN, SpriteAppearances::BitmapBytes);
    stream.skip(8);

    const lzma_filter filters[2] = { { LZMA_FILTER_LZMA1, &options }, { LZMA_VLI_UNKNOWN, nullptr } };
    LzmaStream lzma;
    const lzma_ret setup = lzma_raw_decoder(lzma.get(), filters);
    if (setup != LZMA_OK)
        throw stdext::exception(stdext::format("failed to initialize lzma raw decoder result: {}", static_cast<int>(setup)));

    const std::string_view bytes = stream.cachedBytes();
    const size_t start = stream.tell();
    lzma->next_in = reinterpret_cast<const uint8_t*>(bytes.data()) + start;
    lzma->avail_in = bytes.size() - start;
    lzma->next_out = out;
    lzma->avail_out = SpriteAppearances::BitmapBytes;
    if (lzma_code(lzma.get(), LZMA_RUN) != LZMA_STREAM_END)
        throw stdext::exception("LZMA decompression failed");
    return SpriteAppearances::BitmapBytes - lzma->avail_out;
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

    if (!g_resources.fileExists(m_path + sheet->file)) {
        sheet->state.store(SpriteSheet::NotLoaded, std::memory_order_release);
        return false;
    }
    try {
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
    const FileStreamPtr stream = g_resources.openFile(m_path + sheet.file);
    stream->cache();
    thread_local std::unique_ptr<uint8_t[]> bitmap(new uint8_t[BitmapBytes]);
    const size_t decoded = decodeBitmap(*stream, bitmap.get());

    uint32_t offset = UINT32_MAX;
    if (decoded >= 14)
        std::memcpy(&offset, bitmap.get() + 10, sizeof(offset));
    if (uint64_t{ offset } + SpriteSheet::PixelBytes > decoded)
        throw stdext::exception("sprite sheet image offset out of bounds");

    // Bottom row first and blue-green-red-alpha in the file; magenta is the
    // colour key.
    auto pixels = std::make_unique<uint8_t[]>(SpriteSheet::PixelBytes);
    const uint8_t* source = bitmap.get() + offset;
    for (int row = 0; row < SpriteSheet::Side; ++row) {
        const uint8_t* in = source + static_cast<size_t>(row) * RowBytes;
        uint8_t* out = pixels.get() + static_cast<size_t>(SpriteSheet::Side - 1 - row) * RowBytes;
        for (size_t i = 0; i < RowBytes; i += 4) {
            const uint8_t blue = in[i], green = in[i + 1], red = in[i + 2], alpha = in[i + 3];
            if (red == 255 && green == 0 && blue == 255) {
                std::memset(out + i, 0, 4);
                continue;
            }
            out[i] = red;
            out[i + 1] = green;
            out[i + 2] = blue;
            out[i + 3] = alpha;
        }
    }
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
