#pragma once

#include <string>
#include <type_traits>
#include <typeinfo>

namespace stdext {

// The readable name of a mangled type name, at most 1023 characters; the
// empty text when it cannot be demangled. Valid until the next call on the
// same thread.
const char* demangle_type(const char* mangledName);

template<typename T>
std::string demangle_type()
{
    if constexpr (std::is_same_v<T, bool>)
        return "bool";
    else if constexpr (std::is_same_v<T, float>)
        return "float";
    else
        return demangle_type(typeid(T).name());
}

}
