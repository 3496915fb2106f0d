#pragma once

namespace script {

// The script table g_ui.
void registerUiManagerApi();

}
