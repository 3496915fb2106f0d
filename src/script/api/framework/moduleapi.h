#pragma once

namespace script {

// The script functions of g_modules.
void registerModulesApi();
// The Module class.
void registerModuleClassApi();
// Both, for hosts that run modules without the whole framework API.
void registerModuleApi();

}
