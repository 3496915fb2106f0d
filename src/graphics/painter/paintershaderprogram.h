#pragma once

#include "app/util/color.h"
#include "app/util/size.h"
#include "graphics/painter/matrix3.h"
#include "graphics/shaders/shaderprogram.h"
#include "graphics/textures/texture.h"

#include <atomic>
#include <functional>
#include <vector>

// A program speaking the painter's interface: attributes a_Vertex (0) and
// a_TexCoord (1) and eleven well-known uniforms, each sent only when its
// cached value changes.
class PainterShaderProgram : public ShaderProgram
{
public:
    enum Uniform
    {
        ProjectionMatrixUniform = 0,
        TextureMatrixUniform = 1,
        ColorUniform = 2,
        OpacityUniform = 3,
        TimeUniform = 4,
        Tex0Uniform = 5,
        Tex1Uniform = 6,
        Tex2Uniform = 7,
        Tex3Uniform = 8,
        ResolutionUniform = 9,
        TransformMatrixUniform = 10
    };
    static constexpr size_t MaxMultiTextures = 3;

    // Finds a texture by file name for addMultiTexture; g_textures when unset.
    using TextureLookup = std::function<TexturePtr(const std::string& file)>;
    static void setTextureLookup(TextureLookup lookup);

    PainterShaderProgram();
    ~PainterShaderProgram() override;

    bool link() override;
    virtual void setupUniforms();

    void setTransformMatrix(const Matrix3& matrix);
    void setProjectionMatrix(const Matrix3& matrix);
    void setTextureMatrix(const Matrix3* matrix);
    void setColor(const Color& color);
    void setOpacity(float opacity);
    void setResolution(const Size& resolution);
    void updateTime();
    void bindMultiTextures();

    // Any thread: the GL part runs on the main thread.
    void addMultiTexture(const std::string& file);

    bool isUsingFramebuffer() const { return m_useFramebuffer; }
    void setUseFramebuffer(bool use) { m_useFramebuffer = use; }
    uint8_t getShaderId() const { return m_shaderId; }
    void setShaderId(uint8_t id) { m_shaderId = id; }
    const std::vector<TexturePtr>& getMultiTextures() const { return m_multiTextures; }

private:
    bool m_useFramebuffer{ false };
    uint8_t m_shaderId{ 0 };
    float m_startTime;
    float m_opacity{ 1.0f };
    float m_time{ 0.0f };
    Color m_color;
    Matrix3 m_transformMatrix;
    Matrix3 m_projectionMatrix;
    const Matrix3* m_textureMatrix{ nullptr };
    Size m_resolution{ -1, -1 };
    std::vector<TexturePtr> m_multiTextures; // main thread
    std::atomic<size_t> m_multiTextureRequests{ 0 };
};

using PainterShaderProgramPtr = std::shared_ptr<PainterShaderProgram>;
