#pragma once

#include <cstdint>
#include <string_view>

// Calls of script hooks, the fields of global tables (g_app.onRun, ...): a
// function, a list of slots called until one returns true, or nil (skipped).
// While a script thread is set, a call from any other thread only logs a
// warning and calls nothing.
namespace script {

void callGlobalField(std::string_view global, std::string_view field);
void callGlobalField(std::string_view global, std::string_view field, uint16_t value);
// True when the hook answered true.
bool callGlobalFieldBool(std::string_view global, std::string_view field);

}
