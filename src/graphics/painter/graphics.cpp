#include "graphics/painter/graphics.h"

#include "app/core/logger.h"
#include "graphics/painter/glthread.h"
#include "graphics/textures/imagelimits.h"
#include "graphics/painter/painter.h"
#include "graphics/textures/texturemanager.h"

#include <GL/glew.h>

Graphics g_graphics;

namespace {

std::string glText(GLenum name)
{
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    return text ? text : "";
}

void readText(GLenum name, std::string& field)
{
    if (const auto* text = reinterpret_cast<const char*>(glGetString(name)))
        field = text;
}

}

void Graphics::init()
{
    GlThread::bindCurrent();
    readText(GL_VENDOR, m_vendor);
    readText(GL_RENDERER, m_renderer);
    readText(GL_VERSION, m_version);
    g_logger.info("GPU {}", glText(GL_RENDERER));
    g_logger.info("OpenGL {}", glText(GL_VERSION));

    glewExperimental = GL_TRUE;
    const GLenum result = glewInit();
    // GLEW 2.2 reports a missing GLX display on some set-ups although every
    // entry point loaded; only a failure without the core calls is fatal.
    if (result != GLEW_OK && !(result == GLEW_ERROR_NO_GLX_DISPLAY && glCreateProgram))
        g_logger.fatal("Unable to init GLEW: {}", reinterpret_cast<const char*>(glewGetErrorString(result)));

    if (GLEW_EXT_framebuffer_object && !GLEW_ARB_framebuffer_object) {
        glGenFramebuffers = glGenFramebuffersEXT;
        glDeleteFramebuffers = glDeleteFramebuffersEXT;
        glBindFramebuffer = glBindFramebufferEXT;
        glFramebufferTexture2D = glFramebufferTexture2DEXT;
        glCheckFramebufferStatus = glCheckFramebufferStatusEXT;
        glGenerateMipmap = glGenerateMipmapEXT;
    }

    glEnable(GL_BLEND);

    GLint maxTextureSize = -1;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    m_driverMaxTextureSize = maxTextureSize;
    setMaxTextureSizeLimit(m_limit);

    m_ready.store(true, std::memory_order_release);

    delete g_painter;
    g_painter = new Painter();
    g_textures.init();

    if (m_hooks.afterInit)
        m_hooks.afterInit();
}

void Graphics::terminate()
{
    if (m_hooks.beforeTerminate)
        m_hooks.beforeTerminate();
    delete g_painter;
    g_painter = nullptr;
    if (m_hooks.afterTerminate)
        m_hooks.afterTerminate();
    g_textures.terminate();
    m_ready.store(false, std::memory_order_release);
    GlThread::unbind();
}

void Graphics::resize(const Size& size)
{
    m_viewportSize.store(size);
}

void Graphics::finish()
{
    QEN_ASSERT_GL_THREAD();
    glFinish();
}

void Graphics::setMaxTextureSizeLimit(int limit)
{
    m_limit = limit;
    int size = m_driverMaxTextureSize;
    if (limit > 0 && (size <= 0 || limit < size))
        size = limit;
    m_maxTextureSize.store(size, std::memory_order_relaxed);
    ImageLimits::setMaxSide(size > 0 ? size : ImageLimits::DefaultMaxSide);
}
