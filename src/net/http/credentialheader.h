#pragma once

#include <string_view>

// Headers that carry credentials: hidden in logs, dropped on a redirect to
// another origin.
bool isCredentialHeader(std::string_view name);
