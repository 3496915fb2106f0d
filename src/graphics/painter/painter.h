#pragma once

#include "app/util/color.h"
#include "app/util/rect.h"
#include "app/util/size.h"
#include "graphics/painter/coordsbuffer.h"
#include "graphics/painter/matrix3.h"
#include "graphics/painter/paintershaderprogram.h"
#include "graphics/textures/texture.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The one object that draws with OpenGL. It keeps a shadow copy of the GL
// state drawing depends on and touches GL only when a value changes.
// Main thread only.
class Painter
{
public:
    enum CompositionMode : uint8_t
    {
        CompositionMode_Normal = 0,
        CompositionMode_Multiply = 1,
        CompositionMode_Addition = 2,
        CompositionMode_Replace = 3,
        CompositionMode_Behind = 4,
        CompositionMode_Modulate = 5
    };
    enum DrawMode : uint32_t
    {
        Triangles = 0x0004,
        TriangleStrip = 0x0005
    };
    Painter();
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    void setCompositionMode(CompositionMode mode);
    void setBlendEquation(uint32_t equation);
    void setClipRect(const Rect& rect);
    void setTexture(const TexturePtr& texture);
    void setTexture(uint32_t textureId, uint16_t matrixIndex);
    void setAlphaWriting(bool enabled);
    // A texture was bound behind the painter's back: the next setTexture binds again.
    void forgetTexture() { m_textureId = 0; }
    void setResolution(const Size& size, const Matrix3& projection = Matrix3::identity);
    static Matrix3 computeProjectionMatrix(const Size& size);

    void setColor(const Color& color);
    void setOpacity(float opacity) { m_opacity = opacity; }
    void resetOpacity() { m_opacity = 1.0f; }
    void setShaderProgram(PainterShaderProgram* program) { m_shaderProgram = program; }
    void resetShaderProgram() { m_shaderProgram = nullptr; }
    void setTransformMatrix(const Matrix3& matrix);

    void drawCoords(const CoordsBuffer& coords, DrawMode mode = Triangles);
    void drawLine(const std::vector<float>& vertices, int count, int width = 1);
    void clear(const Color& color);
    void clearRect(const Color& color, const Rect& rect);

    void resetState();
    void refreshState();
    void applyViewport();
    void applyCompositionMode();
    void applyBlendEquation();
    void applyClipRect();
    void applyTexture();
    void applyAlphaWriting();

    CompositionMode getCompositionMode() const { return m_compositionMode; }
    uint32_t getBlendEquation() const { return m_blendEquation; }
    const Rect& getClipRect() const { return m_clipRect; }
    uint32_t getTextureId() const { return m_textureId; }
    bool isAlphaWriting() const { return m_alphaWriting; }
    const Color& getColor() const { return m_color; }
    float getOpacity() const { return m_opacity; }
    PainterShaderProgram* getShaderProgram() const { return m_shaderProgram; }
    PainterShaderProgram* getCurrentProgram() const { return m_currentProgram; }
    const Size& getResolution() const { return m_resolution; }
    const Matrix3& getProjectionMatrix() const { return m_projectionMatrix; }
    const Matrix3& getTransformMatrix() const { return m_transformMatrix; }
    const PainterShaderProgramPtr& getReplaceColorProgram() const { return m_replaceColorProgram; }
    const PainterShaderProgramPtr& getTexturedProgram() const { return m_texturedProgram; }
    const PainterShaderProgramPtr& getSolidColorProgram() const { return m_solidColorProgram; }

private:
    static PainterShaderProgramPtr buildProgram(const std::string& vertex, const std::string& fragment);

    Matrix3 m_transformMatrix;
    Matrix3 m_projectionMatrix;
    const Matrix3* m_textureMatrix{ nullptr };
    uint32_t m_blendEquation;
    bool m_alphaWriting{ false };
    uint32_t m_textureId{ 0 };
    float m_opacity{ 1.0f };
    PainterShaderProgram* m_shaderProgram{ nullptr };
    CompositionMode m_compositionMode{ CompositionMode_Normal };
    Color m_color;
    Size m_resolution{ -1, -1 };
    Rect m_clipRect;
    PainterShaderProgram* m_currentProgram{ nullptr };
    PainterShaderProgramPtr m_texturedProgram;
    PainterShaderProgramPtr m_solidColorProgram;
    PainterShaderProgramPtr m_replaceColorProgram;
    PainterShaderProgramPtr m_lineProgram;
};

extern Painter* g_painter;
