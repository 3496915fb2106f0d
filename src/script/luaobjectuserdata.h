#pragma once

#include "app/core/luaobject.h"

#include <lua.hpp>

#include <cstddef>
#include <limits>
#include <type_traits>
#include <typeinfo>

namespace luaobject {

// What an object userdata holds. The tag comes first: only the host writes
// it, so a foreign userdata given one of our metatables (debug.setmetatable)
// is still refused, with no metatable lookup at all.
struct Userdata
{
    const void* tag;
    LuaObjectPtr object;
};

extern const char UserdataTag;

// The object userdata at the index, or null for any other value.
inline Userdata* userdataAt(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TUSERDATA || lua_objlen(L, index) != sizeof(Userdata))
        return nullptr;
    auto* data = static_cast<Userdata*>(lua_touserdata(L, index));
    return data->tag == &UserdataTag ? data : nullptr;
}

// The object as a T, null when it is none. The offset of T within an object
// is fixed by its dynamic type, so one run-time cast per new type suffices.
template<typename T>
T* downcast(LuaObject* object)
{
    if constexpr (std::is_same_v<T, LuaObject>) {
        return object;
    } else {
        if (!object)
            return nullptr;
        constexpr ptrdiff_t NotA = std::numeric_limits<ptrdiff_t>::min();
        thread_local const std::type_info* lastType = nullptr;
        thread_local ptrdiff_t lastOffset = NotA;
        const std::type_info& type = typeid(*object);
        if (lastType != &type && (!lastType || *lastType != type)) {
            T* cast = dynamic_cast<T*>(object);
            lastOffset = cast ? reinterpret_cast<char*>(cast) - reinterpret_cast<char*>(object) : NotA;
            lastType = &type;
        }
        if (lastOffset == NotA)
            return nullptr;
        return reinterpret_cast<T*>(reinterpret_cast<char*>(object) + lastOffset);
    }
}

}
