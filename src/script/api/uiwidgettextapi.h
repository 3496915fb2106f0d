#pragma once

namespace script {

// The text, font and text-layout members of UIWidget under their script names.
void registerUiWidgetTextApi();

}
