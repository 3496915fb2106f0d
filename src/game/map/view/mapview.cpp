#include "game/map/view/mapview.h"

#include "app/core/eventdispatcher.h"
#include "app/core/logger.h"
#include "game/creatures/creature.h"
#include "game/base/gameconfig.h"
#include "game/map/view/lightview.h"
#include "game/map/core/map.h"
#include "game/map/core/tile.h"
#include "graphics/drawpool/drawpoolmanager.h"
#include "graphics/painter/graphics.h"

#include <algorithm>

namespace {

constexpr int LargeViewTiles = 115;
constexpr int HalfScaleTiles = 100;
constexpr int WideViewportTiles = 510;
// Before a window tells its screen: wider than any screen's pixels.
constexpr int UnknownScreenTiles = 4095;

} // namespace

MapView::MapView()
    : m_platform(MapViewPlatform::system()), m_mapPool(g_drawPool.get(DrawPoolMap)),
      m_lightView(std::make_unique<LightView>(Size(0, 0)))
{
    m_lightView->resize(lightViewSize(), 32);
}

MapView::~MapView()
{
    forgetEventsId();
}

std::shared_ptr<MapView> MapView::self()
{
    return std::static_pointer_cast<MapView>(weak_from_this().lock());
}

const AwareRange& MapView::getDirectionViewport(uint8_t direction) const
{
    return m_directionViewports[std::min<size_t>(direction, m_directionViewports.size() - 1)];
}

void MapView::setVisibleDimension(const Size& dimension)
{
    if (dimension == m_visibleDimension)
        return;
    if (dimension.width % 2 != 1 || dimension.height % 2 != 1) {
        g_logger.traceError("visible dimension must be odd");
        return;
    }
    if (dimension.width <= 2 || dimension.height <= 2) {
        g_logger.traceError("reach max zoom in");
        return;
    }

    // A square narrower than a pixel shows nothing and only costs time.
    const Size screen = m_platform.screenSize ? m_platform.screenSize() : Size();
    const Size most = screen.width > 0 && screen.height > 0 ? screen : Size(UnknownScreenTiles, UnknownScreenTiles);
    if (dimension.width > most.width || dimension.height > most.height) {
        g_logger.traceError("reached max zoom out");
        return;
    }

    bool edge = m_drawViewportEdge;
    const AwareRange& aware = g_map.getAwareRangeCounts();
    if (dimension.height > aware.top * 2 || dimension.width > aware.left * 2) {
        if (m_limitVisibleDimension) {
            m_drawViewportEdgeEffective = edge;
            return;
        }
        edge = true;
    }

    if (updateGeometry(dimension))
        m_drawViewportEdgeEffective = edge;
}

MapView::Geometry MapView::geometryOf(const Size& dimension, Kvc::AntialiasingMode mode)
{
    Geometry geometry;
    geometry.scale = mode == Kvc::AntialiasingSmoothRetro ? 2.0f : 1.0f;
    int larger = std::max(dimension.width, dimension.height);
    geometry.largeView = larger > LargeViewTiles;
    while (larger > HalfScaleTiles) {
        geometry.scale *= 0.5f;
        larger /= 2;
    }
    geometry.tileSize = static_cast<uint16_t>(std::max(1.0f, g_gameConfig.getSpriteSize() * geometry.scale));
    geometry.bufferSize = Size(geometry.tileSize * (dimension.width + 3), geometry.tileSize * (dimension.height + 3));
    return geometry;
}

bool MapView::updateGeometry(const Size& dimension)
{
    const Geometry geometry = geometryOf(dimension, m_antiAliasingMode);
    const int maxTexture = m_platform.maxTextureSize ? m_platform.maxTextureSize() : 0;
    if (maxTexture > 0 && std::max(geometry.bufferSize.width, geometry.bufferSize.height) > maxTexture) {
        // Nothing of the refused geometry is kept, its scale included.
        g_logger.traceError("reached max zoom out");
        return false;
    }

    m_largeView = geometry.largeView;
    m_placement.scaleFactor = geometry.scale;
    if (m_mapPool)
        m_mapPool->setScaleFactor(geometry.scale);
    m_tileSize = geometry.tileSize;
    m_bufferRect = Rect(0, 0, geometry.bufferSize.width, geometry.bufferSize.height);
    m_visibleDimension = dimension;
    m_drawDimension = Size(dimension.width + 3, dimension.height + 3);
    const int drawWidth = m_drawDimension.width;
    const int drawHeight = m_drawDimension.height;
    m_centerOffset = Point(static_cast<int>(drawWidth * 0.5) - 1, static_cast<int>(drawHeight * 0.5) - 1);

    if (m_lightView->isEnabled())
        m_lightView->resize(lightViewSize(), m_tileSize);

    if (auto view = self()) {
        g_mainDispatcher.addEvent([view, size = geometry.bufferSize] {
            if (g_graphics.isReady() && view->m_mapPool)
                view->m_mapPool->resizeFrameBuffer(size);
        });
    }

    const AwareRange& aware = g_map.getAwareRangeCounts();
    AwareRange& range = m_placement.awareRange;
    range.left = static_cast<uint8_t>(std::min(static_cast<int>(aware.left), drawWidth / 2 - 1));
    range.top = static_cast<uint8_t>(std::min(static_cast<int>(aware.top), drawHeight / 2 - 1));
    range.right = static_cast<uint8_t>(range.left + 1);
    range.bottom = static_cast<uint8_t>(range.top + 1);

    AwareRange viewport;
    const bool wide = drawWidth >= WideViewportTiles;
    const bool tall = drawHeight >= WideViewportTiles;
    viewport.left = wide ? 254 : static_cast<uint8_t>(drawWidth / 2);
    viewport.right = wide ? 255 : static_cast<uint8_t>(drawWidth / 2 + 1);
    viewport.top = tall ? 254 : static_cast<uint8_t>(drawHeight / 2);
    viewport.bottom = tall ? 255 : static_cast<uint8_t>(drawHeight / 2 + 1);
    m_directionViewports.fill(viewport);
    m_viewport = viewport;

    m_tilesDirty = true;
    m_sourceRectDirty = true;
    return true;
}

Size MapView::lightViewSize() const
{
    const AwareRange& aware = g_map.getAwareRangeCounts();
    const Size around(2 * aware.left + 1, 2 * aware.top + 1);
    if (m_drawDimension.width > around.width || m_drawDimension.height > around.height)
        return m_drawDimension;
    return around;
}

void MapView::setDrawViewportEdge(bool draw)
{
    m_drawViewportEdge = draw;
    // The next dimension is applied even when its size repeats.
    m_visibleDimension = Size(0, 0);
}
