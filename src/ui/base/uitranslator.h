#pragma once

#include "app/const.h"

#include <string>

// Words of style files, HTML attributes and scripts to the Fw values. Every
// word yields a value: unknown ones give each translator's fallback.
namespace Fw {

AlignmentFlag translateAlignment(std::string alignment);
AlignmentFlag translatePlacement(std::string placement);
AnchorEdge translateAnchorEdge(std::string anchorEdge);
WidgetState translateState(std::string state);
AutoFocusPolicy translateAutoFocusPolicy(std::string policy);

}
