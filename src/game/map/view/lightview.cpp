#include "game/map/view/lightview.h"

#include "app/core/eventdispatcher.h"
#include "app/stdext/spinlock.h"
#include "game/base/gameconfig.h"
#include "graphics/drawpool/drawhash.h"
#include "graphics/drawpool/drawpoolmanager.h"
#include "graphics/painter/graphics.h"
#include "graphics/painter/painter.h"
#include "graphics/textures/texture.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

namespace {

constexpr double StrengthFactor = static_cast<double>(0.2f);

struct SourceColor
{
    double red{ 0 };
    double green{ 0 };
    double blue{ 0 };
};

// The 216-colour cube; 0 and codes above 215 light nothing.
SourceColor colorOf(uint8_t code)
{
    if (code == 0 || code > 215)
        return {};
    return { (code / 36) * 51 / 255.0, ((code / 6) % 6) * 51 / 255.0, (code % 6) * 51 / 255.0 };
}

uint64_t sourceHash(const Point& point, const Light& light, float opacity)
{
    uint64_t hash = drawhash::ofPoint(point);
    hash = drawhash::combine(hash, light.intensity);
    hash = drawhash::combine(hash, light.color);
    if (opacity < 1.0f)
        hash = drawhash::combine(hash, drawhash::ofFloat(opacity));
    return hash;
}

// The pool's draw action names its overlay by id: a capture that small is
// stored inside the action, so a steady frame allocates nothing, and a view
// destroyed while a drawn frame still holds its action leaves it drawing nothing.
std::mutex g_overlaysLock;
std::vector<std::pair<uint64_t, std::weak_ptr<void>>> g_overlays;
uint64_t g_nextOverlayId = 1;

uint64_t registerOverlay(const std::shared_ptr<void>& overlay)
{
    std::lock_guard lock(g_overlaysLock);
    g_overlays.emplace_back(g_nextOverlayId, overlay);
    return g_nextOverlayId++;
}

void unregisterOverlay(uint64_t id)
{
    std::lock_guard lock(g_overlaysLock);
    std::erase_if(g_overlays, [id](const auto& entry) { return entry.first == id; });
}

std::shared_ptr<void> findOverlay(uint64_t id)
{
    std::lock_guard lock(g_overlaysLock);
    for (const auto& [entryId, overlay] : g_overlays) {
        if (entryId == id)
            return overlay.lock();
    }
    return nullptr;
}

void raise(uint8_t& channel, double value)
{
    channel = std::max(channel, static_cast<uint8_t>(value));
}

} // namespace

void LightView::Overlay::lock()
{
    while (busy.exchange(true, std::memory_order_acquire)) {
        while (busy.load(std::memory_order_relaxed))
            stdext::cpu_relax();
    }
}

void LightView::Overlay::drawOnMainThread()
{
    lock();
    const TexturePtr tex = texture;
    if (tex && pixelsReady && frontSize.width > 0 && frontSize.height > 0) {
        if (tex->getSize() != frontSize)
            tex->setupSize(frontSize);
        tex->updatePixels(frontPixels.data(), 0, 4, false);
        pixelsReady = false;
    }
    const Rect newDest = dest;
    const Rect newSrc = src;
    const uint16_t newTileSize = tileSize;
    unlock();
    if (!tex || !g_painter)
        return;

    if (newDest != drawnDest || newSrc != drawnSrc || newTileSize != drawnTileSize) {
        drawnDest = newDest;
        drawnSrc = newSrc;
        drawnTileSize = newTileSize;
        coords.clear();
        const auto x = static_cast<float>(newDest.left());
        const auto y = static_cast<float>(newDest.top());
        coords.vertexArray().addQuad(x, y, x + newDest.width(), y + newDest.height());
        const float tile = newTileSize;
        const float u = newSrc.left() / tile;
        const float v = newSrc.top() / tile;
        coords.textureCoordArray().addQuad(u, v, u + newSrc.width() / tile, v + newSrc.height() / tile);
    }
    Painter& painter = *g_painter;
    painter.setCompositionMode(Painter::CompositionMode_Multiply);
    painter.setTransformMatrix(Matrix3::identity);
    painter.setColor(Color::white);
    painter.setTexture(tex);
    painter.drawCoords(coords, Painter::Triangles);
}

LightView::LightView(const Size& size, DrawPool* pool)
    : m_pool(pool ? pool : g_drawPool.get(DrawPoolLight)), m_overlay(std::make_shared<Overlay>())
{
    m_tileStart.reserve(1);
    m_sources.reserve(64);
    resize(size, 32);
    m_overlayId = registerOverlay(m_overlay);
    m_overlay->coords.vertexArray().reserve(12);
    m_overlay->coords.textureCoordArray().reserve(12);
    // The texture belongs to the thread that owns the GL context.
    g_mainDispatcher.addEvent([overlay = m_overlay, size] {
        if (!g_graphics.isReady())
            return;
        auto texture = std::make_shared<Texture>(size);
        texture->setSmooth(true);
        texture->setupSize(size);
        overlay->lock();
        overlay->texture = std::move(texture);
        overlay->unlock();
    });
}

LightView::~LightView()
{
    unregisterOverlay(m_overlayId);
}

void LightView::resize(const Size& size, uint16_t tileSize)
{
    if (size == m_size && tileSize == m_tileSize && !m_tileStart.empty())
        return;
    m_size = size;
    m_tileSize = tileSize;
    // A float quotient: 16-pixel tiles must not scale by 0, nor 48 by 1.
    if (m_pool && g_gameConfig.getSpriteSize() != 0)
        m_pool->setScaleFactor(static_cast<float>(tileSize) / g_gameConfig.getSpriteSize());
    const size_t tiles = size.width > 0 && size.height > 0 ? static_cast<size_t>(size.width) * size.height : 0;
    m_tileStart.resize(tiles, 0);
    m_sources.clear();
    m_backPixels.resize(tiles * 4, 0);
    m_overlay->lock();
    m_overlay->frontPixels.resize(tiles * 4, 0);
    m_overlay->frontSize = size;
    m_overlay->tileSize = tileSize;
    m_overlay->pixelsReady = false;
    m_overlay->unlock();
    // A changed size must be computed again even when the sources repeat.
    m_lastContentHash = 0;
}

bool LightView::isEnabled() const
{
    return m_pool && m_pool->isEnabled();
}

void LightView::setEnabled(bool enabled)
{
    if (m_pool)
        m_pool->setEnabled(enabled);
}

std::shared_ptr<Texture> LightView::getTexture() const
{
    m_overlay->lock();
    auto texture = m_overlay->texture;
    m_overlay->unlock();
    return texture;
}

void LightView::clear()
{
    m_sources.clear();
    std::fill(m_tileStart.begin(), m_tileStart.end(), 0);
}

void LightView::addLightSource(const Point& point, const Light& light, float brightness)
{
    if (!m_dark || light.intensity == 0)
        return;
    if (!m_sources.empty()) {
        LightSource& last = m_sources.back();
        if (last.position == point && last.light.color == light.color) {
            last.light.intensity = std::max(last.light.intensity, light.intensity);
            return;
        }
    }
    const float opacity = m_pool ? m_pool->getOpacity() : 1.0f;
    if (m_pool && !m_pool->recordDrawHash(sourceHash(point, light, opacity)))
        return;
    m_sources.push_back({ light, point, std::min(brightness, opacity) });
}

size_t LightView::tileIndex(const Point& point) const
{
    if (point.x < 0 || point.y < 0 || m_tileSize == 0)
        return m_tileStart.size();
    const int column = point.x / m_tileSize;
    const int row = point.y / m_tileSize;
    if (column >= m_size.width || row >= m_size.height)
        return m_tileStart.size();
    return static_cast<size_t>(row) * m_size.width + column;
}

void LightView::setShade(const Point& point)
{
    const size_t index = tileIndex(point);
    if (index < m_tileStart.size())
        m_tileStart[index] = m_sources.size();
}

void LightView::updatePixels()
{
    if (m_size.width <= 0 || m_size.height <= 0)
        return;
    const int tile = m_tileSize;
    const int half = tile / 2;
    const auto ambient = [](float component) { return static_cast<uint8_t>(component * 255); };
    const uint8_t ambientRed = ambient(m_globalColor.rF());
    const uint8_t ambientGreen = ambient(m_globalColor.gF());
    const uint8_t ambientBlue = ambient(m_globalColor.bF());

    uint8_t* texel = m_backPixels.data();
    for (int y = 0; y < m_size.height; ++y) {
        const int64_t centerY = static_cast<int64_t>(y) * tile + half;
        // A source further above or below than its reach lights no tile of the row.
        m_rowSources.clear();
        for (uint32_t i = 0; i < m_sources.size(); ++i) {
            const int64_t dy = centerY - m_sources[i].position.y;
            const int64_t reach = static_cast<int64_t>(tile) * m_sources[i].light.intensity;
            if (dy * dy <= reach * reach)
                m_rowSources.push_back(i);
        }
        const uint64_t* rowStart = m_tileStart.data() + static_cast<size_t>(y) * m_size.width;
        for (int x = 0; x < m_size.width; ++x, texel += 4) {
            uint8_t red = ambientRed;
            uint8_t green = ambientGreen;
            uint8_t blue = ambientBlue;
            const int64_t centerX = static_cast<int64_t>(x) * tile + half;
            auto it = std::lower_bound(m_rowSources.begin(), m_rowSources.end(), rowStart[x]);
            for (; it != m_rowSources.end(); ++it) {
                const LightSource& source = m_sources[*it];
                const int64_t dx = centerX - source.position.x;
                const int64_t dy = centerY - source.position.y;
                const int64_t distance2 = dx * dx + dy * dy;
                const int64_t reach = static_cast<int64_t>(tile) * source.light.intensity;
                if (distance2 > reach * reach)
                    continue;
                float strength = static_cast<float>((source.light.intensity - std::sqrt(static_cast<double>(distance2)) / tile) * StrengthFactor);
                if (strength < 0.01f)
                    continue;
                strength = std::min(strength, 1.0f);
                const SourceColor color = colorOf(source.light.color);
                raise(red, color.red * strength * 255);
                raise(green, color.green * strength * 255);
                raise(blue, color.blue * strength * 255);
            }
            texel[0] = red;
            texel[1] = green;
            texel[2] = blue;
            texel[3] = 255;
        }
    }
}

void LightView::draw(const Rect& dest, const Rect& src)
{
    if (!m_pool)
        return;
    m_pool->recordDrawHash(drawhash::combine(drawhash::ofPoint(src.topLeft()), m_globalColor.rgba()));
    const uint64_t contentHash = m_pool->getFrameHash();
    const bool changed = contentHash != m_lastContentHash;
    if (changed) {
        updatePixels();
        ++m_computedFrames;
    }
    m_overlay->lock();
    if (changed) {
        m_overlay->frontPixels.swap(m_backPixels);
        m_overlay->frontSize = m_size;
        m_overlay->pixelsReady = true;
    }
    m_overlay->dest = dest;
    m_overlay->src = src;
    m_overlay->tileSize = m_tileSize;
    m_overlay->unlock();
    m_lastContentHash = contentHash;
    m_pool->addAction([id = m_overlayId] {
        if (const auto overlay = findOverlay(id))
            static_cast<Overlay*>(overlay.get())->drawOnMainThread();
    });
}
