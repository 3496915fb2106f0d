#pragma once

#include "game/map/view/mapview.h"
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
    using UIWidget::draw;
    // The map pools: 0 (with 1), 2 and 3; the client calls it.
    void draw(DrawPoolType poolType);
    void updateMapViewRect();
    const MapViewPtr& getMapView() const { return m_mapView; }

    // Always false, as scripts have it.
    bool setZoom(int zoom);
    bool zoomIn();
    bool zoomOut();
    int getZoom() const { return m_zoom; }
    void setMaxZoomIn(int maxZoomIn);
    void setMaxZoomOut(int maxZoomOut);
    int getMaxZoomIn() const { return m_maxZoomIn; }
    int getMaxZoomOut() const { return m_maxZoomOut; }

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

    // The view's settings, reached through the widget.
    void movePixels(int x, int y) { m_mapView->move(x, y); }
    void followCreature(const CreaturePtr& creature) { m_mapView->followCreature(creature); }
    CreaturePtr getFollowingCreature() const { return m_mapView->getFollowingCreature(); }
    void setCameraPosition(const Position& position) { m_mapView->setCameraPosition(position); }
    Position getCameraPosition() const { return m_mapView->getCameraPosition(); }
    // A floor beyond the byte names none the view could lock.
    void lockVisibleFloor(int floor);
    void unlockVisibleFloor() { m_mapView->unlockVisibleFloor(); }
    void setFloorViewMode(Kvc::FloorViewMode mode) { m_mapView->setFloorViewMode(mode); }
    Kvc::FloorViewMode getFloorViewMode() const { return m_mapView->getFloorViewMode(); }
    void setDrawNames(bool draw) { m_mapView->setDrawNames(draw); }
    void setDrawHealthBars(bool draw) { m_mapView->setDrawHealthBars(draw); }
    void setDrawManaBar(bool draw) { m_mapView->setDrawManaBar(draw); }
    void setDrawHarmony(bool draw) { m_mapView->setDrawHarmony(draw); }
    void setDrawLights(bool draw) { m_mapView->setDrawLights(draw); }
    bool isDrawingNames() const { return m_mapView->isDrawingNames(); }
    bool isDrawingHealthBars() const { return m_mapView->isDrawingHealthBars(); }
    bool isDrawingManaBar() const { return m_mapView->isDrawingManaBar(); }
    using UIWidget::setShader;
    void setShader(std::string_view name, float fadeIn, float fadeOut) { m_mapView->setShader(name, fadeIn, fadeOut); }
    std::shared_ptr<PainterShaderProgram> getShader() const { return m_mapView->getShader(); }
    std::shared_ptr<PainterShaderProgram> getNextShader() const { return m_mapView->getNextShader(); }
    bool isSwitchingShader() const { return m_mapView->isSwitchingShader(); }
    float getMinimumAmbientLight() const { return m_mapView->getMinimumAmbientLight(); }
    Size getVisibleDimension() const { return m_mapView->getVisibleDimension(); }
    std::vector<CreaturePtr> getSpectators(bool multiFloor) const { return m_mapView->getSpectators(multiFloor); }
    std::vector<CreaturePtr> getSightSpectators(bool multiFloor) const { return m_mapView->getSightSpectators(multiFloor); }
    void setCrosshairTexture(const std::string& path) { m_mapView->setCrosshairTexture(path); }
    void setDrawHighlightTarget(bool draw) { m_mapView->setDrawHighlightTarget(draw); }
    void setCursorAnimations(bool enabled) { m_mapView->setCursorAnimations(enabled); }
    void setAntiAliasingMode(Kvc::AntialiasingMode mode) { m_mapView->setAntiAliasingMode(mode); }
    void setFloorFading(uint16_t milliseconds) { m_mapView->setFloorFading(milliseconds); }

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
