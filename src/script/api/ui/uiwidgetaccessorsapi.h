#pragma once

namespace script {

// The state, property, geometry, box, colour, icon, image, draw-order and
// focus accessors of UIWidget, and its focus and input members.
void registerUiWidgetAccessorsApi();

}
