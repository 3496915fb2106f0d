#pragma once

namespace script {

// The game widgets under UIWidget: item, graph, progress, sprite, effect and
// missile widgets, and the FlipDirection table.
void registerGameWidgetsApi();

// UIMinimap, after g_satelliteMap and the map's anchor layout.
void registerMinimapWidgetApi();

}
