#include "game/things/sprites/spritesheet.h"

#include <array>

namespace {

// Sprite sizes by layout: the four up to 64 x 64, the other heights of
// widths 32 and 64, then widths 96, 128, 192 and 384 with every height.
constexpr std::array<Size, 36> makeLayouts()
{
    std::array<Size, 36> sizes{ Size(32, 32), Size(32, 64), Size(64, 32), Size(64, 64) };
    size_t next = 4;
    for (int width : { 32, 64 }) {
        for (int height : { 96, 128, 192, 384 })
            sizes[next++] = Size(width, height);
    }
    for (int width : { 96, 128, 192, 384 }) {
        for (int height : { 32, 64, 96, 128, 192, 384 })
            sizes[next++] = Size(width, height);
    }
    return sizes;
}

constexpr std::array<Size, 36> Layouts = makeLayouts();

}

SpriteSheet::SpriteSheet(int firstId, int lastId, int layout, std::string file) :
    firstId(firstId), lastId(lastId), layout(layout), file(std::move(file))
{
}

Size SpriteSheet::getSpriteSize() const
{
    return layout >= 0 && layout < static_cast<int>(Layouts.size()) ? Layouts[static_cast<size_t>(layout)] : Size(32, 32);
}

int SpriteSheet::getColumns() const
{
    return Side / getSpriteSize().width;
}

int SpriteSheet::getSpritesPerSheet() const
{
    const Size size = getSpriteSize();
    return (Side / size.width) * (Side / size.height);
}
