#include "app/stdext/demangle.h"

#include <cstdlib>
#include <cstring>
#include <cxxabi.h>

namespace stdext {

const char* demangle_type(const char* mangledName)
{
    // One buffer per thread instead of one per process: callers on other
    // threads cannot overwrite a name still in use.
    thread_local char buffer[1024];
    buffer[0] = '\0';
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangledName, nullptr, nullptr, &status);
    if (status == 0 && demangled) {
        std::strncpy(buffer, demangled, sizeof(buffer) - 1);
        buffer[sizeof(buffer) - 1] = '\0';
    }
    std::free(demangled);
    return buffer;
}

}
