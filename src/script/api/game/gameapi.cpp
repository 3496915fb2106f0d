#include "script/api/game/gameapi.h"

#include "script/api/game/gamewidgetsapi.h"
#include "script/api/game/mapapi.h"
#include "script/api/framework/soundapi.h"
#include "script/api/game/thingsapi.h"
#include "script/api/game/thingtypeapi.h"
#include "script/api/game/uimapapi.h"

#include "game/base/gameconfig.h"
#include "game/luavalues/gameluavalues.h"
#include "game/base/position.h"
#include "game/base/outfit.h"
#include "script/luabinder.h"
#include "script/luainterface.h"

#include <string>

namespace script {
namespace {

void registerGameConfigApi()
{
    GameConfig* const config = &g_gameConfig;
    using Name = std::string() const;
    g_lua.registerSingletonClass("g_gameConfig");
    g_lua.bindSingletonFunction<void()>("g_gameConfig", "loadFonts", &GameConfig::loadFonts, config);
    g_lua.bindSingletonFunction<uint8_t() const>("g_gameConfig", "getSpriteSize", &GameConfig::getSpriteSize, config);
    g_lua.bindSingletonFunction<bool() const>("g_gameConfig", "isDrawingInformationByWidget", &GameConfig::isDrawingInformationByWidget, config);
    g_lua.bindSingletonFunction<bool() const>("g_gameConfig", "isAdjustCreatureInformationBasedCropSize",
                                              &GameConfig::isAdjustCreatureInformationBasedCropSize, config);
    g_lua.bindSingletonFunction<bool() const>("g_gameConfig", "isUseCropSizeForUIDraw", &GameConfig::isUseCropSizeForUIDraw, config);
    g_lua.bindSingletonFunction<bool() const>("g_gameConfig", "isExtendedViewUI", &GameConfig::isExtendedViewUI, config);
    g_lua.bindSingletonFunction<uint16_t() const>("g_gameConfig", "getShieldBlinkTicks", &GameConfig::getShieldBlinkTicks, config);
    g_lua.bindSingletonFunction<Name>("g_gameConfig", "getCreatureNameFontName", &GameConfig::getCreatureNameFontName, config);
    g_lua.bindSingletonFunction<Name>("g_gameConfig", "getAnimatedTextFontName", &GameConfig::getAnimatedTextFontName, config);
    g_lua.bindSingletonFunction<Name>("g_gameConfig", "getStaticTextFontName", &GameConfig::getStaticTextFontName, config);
    g_lua.bindSingletonFunction<Name>("g_gameConfig", "getWidgetTextFontName", &GameConfig::getWidgetTextFontName, config);
    g_lua.bindSingletonFunction<void(uint16_t)>("g_gameConfig", "setLastSupportedVersion", &GameConfig::setLastSupportedVersion, config);
}

} // namespace

namespace {

void registerPositionFunctions()
{
    g_lua.bindGlobalFunction<Color(int)>("getOutfitColor", &getOutfitColor);
    g_lua.bindGlobalFunction<double(const Position&, const Position&)>("getAngleFromPos", &getAngleFromPos);
    g_lua.bindGlobalFunction<Kvc::Direction(const Position&, const Position&)>("getDirectionFromPos", &getDirectionFromPos);
}

// Every base before the classes derived from it; Protocol, UIWidget and
// LuaObject come from the framework registration.
void registerGameClasses()
{
    registerProtocolGameApi();
    registerContainerApi();
    registerAttachableObjectApi();
    registerThingApi();
    registerCreatureApi();
    registerThingTypeApi();
    registerItemApi();
    registerEffectApi();
    registerAttachedEffectApi();
    registerPaperdollApi();
    registerStaticTextApi();
    registerAnimatedTextApi();
    registerPlayerClassesApi();
    registerLocalPlayerApi();
    registerTileApi();
    registerFlipDirection();
    registerItemWidget();
    registerEffectWidget();
    registerMissileWidget();
    registerSpriteWidget();
    registerCreatureWidget();
    registerMapWidgetApi();
}

void registerLateWidgets()
{
    registerMinimapWidgetApi();
    registerProgressRectWidget();
    registerGraphWidget();
    registerMapAnchorLayoutApi();
}

} // namespace

void registerGameApi()
{
    registerThingStoresApi();
    registerViewportEdgeApi();
    registerMapApi();
    registerMapImageryApi();
    registerMinimapApi();
    registerSatelliteMapApi();
    registerGameSessionApi();
    registerGameActionsApi();
    registerGameConfigApi();
    registerClientApi();
    registerAttachedEffectsTable();
    registerPaperdollsTable();
    registerPositionFunctions();
    registerGameClasses();
    registerSoundClientApi();
    registerLateWidgets();
}

} // namespace script
