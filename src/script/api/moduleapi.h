#pragma once

namespace script {

// The script functions of g_modules, the Module class and the module lock
// answer of g_qen.
void registerModuleApi();

}
