#include "graphics/graphicshooks.h"

#include "app/core/graphicalservices.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/graphics.h"
#include "graphics/texturemanager.h"

void connectGraphicsHooks(GraphicalServices& services)
{
    services.initGraphics = [] { g_graphics.init(); };
    services.terminateGraphics = [] { g_graphics.terminate(); };
    services.resizeGraphics = [](const Size& size) { g_graphics.resize(size); };
    services.viewportSize = [] { return g_graphics.getViewportSize(); };
    services.finishGpu = [] { g_graphics.finish(); };
    services.pollTextures = [] { g_textures.poll(); };
    services.releaseIdleTextures = [] { g_textures.collectGarbage(); };
    services.initDrawPools = [](uint8_t spriteSize) { g_drawPool.init(spriteSize); };
    services.terminateDrawPools = [] { g_drawPool.terminate(); };
    services.isPoolFrameReady = [](DrawPoolType type) {
        const DrawPool* pool = g_drawPool.get(type);
        return pool && pool->isEnabled() && pool->isFrameReady();
    };
}
