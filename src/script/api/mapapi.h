#pragma once

namespace script {

// The map's script names: g_map, g_minimap and g_satelliteMap.
void registerMapApi();
void registerMinimapApi();
void registerSatelliteMapApi();

}
