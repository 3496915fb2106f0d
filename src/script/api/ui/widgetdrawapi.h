#pragma once

namespace script {

// The image, icon, colour and shader calls of widgets.
void registerWidgetDrawApi();

}
