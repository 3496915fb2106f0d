#pragma once

namespace script {

// The map widget "UIMap", its global viewport-edge functions and the
// minimap's "UIMapAnchorLayout".
void registerMapWidgetApi();

}
