#pragma once

#include "game/base/pathfindresult.h"
