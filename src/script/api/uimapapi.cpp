#include "script/api/uimapapi.h"

#include "game/creature.h"
#include "game/gameluavalues.h"
#include "game/map/client.h"
#include "game/map/tile.h"
#include "game/map/uimap.h"
#include "graphics/paintershaderprogram.h"
#include "script/api/classbinding.h"
#include "script/luainterface.h"
#include "script/luavaluecasts.h"

namespace script {
namespace {

// Forwarded to the widget's map view.
void registerMapViewForwards(const ClassBinding<UIMap>& map)
{
    using W = UIMap;
    const auto view = [](std::string_view name, auto function) {
        g_lua.bindClassMemberFunction("UIMap", name, luabinder::bind_fun(function));
    };
    view("movePixels", [](const UIMapPtr& w, int x, int y) { w->getMapView()->move(x, y); });
    view("followCreature", [](const UIMapPtr& w, const CreaturePtr& c) { w->getMapView()->followCreature(c); });
    view("getFollowingCreature", [](const UIMapPtr& w) { return w->getMapView()->getFollowingCreature(); });
    view("setCameraPosition", [](const UIMapPtr& w, const Position& p) { w->getMapView()->setCameraPosition(p); });
    view("getCameraPosition", [](const UIMapPtr& w) { return w->getMapView()->getCameraPosition(); });
    view("lockVisibleFloor", [](const UIMapPtr& w, int floor) {
        // A floor beyond the byte names none the view could lock.
        if (floor >= 0 && floor <= 0xFF)
            w->getMapView()->lockVisibleFloor(static_cast<uint8_t>(floor));
    });
    view("unlockVisibleFloor", [](const UIMapPtr& w) { w->getMapView()->unlockVisibleFloor(); });
    view("setFloorViewMode", [](const UIMapPtr& w, Kvc::FloorViewMode m) { w->getMapView()->setFloorViewMode(m); });
    view("getFloorViewMode", [](const UIMapPtr& w) { return w->getMapView()->getFloorViewMode(); });
    view("setDrawNames", [](const UIMapPtr& w, bool on) { w->getMapView()->setDrawNames(on); });
    view("setDrawHealthBars", [](const UIMapPtr& w, bool on) { w->getMapView()->setDrawHealthBars(on); });
    view("setDrawManaBar", [](const UIMapPtr& w, bool on) { w->getMapView()->setDrawManaBar(on); });
    view("setDrawHarmony", [](const UIMapPtr& w, bool on) { w->getMapView()->setDrawHarmony(on); });
    view("isDrawingNames", [](const UIMapPtr& w) { return w->getMapView()->isDrawingNames(); });
    view("isDrawingHealthBars", [](const UIMapPtr& w) { return w->getMapView()->isDrawingHealthBars(); });
    view("isDrawingManaBar", [](const UIMapPtr& w) { return w->getMapView()->isDrawingManaBar(); });
    view("setDrawLights", [](const UIMapPtr& w, bool on) { w->getMapView()->setDrawLights(on); });
    view("setShader", [](const UIMapPtr& w, const std::string& name, float fadeIn, float fadeOut) {
        w->getMapView()->setShader(name, fadeIn, fadeOut);
    });
    view("getShader", [](const UIMapPtr& w) { return w->getMapView()->getShader(); });
    view("getNextShader", [](const UIMapPtr& w) { return w->getMapView()->getNextShader(); });
    view("isSwitchingShader", [](const UIMapPtr& w) { return w->getMapView()->isSwitchingShader(); });
    view("getMinimumAmbientLight", [](const UIMapPtr& w) { return w->getMapView()->getMinimumAmbientLight(); });
    view("getVisibleDimension", [](const UIMapPtr& w) { return w->getMapView()->getVisibleDimension(); });
    view("getSpectators", [](const UIMapPtr& w, bool multiFloor) { return w->getMapView()->getSpectators(multiFloor); });
    view("getSightSpectators",
         [](const UIMapPtr& w, bool multiFloor) { return w->getMapView()->getSightSpectators(multiFloor); });
    view("setCrosshairTexture", [](const UIMapPtr& w, const std::string& path) { w->getMapView()->setCrosshairTexture(path); });
    view("setDrawHighlightTarget", [](const UIMapPtr& w, bool on) { w->getMapView()->setDrawHighlightTarget(on); });
    view("setCursorAnimations", [](const UIMapPtr& w, bool on) { w->getMapView()->setCursorAnimations(on); });
    view("setAntiAliasingMode",
         [](const UIMapPtr& w, Kvc::AntialiasingMode m) { w->getMapView()->setAntiAliasingMode(m); });
    view("setFloorFading", [](const UIMapPtr& w, uint16_t ms) { w->getMapView()->setFloorFading(ms); });

    map.bind<void(DrawPoolType)>("drawSelf", &W::drawSelf);
    map.bind<void(float)>("setMinimumAmbientLight", &W::setMinimumAmbientLight);
    map.bind<void(float)>("setShadowFloorIntensity", &W::setShadowFloorIntensity);
    map.bind<Position(const Point&) const>("getPosition", &W::getPosition);
    map.bind<TilePtr(const Point&) const>("getTile", &W::getTile);
    map.bind<void()>("clearTiles", &W::clearTiles);
}

}

void registerMapWidgetApi()
{
    using W = UIMap;
    const auto map = registerWidgetClass<W>("UIMap");
    map.bind<bool(int)>("setZoom", &W::setZoom);
    map.bind<bool()>("zoomIn", &W::zoomIn);
    map.bind<bool()>("zoomOut", &W::zoomOut);
    map.bind<uint16_t() const>("getZoom", &W::getZoom);
    map.bind<void(int)>("setMaxZoomIn", &W::setMaxZoomIn);
    map.bind<void(int)>("setMaxZoomOut", &W::setMaxZoomOut);
    map.bind<uint16_t() const>("getMaxZoomIn", &W::getMaxZoomIn);
    map.bind<uint16_t() const>("getMaxZoomOut", &W::getMaxZoomOut);
    map.bind<void(const Size&)>("setVisibleDimension", &W::setVisibleDimension);
    map.bind<void(bool)>("setKeepAspectRatio", &W::setKeepAspectRatio);
    map.bind<bool() const>("isKeepAspectRatioEnabled", &W::isKeepAspectRatioEnabled);
    map.bind<void(bool)>("setLimitVisibleDimension", &W::setLimitVisibleDimension);
    map.bind<bool() const>("isLimitedVisibleDimension", &W::isLimitedVisibleDimension);
    map.bind<void(bool)>("setLimitVisibleRange", &W::setLimitVisibleRange);
    map.bind<bool() const>("isLimitVisibleRangeEnabled", &W::isLimitVisibleRangeEnabled);
    map.bind<void(bool)>("setDrawViewportEdge", &W::setDrawViewportEdge);
    map.bind<bool() const>("isDrawingLights", &W::isDrawingLights);
    map.bind<bool(const Position&) const>("isInRange", &W::isInRange);
    map.bind<Point(const Position&) const>("getTilePoint", &W::getTilePoint);
    map.bind<Rect(const Position&) const>("getTileRect", &W::getTileRect);
    registerMapViewForwards(map);
}

void registerViewportEdgeApi()
{
    // A counted share of the client's widget for the call.
    g_lua.bindGlobalFunction("setDrawViewportEdge", luabinder::bind_fun([](bool draw) {
                                 if (const UIMapPtr widget = g_client.getMapWidget())
                                     widget->setDrawViewportEdge(draw);
                             }));
    g_lua.bindGlobalFunction("isDrawingViewportEdge", luabinder::bind_fun([] {
                                 const UIMapPtr widget = g_client.getMapWidget();
                                 return widget && widget->isDrawingViewportEdge();
                             }));
}

void registerClientApi()
{
    g_lua.registerSingletonClass("g_client");
    const SingletonBinding<Client> client{ "g_client", &g_client };
    client.bind<void(float)>("setEffectAlpha", &Client::setEffectAlpha);
    client.bind<void(float)>("setOwnSpellEffectAlpha", &Client::setOwnSpellEffectAlpha);
    client.bind<void(float)>("setOtherPlayerSpellEffectAlpha", &Client::setOtherPlayerSpellEffectAlpha);
    client.bind<void(float)>("setCreatureSpellEffectAlpha", &Client::setCreatureSpellEffectAlpha);
    client.bind<void(float)>("setBossAreaCreatureEffectAlpha", &Client::setBossAreaCreatureEffectAlpha);
    client.bind<void(float)>("setMissileAlpha", &Client::setMissileAlpha);
}

void registerMapAnchorLayoutApi()
{
    // No functions of its own: objects of it find their metatable, and its
    // look-ups continue in the anchor layout.
    g_lua.registerClass("UIMapAnchorLayout", "UIAnchorLayout");
}

}
