#include "game/map/widgets/uimap.h"

#include "game/base/gameconfig.h"
#include "game/map/view/lightview.h"
#include "game/map/core/map.h"
#include "game/map/core/tile.h"
#include "graphics/drawpool/drawpoolmanager.h"
#include "graphics/painter/glblending.h"
#include "resources/kvml/kvmlnode.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A float step that a script's values could push out of range: NaN is 0 and
// the rest saturates instead of being undefined.
int saturate(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

uint16_t toZoom(int value)
{
    return static_cast<uint16_t>(std::clamp(value, 0, 0xFFFF));
}

const Color SeaColor(39, 76, 165, 255);
constexpr uint64_t BlendOffHash = 0x6d61702d626c656eull;
constexpr uint64_t BlendOnHash = 0x6d61702d626c6f6eull;

}

UIMap::UIMap() : m_mapView(std::make_shared<MapView>())
{
    setDraggable(true);
    const Size& dimension = m_mapView->getVisibleDimension();
    m_zoom = toZoom(dimension.height);
    if (dimension.height > 0)
        m_aspectRatio = static_cast<float>(dimension.width) / static_cast<float>(dimension.height);
    g_map.registerMapView(m_mapView);
}

UIMap::~UIMap()
{
    g_map.unregisterMapView(m_mapView);
}

void UIMap::drawSelf(DrawPoolType drawPane)
{
    // A script may pass any byte; only the pools there are get drawn.
    if (drawPane >= DrawPoolCount)
        return;
    UIWidget::drawSelf(drawPane);
    if (drawPane != DrawPoolForeground)
        return;
    DrawPool* pool = g_drawPool.getCurrentPool();
    if (!pool)
        return;
    g_drawPool.addBoundingRect(Rect::fromCorners(m_mapRect.x1 - 1, m_mapRect.y1 - 1, m_mapRect.x2 + 1, m_mapRect.y2 + 1),
                               Color::black, 1);
    pool->addAction([] { setGlBlending(false); }, BlendOffHash);
    g_drawPool.addFilledRect(m_mapRect, Color::alpha);
    pool->addAction([] { setGlBlending(true); }, BlendOnHash);
}

void UIMap::draw(DrawPoolType poolType)
{
    MapView* view = m_mapView.get();
    const MapPlacement& placement = view->getPlacement();
    switch (poolType) {
        case DrawPoolMap: {
            const Color color = view->getCameraPosition().z == g_gameConfig.getMapSeaFloor() ? SeaColor : Color::black;
            g_drawPool.preDraw(
                DrawPoolMap, [view] { view->registerEvents(); }, [view] { view->drawFloor(); }, placement.rect,
                placement.srcRect, color);
            g_drawPool.preDraw(DrawPoolMapLayer, nullptr, nullptr, Rect(), Rect(), Color::alpha);
            break;
        }
        case DrawPoolLight:
            g_drawPool.preDraw(DrawPoolLight, [view, &placement] {
                LightView& light = view->getLightView();
                light.clear();
                view->drawLights();
                light.draw(placement.rect, placement.srcRect);
            });
            break;
        case DrawPoolForegroundMap:
            g_drawPool.preDraw(DrawPoolForegroundMap, [this] { m_mapView->drawText(m_scaledMapRect); });
            break;
        default:
            break;
    }
}

void UIMap::updateMapViewRect()
{
    m_mapView->updateRect(m_scaledMapRect);
}

bool UIMap::setZoom(int zoom)
{
    zoom = std::max<int>(zoom, m_maxZoomIn);
    zoom = std::min<int>(zoom, m_maxZoomOut);
    m_zoom = toZoom(zoom);
    applyViewDimension();
    return false;
}

bool UIMap::zoomIn()
{
    const int zoom = m_zoom;
    const bool nearLimit = zoom - 2 < m_maxZoomIn;
    if (nearLimit && m_maxZoomIn >= zoom)
        return false;
    const uint16_t old = m_zoom;
    m_zoom = toZoom(zoom - (nearLimit ? 1 : 2));
    applyViewDimension();
    callLuaField("onZoomChange", m_zoom, old);
    return true;
}

bool UIMap::zoomOut()
{
    const int zoom = m_zoom;
    const bool nearLimit = m_maxZoomOut < zoom + 2;
    if (nearLimit && zoom >= m_maxZoomOut)
        return false;
    const uint16_t old = m_zoom;
    m_zoom = toZoom(zoom + (nearLimit ? 1 : 2));
    applyViewDimension();
    callLuaField("onZoomChange", m_zoom, old);
    return true;
}

void UIMap::setMaxZoomIn(int maxZoomIn)
{
    m_maxZoomIn = toZoom(maxZoomIn);
}

void UIMap::setMaxZoomOut(int maxZoomOut)
{
    m_maxZoomOut = toZoom(maxZoomOut);
}

void UIMap::setVisibleDimension(const Size& dimension)
{
    m_mapView->setVisibleDimension(dimension);
    // A height of 0 has no ratio: the last one stays.
    if (dimension.height > 0)
        m_aspectRatio = static_cast<float>(dimension.width) / static_cast<float>(dimension.height);
    if (m_keepAspectRatio)
        fitMapRect();
}

void UIMap::setKeepAspectRatio(bool enable)
{
    m_keepAspectRatio = enable;
    const Size& dimension = m_mapView->getVisibleDimension();
    if (enable && dimension.height > 0)
        m_aspectRatio = static_cast<float>(dimension.width) / static_cast<float>(dimension.height);
    fitMapRect();
}

void UIMap::setLimitVisibleDimension(bool enable)
{
    m_mapView->setLimitVisibleDimension(enable);
    applyViewDimension();
}

void UIMap::setLimitVisibleRange(bool limit)
{
    m_limitVisibleRange = limit;
    applyViewDimension();
}

void UIMap::setDrawViewportEdge(bool draw)
{
    m_mapView->setDrawViewportEdge(draw);
    applyViewDimension();
}

bool UIMap::isInRange(const Position& position) const
{
    return m_mapView->isInRange(position);
}

Point UIMap::getTilePoint(const Position& position) const
{
    if (!position.isValid() || !isInRange(position))
        return {};
    const Position camera = m_mapView->getCameraPosition();
    const int tile = m_mapView->getTileSize();
    const Point& centre = m_mapView->getCenterOffset();
    const MapPlacement& placement = m_mapView->getPlacement();
    const int lift = camera.z - position.z;
    const double dx = static_cast<double>(position.x - camera.x + centre.x - lift) * tile;
    const double dy = static_cast<double>(position.y - camera.y + centre.y - lift) * tile;
    const double density = displayDensity();
    const int x = m_scaledMapRect.x1 + saturate((dx - placement.drawOffset.x) * placement.horizontalStretchFactor);
    const int y = m_scaledMapRect.y1 + saturate((dy - placement.drawOffset.y) * placement.verticalStretchFactor);
    return { saturate(x / density), saturate(y / density) };
}

Rect UIMap::getTileRect(const Position& position) const
{
    if (!position.isValid() || !isInRange(position))
        return Rect::fromCorners(0, 0, -1, -1);
    const MapPlacement& placement = m_mapView->getPlacement();
    const double tile = m_mapView->getTileSize();
    const double density = displayDensity();
    const int width = std::max(1, saturate(std::round(placement.horizontalStretchFactor * tile / density)));
    const int height = std::max(1, saturate(std::round(tile * placement.verticalStretchFactor / density)));
    return Rect(getTilePoint(position), Size(width, height));
}

TilePtr UIMap::getTile(const Point& point) const
{
    return m_mapView->getTopTile(m_mapView->getPosition(point));
}

void UIMap::setMinimumAmbientLight(float intensity)
{
    m_mapView->setMinimumAmbientLight(intensity);
    m_mapView->updateLight();
}

void UIMap::setShadowFloorIntensity(float intensity)
{
    m_mapView->setShadowFloorIntensity(intensity);
    m_mapView->updateLight();
}

void UIMap::lockVisibleFloor(int floor)
{
    if (floor >= 0 && floor <= 0xFF)
        m_mapView->lockVisibleFloor(static_cast<uint8_t>(floor));
}

void UIMap::clearTiles()
{
    // Removing edits the list: walk a copy.
    const std::vector<TilePtr> tiles = m_mapView->getTilesWithTexts();
    for (const TilePtr& tile : tiles)
        m_mapView->removeTileWithText(tile);
}

void UIMap::onStyleApply(const std::string& styleName, const KVMLNodePtr& styleNode)
{
    UIWidget::onStyleApply(styleName, styleNode);
    for (const auto& node : styleNode->children()) {
        if (node->tag() == "draw-lights")
            m_mapView->setDrawLights(node->value<bool>());
    }
}

void UIMap::onGeometryChange(const Rect& oldRect, const Rect& newRect)
{
    UIWidget::onGeometryChange(oldRect, newRect);
    fitMapRect();
}

void UIMap::onHoverChange(bool hovered)
{
    UIWidget::onHoverChange(hovered);
    if (!hovered)
        restoreDefaultCursor();
}

bool UIMap::onMouseMove(const Point& mousePos, const Point& mouseMoved)
{
    const Position position = m_mapView->getPosition(mousePos);
    if (!position.isValid()) {
        if (isHovered())
            restoreDefaultCursor();
        return false;
    }
    if (isHovered() && position != m_mapView->getMousePosition()) {
        m_mapView->onMouseMove(position, false);
        m_mapView->setMousePosition(position);
    }
    return UIWidget::onMouseMove(mousePos, mouseMoved);
}

void UIMap::fitMapRect()
{
    const Rect padding = getPaddingRect();
    int width = padding.x2 - padding.x1 - 1;
    int height = padding.y2 - padding.y1 - 1;
    if (m_keepAspectRatio && m_zoom != 0) {
        const int64_t tilesWide = saturate(m_zoom * static_cast<double>(m_aspectRatio));
        if (tilesWide != 0) {
            const int64_t fittedWidth = tilesWide * height / m_zoom;
            if (width < fittedWidth)
                height = saturate(static_cast<double>(int64_t{ width } * m_zoom / tilesWide));
            else
                width = static_cast<int>(fittedWidth);
        }
    }
    const int left = (padding.x1 + padding.x2) / 2 - (width - 1) / 2;
    const int top = (padding.y1 + padding.y2) / 2 - (height - 1) / 2;
    m_mapRect = Rect::fromCorners(left, top, left + width - 1, top + height - 1);

    const double density = displayDensity();
    m_scaledMapRect = Rect(saturate(left * density), saturate(top * density), saturate(width * density),
                           saturate(height * density));
    if (!m_keepAspectRatio)
        applyViewDimension();
}

void UIMap::applyViewDimension()
{
    double ratio = m_aspectRatio;
    if (!m_limitVisibleRange && m_mapRect.isValid() && !m_keepAspectRatio)
        ratio = static_cast<double>(static_cast<float>(m_mapRect.width()) / static_cast<float>(m_mapRect.height()));
    int width = saturate(m_zoom * ratio);
    int height = m_zoom;
    if (width % 2 == 0)
        ++width;
    if (height % 2 == 0)
        ++height;
    m_mapView->setVisibleDimension(Size(width, height));
    if (m_keepAspectRatio)
        fitMapRect();
}

float UIMap::displayDensity() const
{
    const auto& density = m_mapView->getPlatform().displayDensity;
    const float value = density ? density() : 1.0f;
    return value > 0 ? value : 1.0f;
}

void UIMap::restoreDefaultCursor()
{
    const MapViewPlatform& platform = m_mapView->getPlatform();
    if (!m_mapView->hasCursorAnimations() || (platform.isCursorChanged && platform.isCursorChanged()))
        return;
    const int id = platform.cursorId ? platform.cursorId("default") : -1;
    if (id == -1) {
        if (platform.restoreMouseCursor)
            platform.restoreMouseCursor();
    } else if (platform.setMouseCursor) {
        platform.setMouseCursor(id);
    }
}
