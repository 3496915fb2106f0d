#include "services/imagery/sources.h"

namespace qen::mapimg {

size_t ThingInfo::spriteIndex(int w, int h, int layer, int px, int py, int pz, int phase) const
{
    const int phases = animationPhases > 0 ? animationPhases : 1;
    const auto at = [](int value) { return static_cast<size_t>(value); };
    return at(w) + at(width) * (at(h) + at(height) * (at(layer) + at(layers) * (at(px) + at(patternX) * (at(py) + at(patternY) * (at(pz) + at(patternZ) * at(phase % phases))))));
}

}
