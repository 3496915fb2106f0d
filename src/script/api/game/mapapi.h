#pragma once

namespace script {

// The map's script names: g_map, g_minimap and g_satelliteMap.
void registerMapApi();
// g_mapImagery and g_mapImageryStore.
void registerMapImageryApi();
void registerMinimapApi();
void registerSatelliteMapApi();

}
