#pragma once

namespace script {

// The map's script names: g_minimap and g_satelliteMap.
void registerMinimapApi();
void registerSatelliteMapApi();

}
