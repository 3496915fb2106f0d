#include "graphics/painter/paintershaderprogram.h"

#include "app/core/clock.h"
#include "app/core/eventdispatcher.h"
#include "app/core/logger.h"
#include "graphics/painter/glthread.h"
#include "graphics/textures/texturemanager.h"

#include <GL/glew.h>

#include <mutex>

namespace {

std::mutex g_lookupMutex;
PainterShaderProgram::TextureLookup g_lookup;

}

void PainterShaderProgram::setTextureLookup(TextureLookup lookup)
{
    std::lock_guard lock(g_lookupMutex);
    g_lookup = std::move(lookup);
}

PainterShaderProgram::PainterShaderProgram() : m_startTime(g_clock.seconds()) {}

PainterShaderProgram::~PainterShaderProgram() = default;

bool PainterShaderProgram::link()
{
    if (linkFailedUnchanged())
        return false;
    m_startTime = g_clock.seconds();
    bindAttributeLocation(0, "a_Vertex");
    bindAttributeLocation(1, "a_TexCoord");
    if (!ShaderProgram::link())
        return false;
    bind();
    setupUniforms();
    release();
    return true;
}

void PainterShaderProgram::setupUniforms()
{
    bindUniformLocation(TransformMatrixUniform, "u_TransformMatrix");
    bindUniformLocation(ProjectionMatrixUniform, "u_ProjectionMatrix");
    bindUniformLocation(TextureMatrixUniform, "u_TextureMatrix");
    bindUniformLocation(ColorUniform, "u_Color");
    bindUniformLocation(OpacityUniform, "u_Opacity");
    bindUniformLocation(TimeUniform, "u_Time");
    bindUniformLocation(Tex0Uniform, "u_Tex0");
    bindUniformLocation(Tex1Uniform, "u_Tex1");
    bindUniformLocation(Tex2Uniform, "u_Tex2");
    bindUniformLocation(Tex3Uniform, "u_Tex3");
    bindUniformLocation(ResolutionUniform, "u_Resolution");

    setUniformValue(TransformMatrixUniform, m_transformMatrix);
    setUniformValue(ProjectionMatrixUniform, m_projectionMatrix);
    setUniformValue(TextureMatrixUniform, m_textureMatrix ? *m_textureMatrix : Matrix3::identity);
    setUniformValue(ColorUniform, m_color.rF(), m_color.gF(), m_color.bF(), m_color.aF());
    setUniformValue(OpacityUniform, m_opacity);
    setUniformValue(TimeUniform, m_time);
    for (int unit = 0; unit < 4; ++unit)
        setUniformValue(Tex0Uniform + unit, unit);
    setUniformValue(ResolutionUniform, static_cast<float>(m_resolution.width), static_cast<float>(m_resolution.height));
}

void PainterShaderProgram::setTransformMatrix(const Matrix3& matrix)
{
    if (matrix.hash() == m_transformMatrix.hash())
        return;
    setUniformValue(TransformMatrixUniform, matrix);
    m_transformMatrix = matrix;
}

void PainterShaderProgram::setProjectionMatrix(const Matrix3& matrix)
{
    if (matrix.hash() == m_projectionMatrix.hash())
        return;
    setUniformValue(ProjectionMatrixUniform, matrix);
    m_projectionMatrix = matrix;
}

void PainterShaderProgram::setTextureMatrix(const Matrix3* matrix)
{
    if (matrix == m_textureMatrix)
        return;
    setUniformValue(TextureMatrixUniform, matrix ? *matrix : Matrix3::identity);
    m_textureMatrix = matrix;
}

void PainterShaderProgram::setColor(const Color& color)
{
    if (color.rgba() == m_color.rgba())
        return;
    setUniformValue(ColorUniform, color.rF(), color.gF(), color.bF(), color.aF());
    m_color = color;
}

void PainterShaderProgram::setOpacity(float opacity)
{
    if (opacity == m_opacity)
        return;
    setUniformValue(OpacityUniform, opacity);
    m_opacity = opacity;
}

void PainterShaderProgram::setResolution(const Size& resolution)
{
    if (resolution == m_resolution)
        return;
    setUniformValue(ResolutionUniform, static_cast<float>(resolution.width), static_cast<float>(resolution.height));
    m_resolution = resolution;
}

void PainterShaderProgram::updateTime()
{
    const float time = g_clock.seconds() - m_startTime;
    if (time == m_time)
        return;
    setUniformValue(TimeUniform, time);
    m_time = time;
}

void PainterShaderProgram::bindMultiTextures()
{
    if (m_multiTextures.empty())
        return;
    QEN_ASSERT_GL_THREAD();
    GLenum unit = 1;
    for (const auto& texture : m_multiTextures) {
        glActiveTexture(GL_TEXTURE0 + unit++);
        glBindTexture(GL_TEXTURE_2D, texture->getId());
    }
    glActiveTexture(GL_TEXTURE0);
}

void PainterShaderProgram::addMultiTexture(const std::string& file)
{
    if (m_multiTextureRequests.load() >= MaxMultiTextures) {
        g_logger.error("Cannot add more multi textures to shader, the max is 3");
        return;
    }
    TextureLookup lookup;
    {
        std::lock_guard lock(g_lookupMutex);
        lookup = g_lookup;
    }
    TexturePtr texture = lookup ? lookup(file) : g_textures.getTexture(file);
    if (!texture)
        return;
    ++m_multiTextureRequests;
    // The GL part and the list change together on the main thread, which
    // is the only one that reads the list.
    auto self = std::static_pointer_cast<PainterShaderProgram>(shared_from_this());
    g_mainDispatcher.addEvent([self, texture] {
        texture->setSmooth(true);
        texture->setRepeat(true);
        texture->create();
        self->m_multiTextures.push_back(texture);
    });
}
