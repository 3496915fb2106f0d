#pragma once

#include "app/stdext/demangle.h"

#include <boost/unordered/unordered_flat_map.hpp>

#include <cstddef>
#include <deque>
#include <functional>
#include <initializer_list>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

// Type texts of bound functions in the notation of the binding tables:
// "unsigned int () const", "bool (std::string, const std::vector<std::string>&)".
// Standard types are spelled short, engine types by their demangled names.
namespace luabinder {

template<typename T>
struct type_text
{
    static std::string get()
    {
        // 64-bit counts read the same wherever int64_t is a long.
        if constexpr (std::is_same_v<T, long long> || (std::is_same_v<T, long> && sizeof(long) == 8))
            return "long long";
        else if constexpr (std::is_same_v<T, unsigned long long> || (std::is_same_v<T, unsigned long> && sizeof(long) == 8))
            return "unsigned long long";
        else
            return stdext::demangle_type<T>();
    }
};

template<typename T>
std::string typeText() { return type_text<T>::get(); }

// Each type's text is made by its own function, the joining once for all.
using TypeText = std::string (*)();
std::string joinTypeTexts(std::initializer_list<TypeText> types);

template<typename... T>
std::string typeListText()
{
    return joinTypeTexts({ &typeText<T>... });
}

template<typename T>
struct type_text<const T>
{
    static std::string get() { return "const " + typeText<T>(); }
};

template<typename T>
struct type_text<T&>
{
    static std::string get() { return typeText<T>() + "&"; }
};

template<>
struct type_text<std::string>
{
    static std::string get() { return "std::string"; }
};

template<>
struct type_text<std::string_view>
{
    static std::string get() { return "std::string_view"; }
};

#define QEN_CONTAINER_TEXT(Container, Name)                                                   \
    template<typename E, typename... Rest>                                                    \
    struct type_text<Container<E, Rest...>>                                                   \
    {                                                                                         \
        static std::string get() { return std::string(Name "<") + typeText<E>() + ">"; }      \
    };
QEN_CONTAINER_TEXT(std::vector, "std::vector")
QEN_CONTAINER_TEXT(std::deque, "std::deque")
QEN_CONTAINER_TEXT(std::list, "std::list")
QEN_CONTAINER_TEXT(std::set, "std::set")
#undef QEN_CONTAINER_TEXT

// shared_ptr takes no allocator parameter, so it cannot match the pack above.
template<typename E>
struct type_text<std::shared_ptr<E>>
{
    static std::string get() { return std::string("std::shared_ptr<") + typeText<E>() + ">"; }
};

#define QEN_MAP_TEXT(Map, Name)                                                                              \
    template<typename K, typename V, typename... Rest>                                                       \
    struct type_text<Map<K, V, Rest...>>                                                                     \
    {                                                                                                        \
        static std::string get() { return std::string(Name "<") + typeText<K>() + ", " + typeText<V>() + ">"; } \
    };
QEN_MAP_TEXT(std::map, "std::map")
QEN_MAP_TEXT(std::unordered_map, "std::unordered_map")
QEN_MAP_TEXT(boost::unordered::unordered_flat_map, "boost::unordered_flat_map")
#undef QEN_MAP_TEXT

template<typename... T>
struct type_text<std::tuple<T...>>
{
    static std::string get() { return "std::tuple<" + typeListText<T...>() + ">"; }
};

template<typename R, typename... Args>
struct type_text<std::function<R(Args...)>>
{
    static std::string get() { return "std::function<" + typeText<R>() + " (" + typeListText<Args...>() + ")>"; }
};

// A function type's parts; text() gives "R (Args...)", with " const" for a
// const member.
struct SignatureText
{
    bool isConst;
    TypeText result;
    const TypeText* arguments;
    std::size_t count;

    std::string text() const;
};

}
