#include "graphics/shaders/shaderprogram.h"

#include "app/core/eventdispatcher.h"
#include "app/core/logger.h"
#include "graphics/painter/glcounters.h"
#include "graphics/painter/glthread.h"
#include "graphics/painter/graphics.h"
#include "graphics/painter/matrix3.h"

#include <GL/glew.h>

#include <algorithm>

namespace {

uint32_t g_currentProgramId = 0;

}

ShaderProgram::ShaderProgram()
{
    QEN_ASSERT_GL_THREAD();
    m_uniformLocations.fill(-1);
    m_programId = glCreateProgram();
    if (m_programId == 0)
        g_logger.fatal("Unable to create GL shader program");
}

ShaderProgram::~ShaderProgram()
{
    if (g_graphics.isReady() && m_programId != 0)
        g_mainDispatcher.addEvent([id = m_programId] { glDeleteProgram(id); });
}

uint32_t ShaderProgram::getCurrentProgramId()
{
    return g_currentProgramId;
}

bool ShaderProgram::addShader(const ShaderPtr& shader)
{
    QEN_ASSERT_GL_THREAD();
    glAttachShader(m_programId, shader->getShaderId());
    m_linked = false;
    m_linkFailed = false;
    m_shaders.push_back(shader);
    m_hash = uint64_t{ m_programId } * 0xff51afd7ed558ccdULL;
    m_hash ^= m_hash >> 33;
    return true;
}

bool ShaderProgram::addShaderFromSourceCode(uint32_t type, const std::string& source)
{
    auto shader = std::make_shared<Shader>(type);
    if (!shader->compileSourceCode(source)) {
        g_logger.error("Failed to compile shader: {}", shader->log());
        return false;
    }
    return addShader(shader);
}

bool ShaderProgram::addShaderFromSourceFile(uint32_t type, const std::string& fileName)
{
    // Read first: an unreadable file is not also reported as a compile failure.
    std::string source;
    return Shader::readSourceFile(fileName, source) && addShaderFromSourceCode(type, source);
}

void ShaderProgram::removeShader(const ShaderPtr& shader)
{
    QEN_ASSERT_GL_THREAD();
    const auto it = std::find(m_shaders.begin(), m_shaders.end(), shader);
    if (it == m_shaders.end())
        return;
    glDetachShader(m_programId, shader->getShaderId());
    m_shaders.erase(it);
    m_linked = false;
    m_linkFailed = false;
    m_hash = 0;
}

void ShaderProgram::removeAllShaders()
{
    while (!m_shaders.empty())
        removeShader(m_shaders.front());
}

uint64_t ShaderProgram::shaderRevisions() const
{
    uint64_t sum = 0;
    for (const auto& shader : m_shaders)
        sum += shader->getRevision();
    return sum;
}

bool ShaderProgram::linkFailedUnchanged() const
{
    return m_linkFailed && m_failedRevisions == shaderRevisions();
}

bool ShaderProgram::link()
{
    QEN_ASSERT_GL_THREAD();
    if (m_linked)
        return true;
    if (linkFailedUnchanged())
        return false;
    glLinkProgram(m_programId);
    ++GlCounters::get().linkCalls;
    GLint status = 0;
    glGetProgramiv(m_programId, GL_LINK_STATUS, &status);
    m_linked = status != 0;
    m_linkFailed = !m_linked;
    if (m_linked)
        return true;
    m_failedRevisions = shaderRevisions();
    g_logger.traceWarning(log());
    return false;
}

bool ShaderProgram::bind()
{
    QEN_ASSERT_GL_THREAD();
    if (m_programId == g_currentProgramId)
        return false;
    if (!m_linked && (linkFailedUnchanged() || !link()))
        return false;
    glUseProgram(m_programId);
    ++GlCounters::get().useProgramCalls;
    g_currentProgramId = m_programId;
    return true;
}

void ShaderProgram::release()
{
    QEN_ASSERT_GL_THREAD();
    if (g_currentProgramId == 0)
        return;
    g_currentProgramId = 0;
    glUseProgram(0);
    ++GlCounters::get().useProgramCalls;
}

std::string ShaderProgram::log() const
{
    QEN_ASSERT_GL_THREAD();
    GLint length = 0;
    glGetProgramiv(m_programId, GL_INFO_LOG_LENGTH, &length);
    if (length <= 1)
        return {};
    std::vector<char> buffer(static_cast<size_t>(length), 0);
    glGetProgramInfoLog(m_programId, length - 1, nullptr, buffer.data());
    return buffer.data();
}

int ShaderProgram::getAttributeLocation(const char* name) const
{
    QEN_ASSERT_GL_THREAD();
    return glGetAttribLocation(m_programId, name);
}

void ShaderProgram::bindAttributeLocation(int location, const char* name)
{
    QEN_ASSERT_GL_THREAD();
    glBindAttribLocation(m_programId, static_cast<GLuint>(location), name);
}

void ShaderProgram::bindUniformLocation(int slot, const char* name)
{
    QEN_ASSERT_GL_THREAD();
    m_uniformLocations[static_cast<size_t>(slot)] = glGetUniformLocation(m_programId, name);
}

void ShaderProgram::setUniformValue(int slot, int value)
{
    bind();
    glUniform1i(getUniformLocation(slot), value);
    ++GlCounters::get().uniformUploads;
}

void ShaderProgram::setUniformValue(int slot, float value)
{
    bind();
    glUniform1f(getUniformLocation(slot), value);
    ++GlCounters::get().uniformUploads;
}

void ShaderProgram::setUniformValue(int slot, float x, float y)
{
    bind();
    glUniform2f(getUniformLocation(slot), x, y);
    ++GlCounters::get().uniformUploads;
}

void ShaderProgram::setUniformValue(int slot, float x, float y, float z, float w)
{
    bind();
    glUniform4f(getUniformLocation(slot), x, y, z, w);
    ++GlCounters::get().uniformUploads;
}

void ShaderProgram::setUniformValue(int slot, const Matrix3& matrix)
{
    bind();
    glUniformMatrix3fv(getUniformLocation(slot), 1, GL_FALSE, matrix.data());
    ++GlCounters::get().uniformUploads;
}
