#pragma once

#include <cstdint>
#include <string>

// One step of the registration. A function store: the table it went to
// (empty for the global environment), its script name, the class declaring
// the member (empty for a free function) and its type as the binding tables
// write it, e.g. "unsigned int () const"; the untyped store leaves the type
// empty. A table or class made: its name in table, and for a class its base
// in declaringClass. member tells a member function, called through its
// functor on an object or a singleton, from a plain function stored in the
// same table.
struct LuaBinding
{
    enum class Kind : uint8_t { Function, Table, Class };

    std::string table;
    std::string name;
    std::string declaringClass;
    std::string type;
    Kind kind = Kind::Function;
    bool member = false;

    bool operator==(const LuaBinding&) const = default;
};
