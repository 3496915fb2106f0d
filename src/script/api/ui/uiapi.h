#pragma once

namespace script {

// The widget classes under their script names.
void registerUiApi();

}
