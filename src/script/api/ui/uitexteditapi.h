#pragma once

namespace script {

// UITextEdit and its members under their script names.
void registerUiTextEditApi();

}
