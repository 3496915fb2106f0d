#include "script/demangle.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace script {

std::string demangleTypeName(const char* mangledName)
{
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(mangledName, nullptr, nullptr, &status), &std::free);
    if (status != 0 || !name)
        return {};
    return name.get();
}

}
