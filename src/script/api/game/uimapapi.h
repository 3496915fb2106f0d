#pragma once

namespace script {

// The map widget "UIMap".
void registerMapWidgetApi();
// The global viewport-edge functions over the client's map widget.
void registerViewportEdgeApi();
// g_client, the effect and missile opacities.
void registerClientApi();
// The minimap's "UIMapAnchorLayout".
void registerMapAnchorLayoutApi();

}
