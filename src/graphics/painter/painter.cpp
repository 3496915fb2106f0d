#include "graphics/painter/painter.h"

#include "app/platform/platformwindow.h"
#include "graphics/painter/glcounters.h"
#include "graphics/painter/glthread.h"
#include "graphics/shaders/shadersources.h"
#include "graphics/textures/texturemanager.h"

#include <GL/glew.h>

#include <string>

Painter* g_painter = nullptr;

namespace {

// A painter still alive at exit goes with the statics.
struct PainterReaper
{
    ~PainterReaper()
    {
        delete g_painter;
        g_painter = nullptr;
    }
} g_painterReaper;

void countState()
{
    ++GlCounters::get().stateCalls;
}

}

PainterShaderProgramPtr Painter::buildProgram(const std::string& vertex, const std::string& fragment)
{
    auto program = std::make_shared<PainterShaderProgram>();
    program->addShaderFromSourceCode(Shader::Vertex, vertex);
    program->addShaderFromSourceCode(Shader::Fragment, fragment);
    program->link();
    return program;
}

Painter::Painter() : m_blendEquation(GL_FUNC_ADD)
{
    QEN_ASSERT_GL_THREAD();
    setResolution(g_window.getSize(), Matrix3::identity);

    using namespace shadersources;
    const std::string position = BuiltinVertexPartTwo;
    const std::string texturedVertex = std::string(BuiltinVertexPartOne) + position;
    const std::string plainVertex = std::string(PlainVertexMain) + position;
    m_texturedProgram = buildProgram(texturedVertex, std::string(OpacityFragmentMain) + TexturedPixel);
    m_solidColorProgram = buildProgram(plainVertex, std::string(OpacityFragmentMain) + SolidPixel);
    m_replaceColorProgram = buildProgram(texturedVertex, std::string(OpacityFragmentMain) + ReplaceColorPixel);
    m_lineProgram = buildProgram(LineVertex, LineFragment);

    ShaderProgram::release();
    refreshState();
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
}

Painter::~Painter()
{
    if (ShaderProgram::getCurrentProgramId() != 0 && GlThread::isCurrent())
        ShaderProgram::release();
}

void Painter::setCompositionMode(CompositionMode mode)
{
    if (mode == m_compositionMode)
        return;
    m_compositionMode = mode;
    applyCompositionMode();
}

void Painter::setBlendEquation(uint32_t equation)
{
    if (equation == m_blendEquation)
        return;
    m_blendEquation = equation;
    applyBlendEquation();
}

void Painter::setClipRect(const Rect& rect)
{
    if (rect == m_clipRect)
        return;
    m_clipRect = rect;
    applyClipRect();
}

void Painter::setTexture(const TexturePtr& texture)
{
    if (!texture) {
        m_textureId = 0;
        return;
    }
    setTexture(texture->getId(), texture->getMatrixIndex());
}

void Painter::setTexture(uint32_t textureId, uint16_t matrixIndex)
{
    if (textureId == 0) {
        m_textureId = 0;
        return;
    }
    if (textureId == m_textureId)
        return;
    m_textureId = textureId;
    // None (an unknown index) stands for the identity.
    m_textureMatrix = g_textures.getMatrix(matrixIndex);
    applyTexture();
}

void Painter::setAlphaWriting(bool enabled)
{
    if (enabled == m_alphaWriting)
        return;
    m_alphaWriting = enabled;
    applyAlphaWriting();
}

void Painter::setResolution(const Size& size, const Matrix3& projection)
{
    if (size == m_resolution)
        return;
    const Matrix3 next = projection.hash() == Matrix3::identity.hash() ? computeProjectionMatrix(size) : projection;
    if (next.hash() != m_projectionMatrix.hash())
        m_projectionMatrix = next;
    m_resolution = size;
    applyViewport();
}

Matrix3 Painter::computeProjectionMatrix(const Size& size)
{
    return Matrix3(2.0f / static_cast<float>(size.width), 0.0f, 0.0f, 0.0f, -2.0f / static_cast<float>(size.height), 0.0f,
                   -1.0f, 1.0f, 1.0f);
}

void Painter::setColor(const Color& color)
{
    if (color.rgba() != m_color.rgba())
        m_color = color;
}

void Painter::setTransformMatrix(const Matrix3& matrix)
{
    if (matrix.hash() != m_transformMatrix.hash())
        m_transformMatrix = matrix;
}

void Painter::drawCoords(const CoordsBuffer& coords, DrawMode mode)
{
    QEN_ASSERT_GL_THREAD();
    const int vertexCount = coords.getVertexCount();
    if (vertexCount == 0)
        return;
    const bool textured = coords.isTextured();
    if (textured && m_textureId == 0)
        return;
    PainterShaderProgram* program = m_shaderProgram;
    if (!program)
        program = textured ? m_texturedProgram.get() : m_solidColorProgram.get();

    m_currentProgram = program;
    program->bind();
    program->setTransformMatrix(m_transformMatrix);
    program->setProjectionMatrix(m_projectionMatrix);
    program->setOpacity(m_opacity);
    program->setColor(m_color);
    program->setResolution(m_resolution);
    program->updateTime();

    if (textured) {
        program->setTextureMatrix(m_textureMatrix);
        program->bindMultiTextures();
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, coords.getTextureCoordArray().vertices());
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, coords.getVertexArray().vertices());
        glDrawArrays(mode, 0, vertexCount);
    } else {
        glDisableVertexAttribArray(1);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, coords.getVertexArray().vertices());
        glDrawArrays(mode, 0, vertexCount);
        glEnableVertexAttribArray(1);
    }
    ++GlCounters::get().drawCalls;
}

void Painter::drawLine(const std::vector<float>& vertices, int count, int width)
{
    QEN_ASSERT_GL_THREAD();
    if (count <= 0 || vertices.size() < static_cast<size_t>(count) * 2)
        return;
    m_lineProgram->bind();
    m_lineProgram->setTransformMatrix(m_transformMatrix);
    m_lineProgram->setProjectionMatrix(m_projectionMatrix);
    m_lineProgram->setTextureMatrix(m_textureMatrix);
    m_lineProgram->setColor(m_color);
    glEnable(GL_LINE_SMOOTH);
    glLineWidth(static_cast<float>(width));
    glDisableVertexAttribArray(1);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, vertices.data());
    glDrawArrays(GL_LINE_STRIP, 0, count);
    glEnableVertexAttribArray(1);
    glDisable(GL_LINE_SMOOTH);
    ++GlCounters::get().drawCalls;
}

void Painter::clear(const Color& color)
{
    QEN_ASSERT_GL_THREAD();
    glClearColor(color.rF(), color.gF(), color.bF(), color.aF());
    glClear(GL_COLOR_BUFFER_BIT);
}

void Painter::clearRect(const Color& color, const Rect& rect)
{
    setClipRect(rect);
    clear(color);
}

void Painter::resetState()
{
    // A frame buffer drawn after a reset must not take the last batch's tint.
    setColor(Color(0xFFFFFFFFu));
    resetOpacity();
    if (m_compositionMode != CompositionMode_Normal) {
        m_compositionMode = CompositionMode_Normal;
        applyCompositionMode();
    }
    if (m_blendEquation != GL_FUNC_ADD) {
        m_blendEquation = GL_FUNC_ADD;
        applyBlendEquation();
    }
    if (!(m_clipRect == Rect())) {
        m_clipRect = Rect();
        applyClipRect();
    }
    m_shaderProgram = nullptr;
    if (m_alphaWriting) {
        m_alphaWriting = false;
        applyAlphaWriting();
    }
    if (m_transformMatrix.hash() != Matrix3::identity.hash())
        m_transformMatrix = Matrix3::identity;
}

void Painter::refreshState()
{
    applyViewport();
    applyCompositionMode();
    applyBlendEquation();
    applyClipRect();
    applyTexture();
    applyAlphaWriting();
}

void Painter::applyViewport()
{
    QEN_ASSERT_GL_THREAD();
    glViewport(0, 0, m_resolution.width, m_resolution.height);
    countState();
}

void Painter::applyCompositionMode()
{
    QEN_ASSERT_GL_THREAD();
    switch (m_compositionMode) {
    case CompositionMode_Normal:
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
        break;
    case CompositionMode_Multiply:
        glBlendFunc(GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA);
        break;
    case CompositionMode_Addition:
        glBlendFunc(GL_ONE_MINUS_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR);
        break;
    case CompositionMode_Replace:
        glBlendFunc(GL_ONE, GL_ZERO);
        break;
    case CompositionMode_Behind:
        glBlendFunc(GL_ONE_MINUS_DST_ALPHA, GL_DST_ALPHA);
        break;
    case CompositionMode_Modulate:
        glBlendFunc(GL_ZERO, GL_SRC_COLOR);
        break;
    default:
        // Stored, but no blend function of its own.
        return;
    }
    countState();
}

void Painter::applyBlendEquation()
{
    QEN_ASSERT_GL_THREAD();
    glBlendEquation(m_blendEquation);
    countState();
}

void Painter::applyClipRect()
{
    QEN_ASSERT_GL_THREAD();
    if (!m_clipRect.isValid()) {
        glScissor(0, 0, m_resolution.width, m_resolution.height);
        glDisable(GL_SCISSOR_TEST);
    } else {
        glEnable(GL_SCISSOR_TEST);
        glScissor(m_clipRect.left(), m_resolution.height - m_clipRect.bottom() - 1, m_clipRect.width(), m_clipRect.height());
    }
    countState();
}

void Painter::applyTexture()
{
    QEN_ASSERT_GL_THREAD();
    if (m_textureId == 0)
        return;
    glBindTexture(GL_TEXTURE_2D, m_textureId);
    countState();
}

void Painter::applyAlphaWriting()
{
    QEN_ASSERT_GL_THREAD();
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, m_alphaWriting ? GL_TRUE : GL_FALSE);
    countState();
}
