#pragma once

#include <string>

// One function stored by a typed binding form: the table it went to (empty
// for the global environment), its script name, the class declaring the
// member (empty for a free function) and its type as the binding tables
// write it, e.g. "unsigned int () const".
struct LuaBinding
{
    std::string table;
    std::string name;
    std::string declaringClass;
    std::string type;

    bool operator==(const LuaBinding&) const = default;
};
