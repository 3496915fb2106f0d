#include "graphics/shaders/shader.h"

#include "app/core/eventdispatcher.h"
#include "app/core/logger.h"
#include "graphics/painter/glthread.h"
#include "graphics/painter/graphics.h"
#include "resources/resourcemanager.h"

#include <GL/glew.h>

#include <vector>

Shader::Shader(uint32_t type) : m_shaderType(type)
{
    QEN_ASSERT_GL_THREAD();
    m_shaderId = glCreateShader(type);
    if (m_shaderId == 0)
        g_logger.fatal("Unable to create GL shader");
}

Shader::~Shader()
{
    if (g_graphics.isReady() && m_shaderId != 0)
        g_mainDispatcher.addEvent([id = m_shaderId] { glDeleteShader(id); });
}

bool Shader::compileSourceCode(const std::string& source)
{
    QEN_ASSERT_GL_THREAD();
    const std::string text = std::string(Prefix) + source;
    const char* pointer = text.c_str();
    glShaderSource(m_shaderId, 1, &pointer, nullptr);
    glCompileShader(m_shaderId);
    ++m_revision;
    GLint status = GL_FALSE;
    glGetShaderiv(m_shaderId, GL_COMPILE_STATUS, &status);
    return status == GL_TRUE;
}

bool Shader::readSourceFile(const std::string& fileName, std::string& source)
{
    try {
        source = g_resources.readFileContents(fileName);
    } catch (const std::exception& e) {
        g_logger.error("Unable to load shader source form file '{}': {}", fileName, e.what());
        return false;
    }
    return true;
}

bool Shader::compileSourceFile(const std::string& fileName)
{
    std::string source;
    return readSourceFile(fileName, source) && compileSourceCode(source);
}

std::string Shader::log() const
{
    QEN_ASSERT_GL_THREAD();
    GLint length = 0;
    glGetShaderiv(m_shaderId, GL_INFO_LOG_LENGTH, &length);
    if (length <= 1)
        return {};
    std::vector<char> buffer(static_cast<size_t>(length), 0);
    glGetShaderInfoLog(m_shaderId, length - 1, nullptr, buffer.data());
    return buffer.data();
}
