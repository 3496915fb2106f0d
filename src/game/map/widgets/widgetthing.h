#pragma once

#include "app/util/rect.h"

#include <cstdint>
#include <string>

class Thing;
class UIWidget;

// What the item, effect and missile widgets share: the widget's shader on
// its thing, and the thing drawn through a frame buffer of the current pool.
namespace widgetthing {

// A game widget's own layers around what it draws in between: the
// background (when visible at all) and the image, then border, icon and text.
void drawUnder(UIWidget& widget);
void drawOver(UIWidget& widget);

// An id outside 16 bits names no type.
uint16_t typeId(int id);
// The type's exact size with all patterns and phase 0; 0 without a type.
int exactSize(const Thing& thing);
// The name's shader, or none for an empty or unknown name.
void applyShader(Thing* thing, const std::string& name);
bool hasShader(const Thing* thing);
// A buffer of the larger of exactSize and the sprite size, the thing at its
// bottom-right corner plus its displacement, released into dest.
void drawThroughFrameBuffer(Thing& thing, int exactSize, const Rect& dest, uint8_t flip);

}
