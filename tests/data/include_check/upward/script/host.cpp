#include "app/core/thing.h"
#include "script/host.h"
