#include "game/map/mapimagery.h"

MapImagery g_mapImagery;
