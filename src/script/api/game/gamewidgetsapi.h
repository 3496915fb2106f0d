#pragma once

namespace script {

// The game widgets under UIWidget, one class each, and the FlipDirection
// table that the item and sprite widgets take.
void registerFlipDirection();
void registerItemWidget();
void registerEffectWidget();
void registerMissileWidget();
void registerSpriteWidget();
void registerCreatureWidget();
void registerProgressRectWidget();
void registerGraphWidget();

// UIMinimap, after g_satelliteMap and the map's anchor layout.
void registerMinimapWidgetApi();

}
