#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class Image;

namespace qen::mapimg {

class ScaledSpriteCache;
class StackSource;
class ThingSource;

// Paints the span x span tiles from (x0, y0) of floor z at pixelsPerTile,
// halved `halvings` times, into out as RGB rows; false (out empty) for
// parameters outside the limits.
bool renderRegion(StackSource& stacks, ThingSource& things, ScaledSpriteCache& sprites, int z, int x0, int y0, int span,
                  int pixelsPerTile, int halvings, std::vector<uint8_t>& out);

// The 256 x 256 RGBA picture a key names, black left opaque only over tiles
// that hold items; null when nothing could be painted.
std::shared_ptr<Image> makePicture(uint64_t key, StackSource& stacks, ThingSource& things, ScaledSpriteCache& sprites);

}
