#include "game/things/sprites/spritemanager.h"

#include "app/core/graphicalapplication.h"
#include "app/core/logger.h"
#include "app/core/threadpool.h"
#include "app/stdext/exception.h"
#include "game/things/sprites/spriteappearances.h"
#include "graphics/textures/image.h"
#include "net/gamefeature.h"
#include "net/gamehook.h"
#include "resources/resourcemanager.h"
#include "script/luaglobalfield.h"

#include <algorithm>

SpriteManager g_sprites;

namespace {

// Resets a handle to idle however the read ends.
class ReadClaim
{
public:
    explicit ReadClaim(SpriteFileHandle& handle) : m_handle(handle) {}
    ~ReadClaim() { m_handle.state.store(SpriteFileHandle::Idle, std::memory_order_release); }
    ReadClaim(const ReadClaim&) = delete;
    ReadClaim& operator=(const ReadClaim&) = delete;

private:
    SpriteFileHandle& m_handle;
};

// Bytes a CWM index entry takes at the least: two numbers and a length.
constexpr uint32_t MinCwmEntrySize = 10;

uint16_t readU16(const uint8_t* at)
{
    return static_cast<uint16_t>(at[0] | at[1] << 8);
}

}

bool SpriteManager::usesSheets()
{
    return g_gameHook.getProtocolVersion() > 1280 && !g_gameHook.getFeature(Kvc::GameLoadSprInsteadProtobuf);
}

bool SpriteManager::loadSpr(std::string file)
{
    // The store in use stays until a new one has read whole: a cut or
    // missing file leaves the sprites served as they were.
    m_loaded = false;

    const std::string cwm = g_resources.guessFilePath(file, "cwm");
    if (g_resources.fileExists(cwm))
        return loadCwmSpr(cwm);
    return loadSprFile(g_resources.guessFilePath(file, "spr"));
}

bool SpriteManager::loadSprFile(const std::string& file)
{
    try {
        const std::string path = g_resources.guessFilePath(file, "spr");
        std::shared_ptr<const HandleList> list = openSpriteFiles(path);
        FileStream& stream = *list->front()->file;
        const uint32_t signature = stream.getU32();
        const int32_t count = g_gameHook.getFeature(Kvc::GameSpritesU32) ? static_cast<int32_t>(stream.getU32()) : stream.getU16();
        commit(path, false, signature, count, stream.tell(), std::move(list), {});
        g_lua.callGlobalField("g_sprites", "onLoadSpr", file);
        return true;
    } catch (const std::exception& e) {
        g_logger.error("Failed to load sprites from '{}': {}", file, e.what());
        return false;
    }
}

bool SpriteManager::loadCwmSpr(const std::string& file)
{
    if (g_gameHook.getSpriteSize() <= 32) {
        g_logger.error("Change your sprite size to 64x64 or larger for CWM support '{}'", file);
        return false;
    }
    try {
        const std::string path = g_resources.guessFilePath(file, "cwm");
        std::shared_ptr<const HandleList> list = openSpriteFiles(path);
        FileStream& stream = *list->front()->file;
        if (stream.getU8() != 1) {
            g_logger.error("Invalid CWM file version - {}", file);
            return false;
        }
        const int32_t count = stream.getU16();
        const uint32_t entries = stream.getU32();
        CwmIndex index;
        // A count the rest of the file cannot hold reserves nothing; its
        // reads fail at the end of the data.
        const uint32_t left = stream.size() - std::min(stream.tell(), stream.size());
        if (entries <= left / MinCwmEntrySize)
            index.reserve(entries);
        for (uint32_t i = 0; i < entries; ++i)
            readCwmEntry(stream, index);
        if (count == 0) {
            g_logger.error("Failed to load sprites from '{}' - no sprites", file);
            return false;
        }
        commit(path, true, 0, count, stream.tell(), std::move(list), std::move(index));
        g_lua.callGlobalField("g_sprites", "onLoadCWMSpr", file);
        return true;
    } catch (const std::exception& e) {
        g_logger.error("Failed to load sprites from '{}': {}", file, e.what());
        return false;
    }
}

void SpriteManager::commit(const std::string& path, bool isCwm, uint32_t signature, int32_t count, uint32_t dataStart,
                           std::shared_ptr<const HandleList> list, CwmIndex index)
{
    m_path = path;
    m_isCwm = isCwm;
    m_signature = signature;
    m_spritesCount = count;
    m_dataStart = dataStart;
    m_cwmIndex = std::move(index);
    m_handles.store(std::move(list));
    m_loaded = true;
}

void SpriteManager::readCwmEntry(FileStream& stream, CwmIndex& index)
{
    CwmSpriteEntry entry;
    entry.offset = stream.getU32();
    entry.size = stream.getU32();
    entry.idText = stream.getString();
    entry.id = std::stoi(entry.idText);
    const auto id = static_cast<uint32_t>(entry.id);
    index.insert_or_assign(id, std::move(entry));
}

std::shared_ptr<const SpriteManager::HandleList> SpriteManager::openSpriteFiles(const std::string& path)
{
    // One handle per pool worker and a last one that every other thread
    // shares; without async loading one cached handle serves everyone.
    auto list = std::make_shared<HandleList>();
    if (g_app.isLoadingAsyncTexture()) {
        const size_t workers = g_threadPool ? g_threadPool->getThreadCount() : 0;
        list->resize(workers + 1);
        for (SpriteFileHandlePtr& handle : *list)
            handle = std::make_shared<SpriteFileHandle>(g_resources.openFile(path));
    } else {
        FileStreamPtr stream = g_resources.openFile(path);
        stream->cache();
        list->push_back(std::make_shared<SpriteFileHandle>(std::move(stream)));
    }
    return list;
}

void SpriteManager::unload()
{
    m_signature = 0;
    m_spritesCount = 0;
    m_handles.store(nullptr);
}

void SpriteManager::reload()
{
    if (m_path.empty())
        return;
    try {
        m_handles.store(openSpriteFiles(m_path));
    } catch (const std::exception& e) {
        g_logger.error("Failed to load sprites from '{}': {}", m_path, e.what());
    }
}

ImagePtr SpriteManager::getSpriteImage(uint32_t id, bool& loading)
{
    if (usesSheets())
        return g_spriteAppearances.getSpriteImage(static_cast<int32_t>(id), loading);

    const std::shared_ptr<const HandleList> list = handles();
    if (!list || list->empty())
        return nullptr;
    size_t slot = 0;
    if (list->size() > 1) {
        const int worker = ThreadPool::currentWorkerIndex();
        slot = worker >= 0 && static_cast<size_t>(worker) < list->size() - 1 ? static_cast<size_t>(worker) : list->size() - 1;
    }
    const SpriteFileHandlePtr& handle = (*list)[slot];
    if (!handle)
        return nullptr;
    if (handle->state.exchange(SpriteFileHandle::Reading, std::memory_order_acquire) == SpriteFileHandle::Reading) {
        loading = true;
        return nullptr;
    }
    ReadClaim claim(*handle);
    return m_isCwm ? getSpriteImageFromCwm(id, handle->file) : getSpriteImageFromSpr(id, handle->file);
}

ImagePtr SpriteManager::getSpriteImageFromSpr(uint32_t id, const FileStreamPtr& file)
{
    if (id == 0 || id > static_cast<uint32_t>(std::max(m_spritesCount, 0)) || !file)
        return nullptr;
    try {
        file->seek(m_dataStart + 4 * (id - 1));
        const uint32_t address = file->getU32();
        if (address == 0)
            return nullptr;
        file->seek(address);
        file->skip(3);
        const uint16_t length = file->getU16();
        thread_local std::vector<uint8_t> data;
        data.resize(length);
        if (file->read(data.data(), 1, length) != length)
            throw stdext::exception("read failed");

        const int size = g_gameHook.getSpriteSize();
        const size_t pixels = static_cast<size_t>(size) * size;
        const size_t channels = g_gameHook.getFeature(Kvc::GameSpritesAlphaChannel) ? 4 : 3;
        // A run may colour a whole sprite, and no fewer than 4096 pixels.
        const size_t maxColored = std::max<size_t>(4096, pixels);
        auto image = std::make_shared<Image>(Size(size, size), 4);
        uint8_t* out = image->getPixelData();

        size_t position = 0;
        size_t written = 0;
        size_t transparent = 0;
        bool partlyTransparent = false;
        while (position + 4 <= length && written < pixels) {
            const size_t clear = readU16(&data[position]);
            const size_t colored = readU16(&data[position + 2]);
            position += 4;
            if (written + clear > pixels)
                break;
            written += clear;
            transparent += clear;

            const size_t taken = std::min(colored, maxColored);
            if (position + channels * taken > length)
                break;
            for (size_t i = 0; i < taken && written < pixels; ++i, ++written) {
                const uint8_t* in = &data[position + i * channels];
                uint8_t* pixel = out + written * 4;
                pixel[0] = in[0];
                pixel[1] = in[1];
                pixel[2] = in[2];
                pixel[3] = channels == 4 ? in[3] : 255;
                partlyTransparent |= pixel[3] != 255;
            }
            position += channels * taken;
        }
        transparent += pixels - written;
        image->setTransparentPixel(transparent > 4 || partlyTransparent);
        return image;
    } catch (const std::exception& e) {
        g_logger.error("Failed to get sprite id {}: {}", id, e.what());
        return nullptr;
    }
}

ImagePtr SpriteManager::getSpriteImageFromCwm(uint32_t id, const FileStreamPtr& file)
{
    const auto found = m_cwmIndex.find(id);
    if (found == m_cwmIndex.end() || !file)
        return nullptr;
    const CwmSpriteEntry& entry = found->second;
    try {
        const uint64_t start = uint64_t{ m_dataStart } + entry.offset;
        // An entry that claims more than the file holds reserves nothing.
        if (start + entry.size > file->size())
            throw stdext::exception("read failed");
        file->seek(static_cast<uint32_t>(start));
        std::vector<uint8_t> bytes(entry.size);
        if (static_cast<uint32_t>(file->read(bytes.data(), 1, entry.size)) != entry.size)
            throw stdext::exception("read failed");
        return Image::loadFromMemory(bytes.data(), bytes.size());
    } catch (const std::exception& e) {
        g_logger.error("Failed to get sprite id {}: {}", id, e.what());
        return nullptr;
    }
}

FileStreamPtr SpriteManager::openSpriteStream() const
{
    if (!m_loaded || m_path.empty() || usesSheets())
        return nullptr;
    return g_resources.openFile(m_path);
}
