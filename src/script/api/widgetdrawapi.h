#pragma once

namespace script {

// The image, icon, colour and shader calls of widgets, and the QR-code widget.
void registerWidgetDrawApi();

}
