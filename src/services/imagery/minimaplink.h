#pragma once

class MinimapImagery;

// g_mapImagery as the minimap widget and the client's shut-down see it.
MinimapImagery& imageryForMinimap();
