#pragma once

#include <string>

namespace script {

// The readable name of a mangled type name; empty when it cannot be demangled.
std::string demangleTypeName(const char* mangledName);

}
