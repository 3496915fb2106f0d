#pragma once

#include "game/pathfindresult.h"
