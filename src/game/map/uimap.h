#pragma once

#include "game/map/mapview.h"
#include "ui/widget/uiwidget.h"

#include <cstdint>

// The widget the game world is shown in: it keeps the map rectangle inside
// its padding, turns zoom and aspect into the view's visible dimension and
// hands the view's drawing to the map pools when the client draws them.
class UIMap : public UIWidget
{
public:
    UIMap();
    ~UIMap() override;

    void drawSelf(DrawPoolType drawPane) override;
    // The map pools: 0 (with 1), 2 and 3; the client calls it.
    void draw(DrawPoolType poolType);
    void updateMapViewRect();
    const MapViewPtr& getMapView() const { return m_mapView; }

    // Always false, as scripts have it.
    bool setZoom(int zoom);
    bool zoomIn();
    bool zoomOut();
    uint16_t getZoom() const { return m_zoom; }
    void setMaxZoomIn(int maxZoomIn);
    void setMaxZoomOut(int maxZoomOut);
    uint16_t getMaxZoomIn() const { return m_maxZoomIn; }
    uint16_t getMaxZoomOut() const { return m_maxZoomOut; }

    void setVisibleDimension(const Size& dimension);
    void setKeepAspectRatio(bool enable);
    bool isKeepAspectRatioEnabled() const { return m_keepAspectRatio; }
    void setLimitVisibleDimension(bool enable);
    bool isLimitedVisibleDimension() const { return m_mapView->isLimitedVisibleDimension(); }
    void setLimitVisibleRange(bool limit);
    bool isLimitVisibleRangeEnabled() const { return m_limitVisibleRange; }
    void setDrawViewportEdge(bool draw);
    bool isDrawingViewportEdge() const { return m_mapView->isDrawingViewportEdge(); }
    bool isDrawingLights() const { return m_mapView->isDrawingLights(); }

    bool isInRange(const Position& position) const;
    // In interface pixels; (0, 0) and the empty rect off the shown floor.
    Point getTilePoint(const Position& position) const;
    Rect getTileRect(const Position& position) const;
    Position getPosition(const Point& point) const { return m_mapView->getPosition(point); }
    TilePtr getTile(const Point& point) const;
    void setMinimumAmbientLight(float intensity);
    void setShadowFloorIntensity(float intensity);
    void clearTiles();

    const Rect& getMapRect() const { return m_mapRect; }
    const Rect& getScaledMapRect() const { return m_scaledMapRect; }

    void onStyleApply(const std::string& styleName, const KVMLNodePtr& styleNode) override;
    void onGeometryChange(const Rect& oldRect, const Rect& newRect) override;
    void onHoverChange(bool hovered) override;
    bool onMouseMove(const Point& mousePos, const Point& mouseMoved) override;

private:
    void fitMapRect();
    void applyViewDimension();
    float displayDensity() const;
    void restoreDefaultCursor();

    MapViewPtr m_mapView;
    Rect m_mapRect{ Rect::fromCorners(0, 0, -1, -1) };
    Rect m_scaledMapRect{ Rect::fromCorners(0, 0, -1, -1) };
    float m_aspectRatio{ 1.0f };
    bool m_keepAspectRatio{ true };
    bool m_limitVisibleRange{ false };
    uint16_t m_maxZoomIn{ 3 };
    uint16_t m_maxZoomOut{ 513 };
    uint16_t m_zoom{ 0 };
};

using UIMapPtr = std::shared_ptr<UIMap>;
