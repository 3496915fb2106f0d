#include "script/api/game/gamewidgetsapi.h"

#include "game/luavalues/gameluavalues.h"
#include "game/map/widgets/uiminimap.h"
#include "script/api/ui/classbinding.h"
#include "script/luavaluecasts.h"

namespace script {

void registerMinimapWidgetApi()
{
    using W = UIMinimap;
    const auto minimap = registerWidgetClass<W>("UIMinimap");
    minimap.bind<bool()>("zoomIn", &W::zoomIn);
    minimap.bind<bool()>("zoomOut", &W::zoomOut);
    minimap.bind<bool(int8_t)>("setZoom", &W::setZoom);
    minimap.bind<void(int8_t)>("setMixZoom", &W::setMixZoom);
    minimap.bind<void(int8_t)>("setMaxZoom", &W::setMaxZoom);
    minimap.bind<void(const Position&)>("setCameraPosition", &W::setCameraPosition);
    minimap.bind<bool()>("floorUp", &W::floorUp);
    minimap.bind<bool()>("floorDown", &W::floorDown);
    minimap.bind<Point(const Position&) const>("getTilePoint", &W::getTilePoint);
    minimap.bind<Position(const Point&) const>("getTilePosition", &W::getTilePosition);
    minimap.bind<Rect(const Position&) const>("getTileRect", &W::getTileRect);
    minimap.bind<const Position&() const>("getCameraPosition", &W::getCameraPosition);
    minimap.bind<int8_t() const>("getMinZoom", &W::getMinZoom);
    minimap.bind<int8_t() const>("getMaxZoom", &W::getMaxZoom);
    minimap.bind<int8_t() const>("getZoom", &W::getZoom);
    minimap.bind<float() const>("getScale", &W::getScale);
    minimap.bind<float() const>("getDisplayScale", &W::getDisplayScale);
    minimap.bind<void(bool)>("setSmoothZoom", &W::setSmoothZoom);
    minimap.bind<bool() const>("isSmoothZoom", &W::isSmoothZoom);
    minimap.bind<bool() const>("isZoomAnimating", &W::isZoomAnimating);
    minimap.bind<void(int)>("stepZoomAnimation", &W::stepZoomAnimation);
    minimap.bind<void(const UIWidgetPtr&, Fw::AnchorEdge, const Position&, Fw::AnchorEdge)>("anchorPosition", &W::anchorPosition);
    minimap.bind<void(const UIWidgetPtr&, const Position&)>("fillPosition", &W::fillPosition);
    minimap.bind<void(const UIWidgetPtr&, const Position&)>("centerInPosition", &W::centerInPosition);
    minimap.bind<void(bool)>("setSatelliteMode", &W::setSatelliteMode);
    minimap.bind<void(bool)>("setUseStaticMinimap", &W::setUseStaticMinimap);
    minimap.bind<bool() const>("isUseStaticMinimap", &W::isUseStaticMinimap);
    minimap.bind<bool() const>("isSatelliteMode", &W::isSatelliteMode);
    minimap.bind<void(float)>("setFloorSeparatorOpacity", &W::setFloorSeparatorOpacity);
    minimap.bind<float() const>("getFloorSeparatorOpacity", &W::getFloorSeparatorOpacity);
}

} // namespace script
