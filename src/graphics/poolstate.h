#pragma once

#include "app/util/color.h"
#include "app/util/rect.h"
#include "graphics/coordsbuffer.h"
#include "graphics/matrix3.h"
#include "graphics/texture.h"

#include <cstdint>
#include <functional>
#include <memory>

class PainterShaderProgram;

// The drawing state every recorded draw carries.
struct PoolState
{
    static constexpr uint32_t FuncAdd = 0x8006;

    Matrix3 transformMatrix;
    float opacity{ 1.0f };
    uint32_t compositionMode{ 0 };
    uint32_t blendEquation{ FuncAdd };
    Rect clipRect;
    PainterShaderProgram* shaderProgram{ nullptr }; // programs live for the whole run
    std::function<void()> action;
    Color color;
    TexturePtr texture; // resolved on the main thread
    uint32_t textureId{ 0 };
    uint16_t textureMatrixId{ 0 };
    uint64_t hash{ 0 };
};

// One recorded draw: geometry with its state, or an action.
struct DrawObject
{
    std::function<void()> action;
    std::shared_ptr<CoordsBuffer> coords;
    PoolState state;
};
