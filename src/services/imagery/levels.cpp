#include "services/imagery/levels.h"

#include <algorithm>

namespace qen::mapimg {

LevelParams levelParams(int level)
{
    level = std::clamp(level, 0, LevelCount - 1);
    if (level <= 5) {
        const int pixels = 32 >> level;
        return { pixels, 0, PictureSide / pixels };
    }
    const int halvings = level - 5;
    return { 1, halvings, PictureSide << halvings };
}

int levelForScale(double scale)
{
    constexpr double Slack = 1e-9;
    if (scale < 1 - Slack)
        return -1;
    const double t = scale - Slack;
    if (t <= 1)
        return 5;
    if (t <= 2)
        return 4;
    if (t <= 4)
        return 3;
    if (t <= 8)
        return 2;
    if (t <= 16)
        return 1;
    return 0;
}

}
