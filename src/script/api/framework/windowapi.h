#pragma once

namespace script {

// The g_window functions that the scripts use so far.
void registerWindowApi();

}
