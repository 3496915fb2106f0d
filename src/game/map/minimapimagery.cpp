#include "game/map/minimapimagery.h"

InstalledService<MinimapImagery> g_minimapImagery;
