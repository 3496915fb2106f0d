#pragma once

#include "app/util/point.h"
#include "app/util/rect.h"

#include <atomic>
#include <memory>
#include <vector>

class Texture;

// Where one cell of a phase atlas lies and where its visible pixels are.
struct TextureCell
{
    Rect opaqueRect;
    Rect cellRect;
    Point opaqueOffset;
};

// The atlas of one animation phase of a thing type; empty until built.
// Draw threads read it while a worker builds it: the cells are written once,
// before the first texture is published, and never again.
struct TextureData
{
    TextureData() = default;
    TextureData(const TextureData& other) : texture(other.texture.load()), cells(other.cells) {}
    TextureData& operator=(const TextureData& other)
    {
        texture.store(other.texture.load());
        cells = other.cells;
        return *this;
    }

    std::atomic<std::shared_ptr<Texture>> texture;
    std::vector<TextureCell> cells;
};
