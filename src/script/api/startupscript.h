#pragma once

#include <string>

namespace script {

// Loads a script from the virtual file system and runs it; a failure is
// logged ("Failed to load script '{}': {}") and gives false.
bool runScriptFile(const std::string& name);

}
