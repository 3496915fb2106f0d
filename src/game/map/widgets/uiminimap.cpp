#include "game/map/widgets/uiminimap.h"

#include "app/core/clock.h"
#include "game/luavalues/gameluavalues.h"
#include "game/map/minimap/minimapimagery.h"
#include "game/map/minimap/minimap.h"
#include "game/map/minimap/satellitemap.h"
#include "game/map/view/zoomeasing.h"
#include "resources/kvml/kvmlnode.h"
#include "script/luaobjectfield.h"
#include "game/map/widgets/uimapanchorlayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

int8_t toZoomLevel(int value)
{
    return static_cast<int8_t>(std::clamp<int>(value, std::numeric_limits<int8_t>::min(), std::numeric_limits<int8_t>::max()));
}

} // namespace

bool UIMinimap::setZoom(int8_t zoom)
{
    if (zoom == m_zoom)
        return true;
    if (zoom < m_minZoom || zoom > m_maxZoom)
        return false;
    const int8_t oldZoom = m_zoom;
    m_zoom = zoom;
    m_scale = std::ldexp(1.0f, zoom);
    if (m_smoothZoom && m_layout) {
        m_zoomFrom = m_displayScale;
        m_zoomStartMillis = static_cast<uint32_t>(g_clock.millis());
        m_zoomAnimating = true;
        repaint();
    } else {
        m_zoomAnimating = false;
        m_displayScale = m_scale;
    }
    updateLayout();
    onZoomChange(zoom, oldZoom);
    return true;
}

void UIMinimap::setSmoothZoom(bool smooth)
{
    if (smooth == m_smoothZoom)
        return;
    m_smoothZoom = smooth;
    if (!smooth && m_zoomAnimating)
        endZoomAnimation();
}

void UIMinimap::stepZoomAnimation(int elapsedMs)
{
    if (m_zoomAnimating)
        stepZoom(static_cast<float>(elapsedMs) / ZoomMillis);
}

void UIMinimap::stepZoom(float progress)
{
    if (progress >= 1.0f) {
        endZoomAnimation();
        return;
    }
    m_displayScale = qen::mapimg::interpolateZoom(m_zoomFrom, m_scale, progress);
    updateLayout();
    repaint();
}

void UIMinimap::endZoomAnimation()
{
    m_zoomAnimating = false;
    m_displayScale = m_scale;
    updateLayout();
    repaint();
}

void UIMinimap::updateLayout()
{
    if (m_layout)
        m_layout->update();
}

void UIMinimap::setCameraPosition(const Position& position)
{
    if (position == m_cameraPosition)
        return;
    const Position oldPosition = m_cameraPosition;
    m_cameraPosition = position;
    updateLayout();
    // The picture is drawn only on request; a moved camera must show.
    repaint();
    onCameraPositionChange(position, oldPosition);
}

bool UIMinimap::floorUp()
{
    return moveFloor(&Position::up);
}

bool UIMinimap::floorDown()
{
    return moveFloor(&Position::down);
}

bool UIMinimap::moveFloor(bool (Position::*move)(int8_t))
{
    Position position = m_cameraPosition;
    if (!(position.*move)(1) || position == m_cameraPosition)
        return false;
    setCameraPosition(position);
    return true;
}

Point UIMinimap::getTilePoint(const Position& position) const
{
    return Minimap::getTilePoint(position, getPaddingRect(), m_cameraPosition, m_displayScale);
}

Position UIMinimap::getTilePosition(const Point& point) const
{
    return Minimap::getTilePosition(point, getPaddingRect(), m_cameraPosition, m_displayScale);
}

Rect UIMinimap::getTileRect(const Position& position) const
{
    return Minimap::getTileRect(position, getPaddingRect(), m_cameraPosition, m_displayScale);
}

void UIMinimap::ensureLayout()
{
    // Set directly: the children have no anchors to carry over yet.
    if (!m_layout)
        m_layout = std::make_shared<UIMapAnchorLayout>(self());
}

std::shared_ptr<UIMapAnchorLayout> UIMinimap::mapLayout() const
{
    return std::dynamic_pointer_cast<UIMapAnchorLayout>(m_layout);
}

void UIMinimap::anchorPosition(const UIWidgetPtr& anchoredWidget, Fw::AnchorEdge anchoredEdge, const Position& position,
                               Fw::AnchorEdge hookedEdge)
{
    if (const auto layout = mapLayout())
        layout->anchorToPosition(anchoredWidget, anchoredEdge, position, hookedEdge);
}

void UIMinimap::centerInPosition(const UIWidgetPtr& anchoredWidget, const Position& position)
{
    if (const auto layout = mapLayout())
        layout->centerInPosition(anchoredWidget, position);
}

void UIMinimap::fillPosition(const UIWidgetPtr& anchoredWidget, const Position& position)
{
    if (const auto layout = mapLayout())
        layout->fillPosition(anchoredWidget, position);
}

void UIMinimap::setSatelliteMode(bool on)
{
    if (on == m_satelliteMode)
        return;
    m_satelliteMode = on;
    repaint();
}

void UIMinimap::setUseStaticMinimap(bool on)
{
    if (on == m_useStaticMinimap)
        return;
    m_useStaticMinimap = on;
    repaint();
}

void UIMinimap::setFloorSeparatorOpacity(float opacity)
{
    opacity = std::isnan(opacity) ? 0.0f : std::clamp(opacity, 0.0f, 1.0f);
    if (opacity == m_floorSeparatorOpacity)
        return;
    m_floorSeparatorOpacity = opacity;
    repaint();
}

void UIMinimap::drawSelf(DrawPoolType drawPane)
{
    UIWidget::drawSelf(drawPane);
    if (drawPane != DrawPoolForeground)
        return;
    ensureLayout();
    if (m_zoomAnimating) {
        const auto elapsed = static_cast<int32_t>(static_cast<uint32_t>(g_clock.millis()) - m_zoomStartMillis);
        stepZoom(static_cast<float>(elapsed) / ZoomMillis);
    }
    const bool drewChunks = drawPicture();
    // Blocks and chunks left over by the per-draw budgets come next frame.
    if (drewChunks ? g_satelliteMap.isRedrawRequested() : g_minimap.isRedrawRequested())
        repaint();
}

bool UIMinimap::drawPicture()
{
    const Rect rect = getPaddingRect();
    const int floor = m_cameraPosition.z;
    if (m_satelliteMode && g_satelliteMap.hasChunksForView(floor)) {
        g_satelliteMap.drawSatellite(rect, m_cameraPosition, m_displayScale, m_color, m_floorSeparatorOpacity);
        return true;
    }
    if (m_useStaticMinimap && g_satelliteMap.hasMinimapChunksForFloor(floor)) {
        g_satelliteMap.drawMinimapChunks(rect, m_cameraPosition, m_displayScale, m_color);
        return true;
    }
    if (MinimapImagery& imagery = g_minimapImagery.get(); !imagery.isEnabled() || !imagery.hasFloor(floor))
        g_minimap.draw(rect, m_cameraPosition, m_displayScale, m_color);
    else
        imagery.draw(rect, m_cameraPosition, m_displayScale, m_color, m_scale);
    return false;
}

void UIMinimap::onStyleApply(const std::string& styleName, const KVMLNodePtr& styleNode)
{
    UIWidget::onStyleApply(styleName, styleNode);
    for (const auto& node : styleNode->children()) {
        const std::string& tag = node->tag();
        if (tag == "zoom")
            setZoom(toZoomLevel(node->value<int>()));
        else if (tag == "max-zoom")
            m_maxZoom = toZoomLevel(node->value<int>());
        else if (tag == "min-zoom")
            m_minZoom = toZoomLevel(node->value<int>());
        else if (tag == "smooth-zoom")
            setSmoothZoom(node->value<bool>());
    }
}

void UIMinimap::onZoomChange(int newZoom, int oldZoom)
{
    callLuaField("onZoomChange", newZoom, oldZoom);
}

void UIMinimap::onCameraPositionChange(const Position& newPosition, const Position& oldPosition)
{
    callLuaField("onCameraPositionChange", newPosition, oldPosition);
}
