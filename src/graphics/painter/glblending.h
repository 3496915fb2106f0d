#pragma once

// Main thread, from a pool's draw action: blending off lets a widget write
// transparent pixels that the pools beneath show through.
void setGlBlending(bool enabled);
