#pragma once

// Conversions between engine values and script values on the stack of g_lua.
// push_luavalue pushes one value and returns 1; luavalue_cast reads the value
// at an index into out and answers whether it could, never raising and never
// popping (a number read as text is replaced by its text, as Lua does).
//
// Every overload is declared here before any template body, so that templates
// over standard types (whose lookup cannot find them by argument) see all of
// them. The container bodies are in luavaluecasts_containers.h; this header
// brings them all.

#include "app/platform/platform.h"
#include "app/stdext/demangle.h"
#include "app/util/color.h"
#include "app/util/light.h"
#include "app/util/point.h"
#include "app/util/rect.h"
#include "app/util/size.h"
#include "resources/kvml/declarations.h"
#include "script/luafieldkey.h"
#include "script/declarations.h"
#include "script/luaexception.h"
#include "script/luainterface.h"
#include "script/luaobject.h"
#include "script/luaobjectuserdata.h"

#include <boost/unordered/unordered_flat_map.hpp>

#include <concepts>
#include <cstring>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace luavalue {

// The int rule: a number truncated toward zero to 64 bits (NaN and values
// outside that range give its lowest value), a numeric string converted
// first, nil 0; out holds the low 32 bits. False for every other value.
bool castInt(int index, int32_t& out);
// The number rule: numbers and numeric strings give their value, nil 0.
bool castNumber(int index, double& out);
// Unsigned 32 bits: the number rule, then the low 32 bits of the value
// truncated to 64 bits (0 outside that range and for NaN).
bool castUint32(int index, uint32_t& out);
// Unsigned 64 bits: the number rule, and only whole numbers from 0 to 2^53.
bool castUint64(int index, uint64_t& out);
// Signed 64 bits: the number rule, and only finite values of that range.
bool castInt64(int index, int64_t& out);

// A table's field (metamethods apply) by the int rule; what is no number reads 0.
int32_t intField(int table, const char* key);
bool hasField(int table, const char* key);
// Sets a field of the table on top of the stack.
void setIntField(const char* key, int32_t value);
// Pops the value on top into the field of the table below it.
void storeField(const char* key);

// The int rule for a number: truncated toward zero to 64 bits (NaN and
// values outside that range give its lowest value), then the low 32 bits.
inline int32_t numberToInt32(double value)
{
    const int64_t wide = value >= -9223372036854775808.0 && value < 9223372036854775808.0 ? static_cast<int64_t>(value)
                                                                                          : INT64_MIN;
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(wide)));
}

// A string or number at the index as text, read in place and cut at its
// first zero byte; the empty text for other values. Valid while the value
// stays on the stack.
inline std::string_view viewAt(lua_State* L, int index)
{
    size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    if (!text)
        return {};
    const void* zero = std::memchr(text, 0, length);
    return { text, zero ? static_cast<size_t>(static_cast<const char*>(zero) - text) : length };
}

// A stack index that stays valid while values are pushed.
int absoluteIndex(int index);
// Room for n more values on the stack, or a script error.
void checkStack(int n);
// Room for n more values on the stack: false when there is none.
bool hasStackRoom(int n);

template<typename T>
concept OtherInteger = std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, int>;

template<typename T>
concept OtherFloat = std::floating_point<T> && !std::same_as<T, double>;

template<typename T>
concept Enum = std::is_enum_v<T>;

// Markup nodes are no script objects; testing them first keeps the base
// test away from a node type that is only declared.
template<typename T>
concept ScriptObject = !std::same_as<std::remove_cv_t<T>, KVMLNode> && std::derived_from<T, LuaObject>;

}

// Truth values and numbers.
int push_luavalue(bool value);
int push_luavalue(int value);
int push_luavalue(double value);
bool luavalue_cast(int index, bool& out);
bool luavalue_cast(int index, int& out);
bool luavalue_cast(int index, double& out);

// Integers of other widths: up to 16 bits they push as integers, wider ones
// (and unsigned 32 bits) as numbers through double. Reads of 8 and 16 bits
// keep the low bits of the int rule.
template<luavalue::OtherInteger T>
int push_luavalue(T value)
{
    if constexpr (sizeof(T) < sizeof(int))
        return push_luavalue(static_cast<int>(value));
    else if constexpr (sizeof(T) == sizeof(int) && std::is_signed_v<T>)
        return push_luavalue(static_cast<int>(value));
    else
        return push_luavalue(static_cast<double>(value));
}

template<luavalue::OtherInteger T>
bool luavalue_cast(int index, T& out)
{
    if constexpr (sizeof(T) <= sizeof(int32_t) && (std::is_signed_v<T> || sizeof(T) < sizeof(int32_t))) {
        int32_t value;
        if (!luavalue::castInt(index, value))
            return false;
        out = static_cast<T>(value);
        return true;
    } else if constexpr (sizeof(T) == sizeof(uint32_t)) {
        uint32_t value;
        if (!luavalue::castUint32(index, value))
            return false;
        out = static_cast<T>(value);
        return true;
    } else if constexpr (std::is_unsigned_v<T>) {
        uint64_t value;
        if (!luavalue::castUint64(index, value))
            return false;
        out = static_cast<T>(value);
        return true;
    } else {
        int64_t value;
        if (!luavalue::castInt64(index, value))
            return false;
        out = static_cast<T>(value);
        return true;
    }
}

template<luavalue::OtherFloat T>
int push_luavalue(T value)
{
    return push_luavalue(static_cast<double>(value));
}

template<luavalue::OtherFloat T>
bool luavalue_cast(int index, T& out)
{
    double value;
    if (!luavalue::castNumber(index, value))
        return false;
    out = static_cast<T>(value);
    return true;
}

// Enumerations: as their underlying integer; reads keep the low bits of the
// int rule for the enumeration's width, whether or not they name a value.
template<luavalue::Enum T>
int push_luavalue(T value)
{
    return push_luavalue(static_cast<std::underlying_type_t<T>>(value));
}

template<luavalue::Enum T>
bool luavalue_cast(int index, T& out)
{
    int32_t value;
    if (!luavalue::castInt(index, value))
        return false;
    out = static_cast<T>(static_cast<std::underlying_type_t<T>>(value));
    return true;
}

// Text. A string pushes all its bytes; a null pointer pushes nil. Every value
// reads as text: strings and numbers give theirs, the rest the empty text.
int push_luavalue(std::string_view text);
int push_luavalue(const std::string& text);
int push_luavalue(const char* text);
bool luavalue_cast(int index, std::string& out);

// Engine functions become native closures.
int push_luavalue(const LuaCppFunction& function);

// Colour and geometry: tables of named integers, or their text; nil reads as
// white, the null rectangle and (0, 0).
int push_luavalue(const Color& color);
int push_luavalue(const Rect& rect);
int push_luavalue(const Point& point);
int push_luavalue(const Size& size);
int push_luavalue(const Device& device);
int push_luavalue(const Light& light);
bool luavalue_cast(int index, Color& out);
bool luavalue_cast(int index, Rect& out);
bool luavalue_cast(int index, Point& out);
bool luavalue_cast(int index, Size& out);
bool luavalue_cast(int index, Device& out);
// Only a table: its fields "intensity" and "color".
bool luavalue_cast(int index, Light& out);

// Engine objects: object userdata, nil for a null pointer. A read accepts
// object userdata and nil; an object of another class reads as null.
template<luavalue::ScriptObject T>
int push_luavalue(const std::shared_ptr<T>& object);
bool luavalue_cast(int index, LuaObjectPtr& out);
template<luavalue::ScriptObject T>
    requires(!std::same_as<T, LuaObject>)
bool luavalue_cast(int index, std::shared_ptr<T>& out);

// Markup nodes: a node pushes as the table of its children (nil for a null
// pointer); a child with a value as the scalar its text reads as. A table
// reads as a new node tree; a table that holds itself is refused.
int push_luavalue(const KVMLNodePtr& node);
// Pushes the script value of one child node: always one value.
void push_kvml_branch(const KVMLNodePtr& node);
bool luavalue_cast(int index, KVMLNodePtr& out);

// Containers: sequences become array tables, maps keyed tables, tuples array
// tables of their members.
template<typename T, typename A>
int push_luavalue(const std::vector<T, A>& values);
template<typename T, typename A>
int push_luavalue(const std::deque<T, A>& values);
template<typename T, typename A>
int push_luavalue(const std::list<T, A>& values);
template<typename K, typename V, typename C, typename A>
int push_luavalue(const std::map<K, V, C, A>& values);
template<typename K, typename V, typename H, typename E, typename A>
int push_luavalue(const std::unordered_map<K, V, H, E, A>& values);
template<typename K, typename V, typename H, typename E, typename A>
int push_luavalue(const boost::unordered_flat_map<K, V, H, E, A>& values);
template<typename... T>
int push_luavalue(const std::tuple<T...>& values);

// Reads of tables: a value that is no table is refused; elements that cannot
// be read are skipped.
template<typename T, typename A>
bool luavalue_cast(int index, std::vector<T, A>& out);
template<typename T, typename C, typename A>
bool luavalue_cast(int index, std::set<T, C, A>& out);
template<typename K, typename V, typename C, typename A>
bool luavalue_cast(int index, std::map<K, V, C, A>& out);
template<typename K, typename V, typename H, typename E, typename A>
bool luavalue_cast(int index, std::unordered_map<K, V, H, E, A>& out);

template<luavalue::ScriptObject T>
int push_luavalue(const std::shared_ptr<T>& object)
{
    if (!object) {
        g_lua.pushNil();
        return 1;
    }
    g_lua.pushObject(object);
    return 1;
}

template<luavalue::ScriptObject T>
    requires(!std::same_as<T, LuaObject>)
bool luavalue_cast(int index, std::shared_ptr<T>& out)
{
    lua_State* L = g_lua.getCurrentState();
    if (const luaobject::Userdata* data = luaobject::userdataAt(L, index)) {
        // Shares the userdata's ownership: one count, no weak-pointer lock.
        T* typed = luaobject::downcast<T>(data->object.get());
        out = typed ? std::shared_ptr<T>(data->object, typed) : nullptr;
        return true;
    }
    if (lua_isnil(L, index)) {
        out = nullptr;
        return true;
    }
    return false;
}

template<typename T>
T LuaInterface::castValue(int index)
{
    T value{};
    if (!luavalue_cast(index, value))
        throw LuaBadValueCastException(typeName(index), stdext::demangle_type<T>());
    return value;
}

#include "script/luavaluecasts_containers.h"

namespace luavalue {

// Sets a field of the table on top of the stack.
template<typename T>
void setField(const char* key, const T& value)
{
    push_luavalue(value);
    storeField(key);
}

template<typename T>
void setField(const LuaFieldKey& key, const T& value)
{
    push_luavalue(value);
    key.store();
}

} // namespace luavalue
