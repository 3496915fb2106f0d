#pragma once

#include "game/map/view/lightview.h"
#include "game/map/view/mapview.h"
#include "graphics/drawpool/drawpoolmanager.h"

#include <array>

// One frame of a map view's four pools, built as the map widget builds them
// on the processing thread, the map's frame buffer shown in rect.
namespace mapframe {

inline constexpr std::array<DrawPoolType, 4> Pools{ DrawPoolMap, DrawPoolMapLayer, DrawPoolLight, DrawPoolForegroundMap };

inline void build(MapView& view, const Rect& rect)
{
    view.updateRect(rect);
    view.prepareFrame();
    for (const DrawPoolType type : Pools)
        g_drawPool.get(type)->resetState();
    const Rect& source = view.getPlacement().srcRect;

    g_drawPool.select(DrawPoolMap);
    view.registerEvents();
    view.drawFloor();
    g_drawPool.get(DrawPoolMap)->addFrameBufferQuad(rect, source, Color::white);

    g_drawPool.select(DrawPoolLight);
    LightView& light = view.getLightView();
    light.clear();
    view.drawLights();
    light.draw(rect, source);

    g_drawPool.select(DrawPoolForegroundMap);
    view.drawText(rect);
    g_drawPool.resetSelectedPool();
    for (const DrawPoolType type : Pools)
        g_drawPool.get(type)->publishFrame();
}

} // namespace mapframe
