#include "app/platform/x11/displayrate.h"

#include <cmath>
#include <cstdint>

namespace displayrate {

namespace {

int64_t axisDistance(int value, int low, int high)
{
    if (value < low)
        return static_cast<int64_t>(low) - value;
    if (value > high)
        return static_cast<int64_t>(value) - high;
    return 0;
}

}

int chooseMonitor(const std::vector<Rect>& monitors, const Point& point)
{
    int best = -1;
    int64_t bestDistance = 0;
    for (size_t i = 0; i < monitors.size(); ++i) {
        const Rect& area = monitors[i];
        if (!area.isValid())
            continue;
        const int64_t dx = axisDistance(point.x, area.left(), area.right());
        const int64_t dy = axisDistance(point.y, area.top(), area.bottom());
        const int64_t distance = dx * dx + dy * dy;
        // The first of equally near monitors wins, as the first that holds it.
        if (best < 0 || distance < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = distance;
        }
    }
    return best;
}

int modeRate(uint64_t dotClock, unsigned int hTotal, unsigned int vTotal)
{
    if (dotClock == 0 || hTotal == 0 || vTotal == 0)
        return 0;
    return static_cast<int>(std::lround(static_cast<double>(dotClock) / (static_cast<double>(hTotal) * vTotal)));
}

}
