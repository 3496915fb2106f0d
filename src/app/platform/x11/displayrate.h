#pragma once

#include "app/util/point.h"
#include "app/util/rect.h"

#include <cstdint>
#include <vector>

namespace displayrate {

// The monitor under the point, else the one nearest to it; -1 for none.
int chooseMonitor(const std::vector<Rect>& monitors, const Point& point);

// Hz of a mode's timings, rounded; 0 when the timings tell none.
int modeRate(uint64_t dotClock, unsigned int hTotal, unsigned int vTotal);

}
