#include "graphics/textures/texture.h"

#include "app/core/clock.h"
#include "app/core/eventdispatcher.h"
#include "app/core/logger.h"
#include "app/core/stats.h"
#include "graphics/painter/glthread.h"
#include "graphics/painter/graphics.h"
#include "graphics/textures/imagelimits.h"
#include "graphics/painter/painter.h"
#include "graphics/textures/texturemanager.h"

#include <GL/glew.h>

#include <algorithm>
#include <mutex>

namespace {

std::atomic<uint32_t> g_nextUniqueId{ Texture::FirstUniqueId };

std::mutex g_hookMutex;
Texture::AtlasRemoval g_atlasRemoval;
std::atomic<Texture::RegionLookup> g_regionLookup{ nullptr };

struct PixelFormat
{
    GLint internal;
    GLenum format;
};

PixelFormat pixelFormat(int channels, bool compress)
{
    PixelFormat result{ GL_RGBA, GL_RGBA };
    switch (channels) {
    case 1: result = { GL_R8, GL_LUMINANCE }; break;
    case 2: result = { GL_R8, GL_LUMINANCE_ALPHA }; break;
    case 3: result = { GL_RGB, GL_RGB }; break;
    default: break;
    }
    if (compress)
        result.internal = GL_COMPRESSED_RGBA;
    return result;
}

}

void Texture::setAtlasRemoval(AtlasRemoval removal)
{
    std::lock_guard lock(g_hookMutex);
    g_atlasRemoval = std::move(removal);
}

void Texture::removeFromAtlases(uint32_t id, int layer)
{
    AtlasRemoval removal;
    {
        std::lock_guard lock(g_hookMutex);
        removal = g_atlasRemoval;
    }
    if (removal)
        removal(id, layer);
}

void Texture::setRegionLookup(RegionLookup lookup)
{
    g_regionLookup.store(lookup, std::memory_order_release);
}

Texture::Texture() : m_uniqueId(g_nextUniqueId.fetch_add(1))
{
    updateHash();
    touch();
    g_stats.addTexture();
}

Texture::Texture(const Size& size) : Texture()
{
    QEN_ASSERT_GL_THREAD();
    if (!setupSize(size))
        return;
    generateGlId();
    if (getId() == 0)
        return;
    bind();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size.width, size.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    setupWrap();
    setupFilters();
}

Texture::Texture(const ImagePtr& image, bool buildMipmaps, bool compress) : Texture()
{
    setFlag(BuildMipmaps, buildMipmaps);
    setFlag(Compress, compress);
    m_image = image;
    if (image)
        setupSize(image->getSize());
}

Texture::~Texture()
{
    const uint32_t id = getId();
    if (g_graphics.isReady() && id != 0 && !m_mirrorsFrameName) {
        g_mainDispatcher.addEvent([id, layer = isSmooth() ? 1 : 0] {
            removeFromAtlases(id, layer);
            glDeleteTextures(1, &id);
        });
    }
    g_stats.removeTexture();
}

void Texture::updateHash()
{
    // The id and the version may change on two threads at once: the last
    // store must see both.
    for (;;) {
        const uint32_t id = getId();
        const uint32_t version = m_contentVersion.load(std::memory_order_acquire);
        uint64_t hash = uint64_t{ id != 0 ? id : m_uniqueId } * 0xff51afd7ed558ccdULL;
        hash ^= hash >> 33;
        if (version != 0)
            hash ^= (uint64_t{ version } * 0x9e3779b97f4a7c15ULL) | 1;
        m_hash.store(hash, std::memory_order_release);
        if (id == getId() && version == m_contentVersion.load(std::memory_order_acquire))
            return;
    }
}

void Texture::setFlag(Flag flag, bool on)
{
    if (on)
        m_flags.fetch_or(flag, std::memory_order_acq_rel);
    else
        m_flags.fetch_and(static_cast<uint16_t>(~flag), std::memory_order_acq_rel);
}

void Texture::onMainThread(std::function<void(Texture&)> task)
{
    if (GlThread::isGlThread()) {
        task(*this);
        return;
    }
    if (!g_graphics.isReady())
        return;
    // Held by the task so a texture dropped meanwhile is still whole.
    auto self = weak_from_this().lock();
    if (!self)
        return;
    g_mainDispatcher.addEvent([self, task = std::move(task)] { task(*self); });
}

void Texture::create()
{
    if (m_image) {
        QEN_ASSERT_GL_THREAD();
        const ImagePtr image = std::move(m_image);
        m_image.reset();
        generateGlId();
        if (setupSize(image->getSize()))
            uploadPixels(image, canBuildMipmaps(), hasFlag(Compress));
    }
    if (m_queuedPending.load(std::memory_order_acquire))
        uploadQueuedPixels();
}

void Texture::queuePixels(const Image& image)
{
    if (image.getBpp() != 4 || image.getSize() != getSize())
        return;
    std::lock_guard lock(m_queuedMutex);
    m_queuedPixels.assign(image.getPixels().begin(), image.getPixels().end());
    m_queuedPending.store(true, std::memory_order_release);
    m_contentVersion.fetch_add(1, std::memory_order_acq_rel);
    updateHash();
}

void Texture::uploadQueuedPixels()
{
    QEN_ASSERT_GL_THREAD();
    std::lock_guard lock(m_queuedMutex);
    m_queuedPending.store(false, std::memory_order_release);
    if (getId() == 0)
        return;
    bind();
    Size size = getSize();
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, size.width, size.height, GL_RGBA, GL_UNSIGNED_BYTE, m_queuedPixels.data());
    if (!canBuildMipmaps())
        return;
    // The levels as the first upload made them; each halving reads one
    // buffer and writes the other, so both keep their room for the next.
    m_queuedMipmap.resize(m_queuedPixels.size() / 2 + 4);
    for (int level = 1; size.width > 1 || size.height > 1; ++level) {
        const Size half = Image::mipmapSize(size);
        Image::halveRgba(m_queuedPixels.data(), size, m_queuedMipmap.data());
        glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, half.width, half.height, GL_RGBA, GL_UNSIGNED_BYTE, m_queuedMipmap.data());
        std::copy_n(m_queuedMipmap.data(), static_cast<size_t>(half.width) * half.height * 4, m_queuedPixels.data());
        size = half;
    }
}

void Texture::buildHardwareMipmaps()
{
    if (hasMipmaps() || !glGenerateMipmap)
        return;
    setFlag(HasMipmaps, true);
    if (getId() == 0)
        return;
    onMainThread([](Texture& texture) {
        texture.bind();
        texture.setupFilters();
        glGenerateMipmap(GL_TEXTURE_2D);
    });
}

void Texture::setSmooth(bool smooth)
{
    if (isSmooth() == smooth)
        return;
    setFlag(Smooth, smooth);
    const uint32_t id = getId();
    if (id == 0)
        return;
    if (isAtlasCached()) {
        // Its own filters stay; the atlases hold it by the old layer, and it
        // is placed anew in the new one.
        setAtlasRegion(0, nullptr);
        setAtlasRegion(1, nullptr);
        onMainThread([id, layer = smooth ? 0 : 1](Texture&) { removeFromAtlases(id, layer); });
        return;
    }
    onMainThread([](Texture& texture) {
        texture.bind();
        texture.setupFilters();
    });
}

void Texture::setRepeat(bool repeat)
{
    if (isRepeated() == repeat)
        return;
    setFlag(Repeat, repeat);
    if (getId() == 0)
        return;
    onMainThread([](Texture& texture) {
        texture.bind();
        texture.setupWrap();
    });
}

void Texture::applyParameters()
{
    const bool smooth = isSmooth();
    if (smooth)
        setSmooth(false);
    setFlag(AtlasCached, true);
    setSmooth(smooth);
}

bool Texture::setupSize(const Size& size)
{
    if (size == getSize())
        return true;
    const int max = g_graphics.getMaxTextureSize() > 0 ? g_graphics.getMaxTextureSize() : ImageLimits::DefaultMaxSide;
    if (std::max(size.width, size.height) > max) {
        g_logger.error("Loading texture with size {}x{} failed, the maximum size allowed by the graphics card is {}x{}, to "
                       "prevent crashes the texture will be displayed as a blank texture",
                       size.width, size.height, max, max);
        return false;
    }
    m_size.store(size);
    m_matrixIndex.store(g_textures.getMatrixIndex(size, isUpsideDown()), std::memory_order_release);
    return true;
}

void Texture::setUpsideDown(bool upsideDown)
{
    if (isUpsideDown() == upsideDown)
        return;
    setFlag(UpsideDown, upsideDown);
    updateMatrixIndex();
}

void Texture::updateMatrixIndex()
{
    m_matrixIndex.store(g_textures.getMatrixIndex(getSize(), isUpsideDown()), std::memory_order_release);
}

bool Texture::setImage(const ImagePtr& image)
{
    m_image = image;
    return image && setupSize(image->getSize());
}

void Texture::uploadImage(const ImagePtr& image, bool buildMipmaps, bool compress)
{
    if (image && setupSize(image->getSize()))
        uploadPixels(image, buildMipmaps, compress);
}

void Texture::uploadPixels(const ImagePtr& image, bool buildMipmaps, bool compress)
{
    QEN_ASSERT_GL_THREAD();
    bind();
    if (buildMipmaps) {
        int level = 0;
        do {
            setupPixels(level++, image->getSize(), image->getPixels().data(), image->getBpp(), compress);
        } while (image->nextMipmap());
        setFlag(BuildMipmaps, true);
    } else {
        setupPixels(0, image->getSize(), image->getPixels().data(), image->getBpp(), compress);
    }
    setupWrap();
    setupFilters();
}

void Texture::updatePixels(const uint8_t* pixels, int level, int channels, bool compress)
{
    QEN_ASSERT_GL_THREAD();
    bind();
    setupPixels(level, getSize(), pixels, channels, compress);
}

void Texture::bind()
{
    QEN_ASSERT_GL_THREAD();
    if (const uint32_t id = getId()) {
        glBindTexture(GL_TEXTURE_2D, id);
        if (g_painter)
            g_painter->forgetTexture();
    }
}

void Texture::generateGlId()
{
    QEN_ASSERT_GL_THREAD();
    uint32_t id = getId();
    if (g_graphics.isReady() && id != 0)
        glDeleteTextures(1, &id);
    id = 0;
    glGenTextures(1, &id);
    setId(id);
    updateHash();
}

void Texture::setupWrap()
{
    QEN_ASSERT_GL_THREAD();
    const GLint mode = isRepeated() ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, mode);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, mode);
}

void Texture::setupFilters()
{
    if (getId() == 0)
        return;
    QEN_ASSERT_GL_THREAD();
    const bool smooth = isSmooth();
    const bool mipmaps = hasMipmaps();
    const GLint min = smooth ? (mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR) : (mipmaps ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, smooth ? GL_LINEAR : GL_NEAREST);
}

void Texture::setupPixels(int level, const Size& size, const uint8_t* pixels, int channels, bool compress)
{
    QEN_ASSERT_GL_THREAD();
    const PixelFormat format = pixelFormat(channels, compress);
    glTexImage2D(GL_TEXTURE_2D, level, format.internal, size.width, size.height, 0, format.format, GL_UNSIGNED_BYTE, pixels);
}

AtlasRegion* Texture::getAtlasRegion() const
{
    const RegionLookup lookup = g_regionLookup.load(std::memory_order_acquire);
    return lookup ? lookup(*this) : nullptr;
}

int64_t Texture::getIdleTime() const
{
    return g_clock.millis() - m_lastUse.load(std::memory_order_relaxed);
}

void Texture::touch()
{
    m_lastUse.store(g_clock.millis(), std::memory_order_relaxed);
}
