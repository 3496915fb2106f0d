#pragma once

#include "game/map/widgets/minimapanchorsource.h"
#include "game/base/position.h"
#include "ui/widget/uiwidget.h"

#include <climits>
#include <cstdint>
#include <memory>

class UIMapAnchorLayout;

// The minimap around a camera position on one floor: the seen minimap
// blocks, satellite or static minimap chunks, or map imagery. Zooms in
// powers of two, optionally eased over ZoomMillis. Children may be anchored
// to map positions once the widget has its layout (first child or draw).
class UIMinimap : public UIWidget, public MinimapAnchorSource
{
public:
    static constexpr int ZoomMillis = 120;

    bool setZoom(int8_t zoom);
    // A step past the 8-bit range lies beyond every limit.
    bool zoomIn() { return m_zoom < INT8_MAX && setZoom(static_cast<int8_t>(m_zoom + 1)); }
    bool zoomOut() { return m_zoom > INT8_MIN && setZoom(static_cast<int8_t>(m_zoom - 1)); }
    int8_t getZoom() const { return m_zoom; }
    int8_t getMinZoom() const { return m_minZoom; }
    int8_t getMaxZoom() const { return m_maxZoom; }
    // Neither limit re-checks the current zoom.
    void setMixZoom(int8_t minZoom) { m_minZoom = minZoom; }
    void setMaxZoom(int8_t maxZoom) { m_maxZoom = maxZoom; }
    float getScale() const { return m_scale; }
    float getDisplayScale() const { return m_displayScale; }

    void setSmoothZoom(bool smooth);
    bool isSmoothZoom() const { return m_smoothZoom; }
    bool isZoomAnimating() const { return m_zoomAnimating; }
    void stepZoomAnimation(int elapsedMs);

    void setCameraPosition(const Position& position);
    const Position& getCameraPosition() const { return m_cameraPosition; }
    bool floorUp();
    bool floorDown();

    Point getTilePoint(const Position& position) const;
    Position getTilePosition(const Point& point) const;
    Rect getTileRect(const Position& position) const;

    // Each does nothing while the widget has no map anchor layout.
    void anchorPosition(const UIWidgetPtr& anchoredWidget, Fw::AnchorEdge anchoredEdge, const Position& position,
                        Fw::AnchorEdge hookedEdge);
    void centerInPosition(const UIWidgetPtr& anchoredWidget, const Position& position);
    void fillPosition(const UIWidgetPtr& anchoredWidget, const Position& position);

    void setSatelliteMode(bool on);
    bool isSatelliteMode() const { return m_satelliteMode; }
    void setUseStaticMinimap(bool on);
    bool isUseStaticMinimap() const { return m_useStaticMinimap; }
    void setFloorSeparatorOpacity(float opacity);
    float getFloorSeparatorOpacity() const { return m_floorSeparatorOpacity; }

    Rect getMinimapPaddingRect() const override { return getPaddingRect(); }
    Position getMinimapCamera() const override { return m_cameraPosition; }
    float getMinimapScale() const override { return m_displayScale; }

    void drawSelf(DrawPoolType drawPane) override;
    void onStyleApply(const std::string& styleName, const KVMLNodePtr& styleNode) override;

    virtual void onZoomChange(int newZoom, int oldZoom);
    virtual void onCameraPositionChange(const Position& newPosition, const Position& oldPosition);

protected:
    // Children may hook to map positions: the layout is always the map kind.
    void ensureLayout() override;

private:
    void stepZoom(float progress);
    void endZoomAnimation();
    void updateLayout();
    // False at the floor limits.
    bool moveFloor(bool (Position::*move)(int8_t));
    // True when it drew chunks of the satellite map.
    bool drawPicture();
    std::shared_ptr<UIMapAnchorLayout> mapLayout() const;

    Position m_cameraPosition;
    float m_scale{ 1.0f };
    float m_displayScale{ 1.0f };
    float m_zoomFrom{ 1.0f };
    uint32_t m_zoomStartMillis{ 0 };
    bool m_zoomAnimating{ false };
    bool m_smoothZoom{ true };
    int8_t m_zoom{ 0 };
    int8_t m_minZoom{ -5 };
    int8_t m_maxZoom{ 5 };
    bool m_satelliteMode{ false };
    bool m_useStaticMinimap{ false };
    float m_floorSeparatorOpacity{ 1.0f };
};
