#include "services/imagery/mapimagery.h"

#include "game/map/minimap/minimap.h"

#include <cstdint>
#include <cstdlib>
#include <random>

namespace {

constexpr uint32_t Seed = 12345;
constexpr double PictureSide = 256.0;

// Tiles per picture side for the draw's low three bits: 8 up to 1024.
int blockTiles(uint32_t draw)
{
    const uint32_t k = draw & 7;
    return k <= 5 ? (256 / 32) << k : 256 << (k - 5);
}

bool failsCase(std::mt19937& generator, int index)
{
    const int d = blockTiles(generator());
    double pictureSize = PictureSide;
    if (index % 2 == 1)
        pictureSize = (static_cast<double>(generator() % 1000) / 1000.0 * 0.45 + 0.8) * PictureSide;
    const auto scale = static_cast<float>(pictureSize / d);

    const int h = static_cast<int>(generator() % 400) + 120;
    const int w = static_cast<int>(generator() % 400) + 120;
    const int y0 = static_cast<int>(generator() % 300);
    const int x0 = static_cast<int>(generator() % 300);
    const Rect screen(x0, y0, w, h);

    const auto z = static_cast<uint8_t>(generator() & 15);
    const int cy = static_cast<int>(generator() % 60000) + 1000;
    const int cx = static_cast<int>(generator() % 60000) + 1000;
    const Position camera(cx, cy, z);
    const int bx = cx - cx % d;
    const int by = cy - cy % d;

    const Point p0 = Minimap::getTileTopLeft(bx, by, screen, camera, scale);
    const Point p1 = Minimap::getTileTopLeft(bx + d, by + d, screen, camera, scale);
    const Point p2 = Minimap::getTileTopLeft(bx + d, by, screen, camera, scale);
    const Point p3 = Minimap::getTileTopLeft(bx, by + d, screen, camera, scale);
    const Point centre = Minimap::getTilePoint(Position(bx, by, z), screen, camera, scale);
    const Point again = Minimap::getTileTopLeft(bx, by, screen, camera, scale);

    const int half = static_cast<int>(static_cast<int>(scale) * 0.5);
    const int width = p1.x - p0.x;
    const int expectedWidth = static_cast<int>(scale * static_cast<float>(d));
    return again != p0 || centre != p0 + Point(half, half) || p1.x != p2.x || p1.y != p3.y || std::abs(width - expectedWidth) > 1;
}

}

int MapImagery::geometryCheck(int cases)
{
    if (cases <= 0)
        return 0;
    std::mt19937 generator(Seed);
    int failed = 0;
    for (int i = 0; i < cases; ++i)
        failed += failsCase(generator, i) ? 1 : 0;
    return failed;
}
