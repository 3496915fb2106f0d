#include "game/map/paths/route.h"
