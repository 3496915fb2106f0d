#pragma once

#include <string>
#include <vector>

namespace qen::updater {

// Starts the executable with the arguments as given, in the executable's own
// folder, with this process's environment and no descriptor beyond 0 to 2.
// True once the process exists; it is not waited for. An argument vector
// needs no quoting, so every argument arrives as it is.
bool relaunchExecutable(const std::string& path, const std::vector<std::string>& arguments);

// Opens an http or https address in the user's browser at once; anything
// else is not opened. The outcome is not reported.
void openInShell(const std::string& address);

} // namespace qen::updater
