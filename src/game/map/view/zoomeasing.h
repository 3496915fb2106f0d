#pragma once

namespace qen::mapimg {

// The display scale at progress t of a zoom from one scale to another:
// geometric, with a cubic ease-out.
float interpolateZoom(float from, float to, float t);

}
