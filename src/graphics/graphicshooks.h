#pragma once

struct GraphicalServices;

// Fills the application's graphics hooks with g_graphics.
void connectGraphicsHooks(GraphicalServices& services);
