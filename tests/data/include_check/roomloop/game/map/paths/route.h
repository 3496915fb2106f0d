#include "game/map/sight/view.h"
