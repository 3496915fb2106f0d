#include "graphics/graphicshooks.h"

#include "app/core/graphicalservices.h"
#include "graphics/graphics.h"

void connectGraphicsHooks(GraphicalServices& services)
{
    services.initGraphics = [] { g_graphics.init(); };
    services.terminateGraphics = [] { g_graphics.terminate(); };
    services.resizeGraphics = [](const Size& size) { g_graphics.resize(size); };
    services.viewportSize = [] { return g_graphics.getViewportSize(); };
    services.finishGpu = [] { g_graphics.finish(); };
}
