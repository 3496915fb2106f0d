#include "graphics/textures/texturemanager.h"

#include "app/core/clock.h"
#include "app/core/eventdispatcher.h"
#include "app/core/logger.h"
#include "app/stdext/exception.h"
#include "graphics/textures/apngcodec.h"
#include "graphics/textures/imagefailurelog.h"
#include "resources/resourcemanager.h"

#include <algorithm>

TextureManager g_textures;

namespace {

constexpr std::string_view DownloadsPrefix = "/downloads/";

Matrix3 makeTextureMatrix(const Size& size, bool upsideDown)
{
    const float w = 1.0f / static_cast<float>(size.width);
    const float h = 1.0f / static_cast<float>(size.height);
    if (upsideDown)
        return Matrix3(w, 0, 0, 0, -h, 0, 0, 1, 1);
    return Matrix3(w, 0, 0, 0, h, 0, 0, 0, 1);
}

ImagePtr imageAt(const DecodedPng& png, uint32_t index)
{
    const size_t frameBytes = size_t{ 4 } * png.width * png.height;
    return std::make_shared<Image>(Size(static_cast<int>(png.width), static_cast<int>(png.height)), 4,
                                   png.pixels + frameBytes * index);
}

}

void TextureManager::setDownloadLookup(DownloadLookup lookup)
{
    std::lock_guard lock(m_downloadMutex);
    m_downloadLookup = std::move(lookup);
}

void TextureManager::init()
{
    m_emptyTexture = std::make_shared<Texture>();
}

void TextureManager::terminate()
{
    if (m_liveReloadEvent) {
        m_liveReloadEvent->cancel();
        m_liveReloadEvent.reset();
    }
    {
        std::lock_guard lock(m_mutex);
        m_cache.clear();
        m_animatedTextures.clear();
    }
    {
        std::lock_guard lock(m_matrixMutex);
        m_matrixKeys.clear();
        m_matrices.clear();
    }
    m_emptyTexture.reset();
    m_lastAnimationPass = 0;
    m_reloadPass.clear();
    m_reloadNext = 0;
}

TexturePtr TextureManager::getTexture(const std::string& fileName, bool smooth)
{
    const std::string key = g_resources.resolvePath(fileName);
    TexturePtr texture;
    {
        std::lock_guard lock(m_mutex);
        if (const auto it = m_cache.find(key); it != m_cache.end())
            texture = it->second;
    }

    if (key.starts_with(DownloadsPrefix)) {
        std::string name = key.substr(DownloadsPrefix.size());
        if (name.starts_with('/'))
            name.erase(0, 1);
        DownloadLookup lookup;
        {
            std::lock_guard lock(m_downloadMutex);
            lookup = m_downloadLookup;
        }
        if (const auto bytes = lookup ? lookup(name) : std::nullopt)
            texture = loadTexture(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size());
    }

    if (!texture) {
        try {
            const std::string path = g_resources.guessFilePath(key, "png");
            const std::string content = g_resources.readFileContents(path);
            std::string error;
            texture = loadTexture(reinterpret_cast<const uint8_t*>(content.data()), content.size(), &error);
            if (texture)
                ImageFailureLog::forget(key);
            else if (ImageFailureLog::firstFailure(key))
                g_logger.error("Unable to load texture '{}': {}", fileName, error);
        } catch (const stdext::exception& e) {
            g_logger.error("Unable to load texture '{}': {}", fileName, e.what());
        }
        if (texture) {
            texture->setLoadTime(stdext::time());
            texture->applyParameters();
            std::lock_guard lock(m_mutex);
            m_cache[key] = texture;
        }
    }

    if (texture) {
        texture->touch();
        if (texture->isSmooth() != smooth)
            texture->setSmooth(smooth);
    }
    return texture;
}

TexturePtr TextureManager::loadTexture(const uint8_t* data, size_t size, std::string* error)
{
    DecodedPng png;
    std::string pngError;
    if (decodePngMemory(data, size, &png, &pngError) == 0) {
        TexturePtr texture;
        const uint32_t first = png.firstFrame;
        if (first >= png.imageCount) {
            texture = std::make_shared<Texture>(imageAt(png, 0));
        } else {
            const uint32_t count = std::min(png.imageCount - first, png.animationFrames);
            if (count <= 1 || !png.delays) {
                texture = std::make_shared<Texture>(imageAt(png, first));
            } else {
                std::vector<ImagePtr> frames;
                frames.reserve(count);
                for (uint32_t i = 0; i < count; ++i)
                    frames.push_back(imageAt(png, first + i));
                auto animated = std::make_shared<AnimatedTexture>(
                    Size(static_cast<int>(png.width), static_cast<int>(png.height)), frames,
                    std::vector<uint16_t>(png.delays, png.delays + count), static_cast<uint16_t>(png.plays));
                addAnimated(animated);
                texture = animated;
            }
        }
        freeDecodedPng(png);
        return texture;
    }

    ImagePtr image = Image::loadJpeg(data, size);
    if (!image)
        image = Image::loadGif(data, size);
    if (!image) {
        if (error)
            *error = ImageFailureLog::describe(data, size, pngError);
        return nullptr;
    }
    if (!image->isAnimated())
        return std::make_shared<Texture>(image);
    std::vector<ImagePtr> frames;
    std::vector<uint16_t> durations;
    for (const auto& frame : image->getFrames()) {
        frames.push_back(frame.image);
        durations.push_back(static_cast<uint16_t>(frame.delay));
    }
    auto animated = std::make_shared<AnimatedTexture>(image->getSize(), frames, std::move(durations), image->getLoopCount());
    addAnimated(animated);
    return animated;
}

void TextureManager::addAnimated(const AnimatedTexturePtr& texture)
{
    std::lock_guard lock(m_mutex);
    m_animatedTextures.push_back(texture);
}

void TextureManager::clearCache()
{
    std::lock_guard lock(m_mutex);
    m_animatedTextures.clear();
    m_cache.clear();
}

void TextureManager::liveReload()
{
    if (m_liveReloadEvent)
        return;
    m_liveReloadEvent = g_mainDispatcher.cycleEvent(
        [this] {
            startReloadPass();
            continueReloadPass(ReloadSlice);
        },
        LiveReloadMillis);
}

void TextureManager::reloadChanged()
{
    startReloadPass();
    while (continueReloadPass(std::chrono::microseconds::max()))
        ;
}

void TextureManager::startReloadPass()
{
    if (m_reloadNext < m_reloadPass.size())
        return;
    m_reloadPass.clear();
    m_reloadNext = 0;
    {
        // Only the copy is made under the lock; the file checks run outside it.
        std::lock_guard lock(m_mutex);
        m_reloadPass.reserve(m_cache.size());
        for (const auto& [key, texture] : m_cache)
            m_reloadPass.push_back({ key, texture });
    }
}

bool TextureManager::continueReloadPass(std::chrono::microseconds budget)
{
    const auto start = std::chrono::steady_clock::now();
    while (m_reloadNext < m_reloadPass.size()) {
        ReloadEntry& entry = m_reloadPass[m_reloadNext++];
        if (const TexturePtr texture = entry.texture.lock())
            reloadIfChanged(entry.key, texture);
        if (std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start) >= budget)
            break;
    }
    if (m_reloadNext < m_reloadPass.size())
        return true;
    m_reloadPass.clear();
    m_reloadNext = 0;
    return false;
}

void TextureManager::reloadIfChanged(const std::string& key, const TexturePtr& texture)
{
    const std::string path = g_resources.guessFilePath(key, "png");
    if (texture->getLoadTime() >= g_resources.getFileTime(path))
        return;
    const ImagePtr image = Image::load(path);
    if (!image)
        return;
    if (texture->setupSize(image->getSize())) {
        Texture* target = texture.get();
        if (texture->isAnimatedTexture()) {
            const auto& animated = static_cast<AnimatedTexture&>(*texture);
            if (!animated.getFrames().empty())
                target = animated.getFrames()[animated.getCurrentFrame()].get();
        }
        if (target->getId() != 0)
            target->uploadPixels(image, texture->hasMipmaps(), false);
        else
            target->setImage(image);
    }
    texture->setLoadTime(stdext::time());
}

void TextureManager::poll()
{
    if (m_reloadNext < m_reloadPass.size())
        continueReloadPass(ReloadSlice);
    const int64_t now = g_clock.millis();
    if (now - m_lastAnimationPass <= AnimationStepMillis)
        return;
    m_lastAnimationPass = now;
    std::lock_guard lock(m_mutex);
    for (const auto& texture : m_animatedTextures)
        texture->update();
}

void TextureManager::collectGarbage()
{
    std::lock_guard lock(m_mutex);
    // An animated texture loaded by name is held by the cache and the list:
    // with no other owner it is as idle as any other texture.
    boost::unordered_flat_map<const Texture*, bool> listed;
    for (const auto& texture : m_animatedTextures)
        listed[texture.get()] = true;
    erase_if(m_cache, [&](const auto& entry) {
        const auto& texture = entry.second;
        const long owners = listed.contains(texture.get()) ? 2 : 1;
        return texture.use_count() == owners && texture->getIdleTime() > IdleMillis;
    });
    std::erase_if(m_animatedTextures, [](const AnimatedTexturePtr& texture) {
        return texture.use_count() == 1 && texture->getIdleTime() > IdleMillis;
    });
}

uint16_t TextureManager::getMatrixIndex(const Size& size, bool upsideDown)
{
    const uint64_t key = static_cast<uint64_t>(static_cast<int64_t>(size.width)) << 1 |
                         static_cast<uint64_t>(static_cast<int64_t>(size.height)) << 33 | (upsideDown ? 1u : 0u);
    std::lock_guard lock(m_matrixMutex);
    if (const auto it = m_matrixKeys.find(key); it != m_matrixKeys.end())
        return it->second;
    const auto index = static_cast<uint16_t>(m_matrices.size());
    m_matrixKeys.emplace(key, index);
    m_matrices.push_back(std::make_unique<Matrix3>(makeTextureMatrix(size, upsideDown)));
    return index;
}

const Matrix3* TextureManager::getMatrix(uint16_t index)
{
    std::lock_guard lock(m_matrixMutex);
    return index < m_matrices.size() ? m_matrices[index].get() : nullptr;
}

size_t TextureManager::cacheSize()
{
    std::lock_guard lock(m_mutex);
    return m_cache.size();
}

size_t TextureManager::animatedCount()
{
    std::lock_guard lock(m_mutex);
    return m_animatedTextures.size();
}

bool TextureManager::isCached(const std::string& key)
{
    std::lock_guard lock(m_mutex);
    return m_cache.contains(key);
}
