#include "script/api/game/uimapapi.h"

#include "game/creatures/creature.h"
#include "game/luavalues/gameluavalues.h"
#include "game/map/widgets/client.h"
#include "game/map/core/tile.h"
#include "game/map/widgets/uimap.h"
#include "graphics/painter/paintershaderprogram.h"
#include "script/api/ui/classbinding.h"
#include "script/luainterface.h"
#include "script/luavaluecasts.h"

namespace script {

void registerMapWidgetApi()
{
    using W = UIMap;
    const auto map = registerWidgetClass<W>("UIMap");
    using Creatures = std::vector<CreaturePtr>;
    map.bind<void(DrawPoolType)>("drawSelf", &W::drawSelf);
    map.bind<void(int, int)>("movePixels", &W::movePixels);
    map.bind<bool(int)>("setZoom", &W::setZoom);
    map.bind<bool()>("zoomIn", &W::zoomIn);
    map.bind<bool()>("zoomOut", &W::zoomOut);
    map.bind<void(const CreaturePtr&)>("followCreature", &W::followCreature);
    map.bind<void(const Position&)>("setCameraPosition", &W::setCameraPosition);
    map.bind<void(int)>("setMaxZoomIn", &W::setMaxZoomIn);
    map.bind<void(int)>("setMaxZoomOut", &W::setMaxZoomOut);
    map.bind<void(int)>("lockVisibleFloor", &W::lockVisibleFloor);
    map.bind<void()>("unlockVisibleFloor", &W::unlockVisibleFloor);
    map.bind<void(const Size&)>("setVisibleDimension", &W::setVisibleDimension);
    map.bind<void(Kvc::FloorViewMode)>("setFloorViewMode", &W::setFloorViewMode);
    map.bind<void(bool)>("setDrawNames", &W::setDrawNames);
    map.bind<void(bool)>("setDrawHealthBars", &W::setDrawHealthBars);
    map.bind<void(bool)>("setDrawLights", &W::setDrawLights);
    map.bind<void(bool)>("setLimitVisibleDimension", &W::setLimitVisibleDimension);
    map.bind<void(bool)>("setDrawManaBar", &W::setDrawManaBar);
    map.bind<void(bool)>("setKeepAspectRatio", &W::setKeepAspectRatio);
    map.bind<void(std::string_view, float, float)>("setShader", &W::setShader);
    map.bind<std::shared_ptr<PainterShaderProgram>() const>("getShader", &W::getShader);
    map.bind<std::shared_ptr<PainterShaderProgram>() const>("getNextShader", &W::getNextShader);
    map.bind<bool() const>("isSwitchingShader", &W::isSwitchingShader);
    map.bind<void(float)>("setMinimumAmbientLight", &W::setMinimumAmbientLight);
    map.bind<void(float)>("setShadowFloorIntensity", &W::setShadowFloorIntensity);
    map.bind<void(bool)>("setLimitVisibleRange", &W::setLimitVisibleRange);
    map.bind<void(bool)>("setDrawViewportEdge", &W::setDrawViewportEdge);
    map.bind<bool() const>("isDrawingNames", &W::isDrawingNames);
    map.bind<bool() const>("isDrawingHealthBars", &W::isDrawingHealthBars);
    map.bind<bool() const>("isDrawingLights", &W::isDrawingLights);
    map.bind<bool() const>("isLimitedVisibleDimension", &W::isLimitedVisibleDimension);
    map.bind<bool() const>("isDrawingManaBar", &W::isDrawingManaBar);
    map.bind<bool() const>("isLimitVisibleRangeEnabled", &W::isLimitVisibleRangeEnabled);
    map.bind<bool() const>("isKeepAspectRatioEnabled", &W::isKeepAspectRatioEnabled);
    map.bind<bool(const Position&) const>("isInRange", &W::isInRange);
    map.bind<Size() const>("getVisibleDimension", &W::getVisibleDimension);
    map.bind<Kvc::FloorViewMode() const>("getFloorViewMode", &W::getFloorViewMode);
    map.bind<CreaturePtr() const>("getFollowingCreature", &W::getFollowingCreature);
    map.bind<Position() const>("getCameraPosition", &W::getCameraPosition);
    map.bind<Point(const Position&) const>("getTilePoint", &W::getTilePoint);
    map.bind<Rect(const Position&) const>("getTileRect", &W::getTileRect);
    map.bind<Position(const Point&) const>("getPosition", &W::getPosition);
    map.bind<TilePtr(const Point&) const>("getTile", &W::getTile);
    map.bind<int() const>("getMaxZoomIn", &W::getMaxZoomIn);
    map.bind<int() const>("getMaxZoomOut", &W::getMaxZoomOut);
    map.bind<int() const>("getZoom", &W::getZoom);
    map.bind<float() const>("getMinimumAmbientLight", &W::getMinimumAmbientLight);
    map.bind<Creatures(bool) const>("getSpectators", &W::getSpectators);
    map.bind<Creatures(bool) const>("getSightSpectators", &W::getSightSpectators);
    map.bind<void(const std::string&)>("setCrosshairTexture", &W::setCrosshairTexture);
    map.bind<void(bool)>("setDrawHighlightTarget", &W::setDrawHighlightTarget);
    map.bind<void(bool)>("setCursorAnimations", &W::setCursorAnimations);
    map.bind<void(Kvc::AntialiasingMode)>("setAntiAliasingMode", &W::setAntiAliasingMode);
    map.bind<void(uint16_t)>("setFloorFading", &W::setFloorFading);
    map.bind<void()>("clearTiles", &W::clearTiles);
    map.bind<void(bool)>("setDrawHarmony", &W::setDrawHarmony);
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
