#include "game/map/minimap/minimapimagery.h"

InstalledService<MinimapImagery> g_minimapImagery;
