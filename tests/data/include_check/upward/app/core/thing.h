#pragma once

#include "app/core/logger.h"
#include "script/luainterface.h"
