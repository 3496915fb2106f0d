#include "graphics/graphicshooks.h"

#include "app/core/graphicalservices.h"
#include "graphics/drawpool/drawpoolmanager.h"
#include "graphics/text/fontmanager.h"
#include "graphics/painter/graphics.h"
#include "graphics/textures/image.h"
#include "graphics/particles/particlemanager.h"
#include "graphics/textures/texturemanager.h"
#include "graphics/text/ttfloader.h"

#include <GL/glew.h>

#include <algorithm>

void connectGraphicsHooks(GraphicalServices& services)
{
    g_graphics.hooks().afterInit = [] { TTFLoader::init(); };
    g_graphics.hooks().afterTerminate = [] {
        g_fonts.clearFonts();
        TTFLoader::terminate();
    };
    services.updateFontScale = [] { g_fonts.refreshTTFFonts(); };
    services.initGraphics = [] { g_graphics.init(); };
    services.terminateGraphics = [] { g_graphics.terminate(); };
    services.resizeGraphics = [](const Size& size) { g_graphics.resize(size); };
    services.viewportSize = [] { return g_graphics.getViewportSize(); };
    services.finishGpu = [] { g_graphics.finish(); };
    services.pollTextures = [] { g_textures.poll(); };
    services.releaseIdleTextures = [] { g_textures.collectGarbage(); };
    services.pollParticles = [] { g_particles.poll(); };
    services.terminateParticles = [] { g_particles.terminate(); };
    services.initDrawPools = [](uint8_t spriteSize) { g_drawPool.init(spriteSize); };
    services.terminateDrawPools = [] { g_drawPool.terminate(); };
    services.drawPools = [] { g_drawPool.draw(); };
    services.resizeForegroundPool = [](const Size& size) {
        if (DrawPool* pool = g_drawPool.get(DrawPoolForeground))
            pool->resizeFrameBuffer(size);
    };
    services.readPixels = [](const Size& size) {
        std::vector<uint8_t> pixels(static_cast<size_t>(std::max(0, size.width)) * static_cast<size_t>(std::max(0, size.height)) * 4, 0);
        if (!pixels.empty())
            glReadPixels(0, 0, size.width, size.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    };
    services.savePixelsAsPng = [](const Size& size, const std::vector<uint8_t>& pixels, const std::string& fileName) {
        Image image(Size(std::max(0, size.width), std::max(0, size.height)), 4, pixels.empty() ? nullptr : pixels.data());
        image.flipVertically();
        image.fillAlpha(255);
        image.savePNG(fileName);
    };
    services.isPoolFrameReady = [](DrawPoolType type) {
        const DrawPool* pool = g_drawPool.get(type);
        return pool && pool->isEnabled() && pool->isFrameReady();
    };
}
