#pragma once

namespace script {

// The text, font, coloured-text and text-event members of UIWidget under
// their script names.
void registerUiWidgetTextApi();

}
