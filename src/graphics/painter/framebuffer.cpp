#include "graphics/painter/framebuffer.h"

#include "app/core/eventdispatcher.h"
#include "app/core/logger.h"
#include "app/core/threadpool.h"
#include "graphics/painter/glthread.h"
#include "graphics/painter/graphics.h"
#include "graphics/textures/image.h"
#include "graphics/painter/painter.h"

#include <GL/glew.h>

#include <vector>

namespace {

uint32_t g_boundFbo = 0;

}

uint32_t FrameBuffer::getBoundFbo()
{
    return g_boundFbo;
}

FrameBuffer::FrameBuffer()
{
    QEN_ASSERT_GL_THREAD();
    glGenFramebuffers(1, &m_fbo);
    if (m_fbo == 0)
        g_logger.warning("Unable to create framebuffer object");
}

FrameBuffer::~FrameBuffer()
{
    if (g_graphics.isReady() && m_fbo != 0)
        g_mainDispatcher.addEvent([fbo = m_fbo] { glDeleteFramebuffers(1, &fbo); });
}

bool FrameBuffer::resize(const Size& size)
{
    QEN_ASSERT_GL_THREAD();
    if (m_texture && m_texture->getSize() == size)
        return false;
    m_texture = std::make_shared<Texture>(size);
    m_texture->setSmooth(m_smooth);
    m_texture->setUpsideDown(true);
    m_projection = Painter::computeProjectionMatrix(size);
    m_clearCoords.clear();
    m_clearCoords.addRect(Rect(0, 0, size.width, size.height));

    internalBind();
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture->getId(), 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        g_logger.warning("Unable to setup framebuffer object");
    internalRelease();
    return true;
}

void FrameBuffer::internalBind()
{
    QEN_ASSERT_GL_THREAD();
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    m_prevBoundFbo = g_boundFbo;
    g_boundFbo = m_fbo;
}

void FrameBuffer::internalRelease()
{
    QEN_ASSERT_GL_THREAD();
    glBindFramebuffer(GL_FRAMEBUFFER, m_prevBoundFbo);
    g_boundFbo = m_prevBoundFbo;
}

void FrameBuffer::bind()
{
    // Bound before its first size: nothing to draw into yet.
    if (!m_texture)
        return;
    internalBind();
    m_bound = true;
    if (m_resetPainterOnBind)
        g_painter->resetState();
    m_savedResolution = g_painter->getResolution();
    m_savedProjection = g_painter->getProjectionMatrix();
    g_painter->setResolution(m_texture->getSize(), m_projection);
    g_painter->setAlphaWriting(m_alphaWriting);
    if (!m_clearOnBind)
        return;
    if (m_clearColor.rgba() == 0) {
        g_painter->clear(m_clearColor);
    } else {
        g_painter->setTexture(0, 0);
        g_painter->setColor(m_clearColor);
        g_painter->drawCoords(m_clearCoords, Painter::TriangleStrip);
    }
}

void FrameBuffer::release()
{
    if (!m_bound)
        return;
    m_bound = false;
    internalRelease();
    g_painter->setResolution(m_savedResolution, m_savedProjection);
}

void FrameBuffer::prepare(const Rect& dest, const Rect& src, const Color& color, uint8_t flip)
{
    if (!m_texture)
        return;
    const Size size = m_texture->getSize();
    const auto corners = [&](const Rect& rect, float& left, float& top, float& right, float& bottom) {
        if (rect.isValid()) {
            left = static_cast<float>(rect.left());
            top = static_cast<float>(rect.top());
            right = static_cast<float>(rect.right() + 1);
            bottom = static_cast<float>(rect.bottom() + 1);
        } else {
            left = top = 0;
            right = static_cast<float>(size.width);
            bottom = static_cast<float>(size.height);
        }
    };
    float l, t, r, b, u0, v0, u1, v1;
    corners(dest, l, t, r, b);
    corners(src, u0, v0, u1, v1);
    if (color.rgba() != m_clearColor.rgba())
        m_clearColor = color;
    m_drawCoords.clear();
    m_drawCoords.vertexArray().addQuad(l, t, r, b);
    if (flip == 1)
        std::swap(u0, u1);
    else if (flip == 2)
        std::swap(v0, v1);
    m_drawCoords.textureCoordArray().addQuad(u0, v0, u1, v1);
}

void FrameBuffer::draw()
{
    if (!canDraw())
        return;
    if (m_disableBlend)
        glDisable(GL_BLEND);
    g_painter->setCompositionMode(static_cast<Painter::CompositionMode>(m_compositionMode));
    g_painter->setTexture(m_texture);
    g_painter->drawCoords(m_drawCoords, Painter::TriangleStrip);
    g_painter->setCompositionMode(Painter::CompositionMode_Normal);
    if (m_disableBlend)
        glEnable(GL_BLEND);
}

TexturePtr FrameBuffer::extractTexture()
{
    if (!m_texture)
        return nullptr;
    const Size size = m_texture->getSize();
    std::vector<uint8_t> pixels(static_cast<size_t>(size.width) * size.height * 4, 0);
    internalBind();
    glReadPixels(0, 0, size.width, size.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    internalRelease();
    auto texture = std::make_shared<Texture>(std::make_shared<Image>(size, 4, pixels.data()));
    texture->setUpsideDown(true);
    return texture;
}

void FrameBuffer::doScreenshot(std::string fileName, uint16_t trimWidth, uint16_t trimHeight)
{
    if (fileName.empty())
        return;
    // The event holds the frame buffer: it may be dropped before it runs.
    g_mainDispatcher.addEvent([self = shared_from_this(), fileName = std::move(fileName), trimWidth, trimHeight] {
        if (!self->m_texture)
            return;
        const Size size = self->m_texture->getSize();
        const int width = size.width - trimWidth;
        const int height = size.height - trimHeight;
        if (width <= 0 || height <= 0) {
            g_logger.error("Can't do map screenshot: trims {}x{} leave nothing of {}x{}", trimWidth, trimHeight, size.width,
                           size.height);
            return;
        }
        auto pixels = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(width) * height * 4, 0);
        self->internalBind();
        glReadPixels(trimWidth / 3, static_cast<int>(trimHeight / 1.5), width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels->data());
        self->internalRelease();
        auto save = [width, height, pixels, fileName] {
            try {
                Image image(Size(width, height), 4, pixels->data());
                image.flipVertically();
                image.fillAlpha(255);
                image.savePNG(fileName);
            } catch (const std::exception& e) {
                g_logger.error(std::string("Can't do map screenshot: ") + e.what());
            }
        };
        if (g_threadPool)
            g_threadPool->detach(std::move(save));
        else
            save();
    });
}
