#pragma once

namespace script {

// The game widgets under UIWidget: item, graph, progress, sprite, effect and
// missile widgets, and the FlipDirection table.
void registerGameWidgetsApi();

}
