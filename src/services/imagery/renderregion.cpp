#include "services/imagery/renderregion.h"

#include "graphics/textures/image.h"
#include "services/imagery/levels.h"
#include "services/imagery/scaledspritecache.h"
#include "services/imagery/sources.h"

#include <algorithm>
#include <array>

namespace qen::mapimg {

namespace {

constexpr int MaxCanvas = 4096;
constexpr uint32_t MaxOrigin = 0x100000;
constexpr int MaxElevation = 24;
// Tiles past the area whose items can hang into it from the right and below.
constexpr int Overhang = 2;

bool validPixelsPerTile(int e)
{
    return e == 1 || e == 2 || e == 4 || e == 8 || e == 16 || e == 32;
}

int64_t floorDiv(int64_t a, int64_t b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// Scaled sprites met in this call, so repeats skip the shared cache's lock.
class LocalSprites
{
public:
    LocalSprites(ScaledSpriteCache& cache, int size) : m_cache(cache), m_size(size) {}

    const ScaledSprite* get(uint32_t id)
    {
        Slot& slot = m_slots[id % m_slots.size()];
        if (!slot.filled || slot.id != id) {
            slot.sprite = m_cache.get(id, m_size);
            slot.id = id;
            slot.filled = true;
        }
        return slot.sprite.get();
    }

private:
    struct Slot
    {
        uint32_t id{ 0 };
        bool filled{ false };
        ScaledSpritePtr sprite;
    };

    ScaledSpriteCache& m_cache;
    const int m_size;
    std::array<Slot, 1024> m_slots;
};

void blend(std::vector<uint8_t>& canvas, int side, const ScaledSprite& sprite, int64_t left, int64_t top)
{
    const int size = sprite.size;
    for (int sy = 0; sy < size; ++sy) {
        const int64_t cy = top + sy;
        if (cy < 0 || cy >= side)
            continue;
        for (int sx = 0; sx < size; ++sx) {
            const int64_t cx = left + sx;
            if (cx < 0 || cx >= side)
                continue;
            const uint8_t* in = &sprite.pixels[static_cast<size_t>((sy * size + sx) * 4)];
            const unsigned a = in[3];
            if (a == 0)
                continue;
            uint8_t* out = &canvas[static_cast<size_t>((cy * side + cx) * 3)];
            for (int c = 0; c < 3; ++c)
                out[c] = static_cast<uint8_t>((out[c] * (255 - a) + 127) / 255 + in[c]);
        }
    }
}

void paintItem(std::vector<uint8_t>& canvas, int side, LocalSprites& sprites, const ThingInfo& info, int z, int x, int y,
               int x0, int y0, int e, int elevation)
{
    const int px = x % info.patternX;
    const int py = y % info.patternY;
    const int pz = z % info.patternZ;
    for (int h = 0; h < info.height; ++h) {
        for (int w = 0; w < info.width; ++w) {
            const size_t index = info.spriteIndex(w, h, 0, px, py, pz, 0);
            if (index >= info.sprites.size() || info.sprites[index] == 0)
                continue;
            const ScaledSprite* sprite = sprites.get(info.sprites[index]);
            if (!sprite)
                continue;
            const int64_t left = floorDiv((int64_t{ x - x0 } * 32 - 32 * w - info.displacementX - elevation) * e, 32);
            const int64_t top = floorDiv((int64_t{ y - y0 } * 32 - 32 * h - info.displacementY - elevation) * e, 32);
            blend(canvas, side, *sprite, left, top);
        }
    }
}

bool drawable(const ThingInfo* info)
{
    return info && info->width > 0 && info->height > 0 && info->layers > 0 && info->patternX > 0 && info->patternY > 0 &&
           info->patternZ > 0 && info->animationPhases > 0;
}

void halve(std::vector<uint8_t>& canvas, int& side)
{
    const int half = side / 2;
    std::vector<uint8_t> out(static_cast<size_t>(half) * half * 3);
    for (int y = 0; y < half; ++y) {
        for (int x = 0; x < half; ++x) {
            for (int c = 0; c < 3; ++c) {
                const auto at = [&](int sx, int sy) { return unsigned{ canvas[static_cast<size_t>((sy * side + sx) * 3 + c)] }; };
                const unsigned sum = at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1);
                out[static_cast<size_t>((y * half + x) * 3 + c)] = static_cast<uint8_t>((sum + 2) >> 2);
            }
        }
    }
    canvas.swap(out);
    side = half;
}

}

bool renderRegion(StackSource& stacks, ThingSource& things, ScaledSpriteCache& sprites, int z, int x0, int y0, int span,
                  int pixelsPerTile, int halvings, std::vector<uint8_t>& out)
{
    out.clear();
    const int e = pixelsPerTile;
    const int d = span;
    const int h = halvings;
    if (z < 0 || z > 15 || !validPixelsPerTile(e) || d < 1 || d > MaxCanvas || h < 0 || h > 6 ||
        static_cast<uint32_t>(x0) > MaxOrigin || static_cast<uint32_t>(y0) > MaxOrigin || d * e > MaxCanvas ||
        (h > 0 && (e != 1 || d % (1 << h) != 0)))
        return false;

    int side = d * e;
    std::vector<uint8_t> canvas(static_cast<size_t>(side) * side * 3, 0);
    auto local = std::make_unique<LocalSprites>(sprites, e);
    for (int y = y0; y <= y0 + d + Overhang; ++y) {
        for (int x = x0; x <= x0 + d + Overhang;) {
            if (const int empty = stacks.isEmptyAt(x, y); empty > 0) {
                x += empty;
                continue;
            }
            const uint16_t* ids = nullptr;
            const int count = stacks.getStack(x, y, ids);
            int elevation = 0;
            for (int i = 0; i < count; ++i) {
                const ThingInfo* info = things.getThing(ids[i]);
                if (!drawable(info))
                    continue;
                paintItem(canvas, side, *local, *info, z, x, y, x0, y0, e, elevation);
                elevation = std::min(elevation + info->elevation, MaxElevation);
            }
            ++x;
        }
    }
    for (int i = 0; i < h; ++i)
        halve(canvas, side);
    out.swap(canvas);
    return true;
}

std::shared_ptr<Image> makePicture(uint64_t key, StackSource& stacks, ThingSource& things, ScaledSpriteCache& sprites)
{
    const int z = keyFloor(key);
    const LevelParams level = levelParams(std::min(keyLevel(key), LevelCount - 1));
    const int side = level.tilesPerSide;
    const int x0 = keyColumn(key) * side;
    const int y0 = keyRow(key) * side;
    std::vector<uint8_t> canvas;
    if (!renderRegion(stacks, things, sprites, z, x0, y0, side, level.pixelsPerTile, level.halvings, canvas) ||
        canvas.size() != static_cast<size_t>(PictureSide) * PictureSide * 3)
        return nullptr;

    auto image = std::make_shared<Image>(Size(PictureSide, PictureSide), 4);
    uint8_t* pixels = image->getPixelData();
    for (int row = 0; row < PictureSide; ++row) {
        for (int column = 0; column < PictureSide; ++column) {
            const uint8_t* in = &canvas[static_cast<size_t>((row * PictureSide + column) * 3)];
            uint8_t* out = pixels + static_cast<size_t>((row * PictureSide + column) * 4);
            std::copy_n(in, 3, out);
            out[3] = 255;
            if (in[0] == 0 && in[1] == 0 && in[2] == 0) {
                const uint16_t* ids = nullptr;
                const int x = x0 + column * side / PictureSide;
                const int y = y0 + row * side / PictureSide;
                out[3] = stacks.getStack(x, y, ids) > 0 ? 255 : 0;
            }
        }
    }
    return image;
}

}
