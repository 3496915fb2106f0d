#pragma once

#include "app/util/size.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

// One 384 x 384 sheet file of the appearances catalogue, cut into sprites of
// one size, covering a range of sprite ids. Its pixels are decoded on first
// use and then kept.
class SpriteSheet
{
public:
    static constexpr int Side = 384;
    static constexpr size_t PixelBytes = size_t{ Side } * Side * 4;

    enum State : int
    {
        NotLoaded = 0,
        Loading = 1,
        Loaded = 2
    };

    SpriteSheet(int firstId, int lastId, int layout, std::string file);

    Size getSpriteSize() const;
    int getSpritesPerSheet() const;
    int getColumns() const;

    int firstId;
    int lastId;
    int layout;
    // Pixels are written before the state turns Loaded, and never again.
    std::atomic<int> state{ NotLoaded };
    std::unique_ptr<uint8_t[]> pixels;
    std::string file;
};

using SpriteSheetPtr = std::shared_ptr<SpriteSheet>;
