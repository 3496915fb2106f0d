#pragma once

#include "app/util/color.h"
#include "app/util/rect.h"
#include "app/util/size.h"
#include "graphics/painter/coordsbuffer.h"
#include "graphics/painter/matrix3.h"
#include "graphics/textures/texture.h"

#include <cstdint>
#include <functional>
#include <memory>

class DrawPool;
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

    // Applies the state to the painter; main thread.
    void execute(DrawPool* pool) const;
};

// One recorded draw: geometry with its state, an action, or a step of a
// nested or the pool's own frame buffer (which need no allocation).
struct DrawObject
{
    enum class Step : uint8_t
    {
        None,
        BindFrameBuffer,
        ReleaseFrameBuffer,
        PrepareFrameBuffer
    };

    std::function<void()> action;
    std::shared_ptr<CoordsBuffer> coords;
    PoolState state;
    Step step{ Step::None };
    uint8_t flip{ 0 };
    int8_t depth{ -1 };
    Rect dest;
    Rect src;
    Size size;
    Color color{ Color(0u) };
};
