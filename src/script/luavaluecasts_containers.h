#pragma once

// Bodies of the container conversions; include luavaluecasts.h instead.

#include "script/luavaluecasts.h"

#include <cstddef>
#include <utility>

namespace luavalue {

template<typename Sequence>
int pushSequence(const Sequence& values)
{
    checkStack(2);
    g_lua.createTable(static_cast<int>(values.size()), 0);
    int position = 1;
    for (const auto& value : values) {
        // A value that pushes nil leaves a hole; the next keeps its place.
        push_luavalue(value);
        g_lua.rawSeti(position++);
    }
    return 1;
}

template<typename Map>
int pushMap(const Map& values)
{
    checkStack(3);
    g_lua.newTable();
    for (const auto& [key, value] : values) {
        push_luavalue(key);
        push_luavalue(value);
        g_lua.rawSet();
    }
    return 1;
}

template<typename Tuple, size_t... I>
void pushTupleMembers(const Tuple& values, std::index_sequence<I...>)
{
    ((push_luavalue(std::get<I>(values)), g_lua.rawSeti(static_cast<int>(I) + 1)), ...);
}

// Calls add(value) for each value of the table at index that reads as T.
template<typename T, typename Add>
bool readValues(int index, Add&& add)
{
    if (!g_lua.isTable(index))
        return false;
    index = absoluteIndex(index);
    if (!hasStackRoom(3))
        return false;
    g_lua.pushNil();
    while (g_lua.next(index)) {
        T value{};
        if (luavalue_cast(-1, value))
            add(std::move(value));
        g_lua.pop();
    }
    return true;
}

// Calls add(key, value) for each pair that reads as K and V. The key is read
// from a copy: reading a number key as text must not change the key that
// the traversal goes on from.
template<typename K, typename V, typename Add>
bool readPairs(int index, Add&& add)
{
    if (!g_lua.isTable(index))
        return false;
    index = absoluteIndex(index);
    if (!hasStackRoom(4))
        return false;
    g_lua.pushNil();
    while (g_lua.next(index)) {
        V value{};
        if (luavalue_cast(-1, value)) {
            K key{};
            g_lua.pushValue(-2);
            const bool keyRead = luavalue_cast(-1, key);
            g_lua.pop();
            if (keyRead)
                add(std::move(key), std::move(value));
        }
        g_lua.pop();
    }
    return true;
}

}

template<typename T, typename A>
int push_luavalue(const std::vector<T, A>& values)
{
    return luavalue::pushSequence(values);
}

template<typename T, typename A>
int push_luavalue(const std::deque<T, A>& values)
{
    return luavalue::pushSequence(values);
}

template<typename T, typename A>
int push_luavalue(const std::list<T, A>& values)
{
    return luavalue::pushSequence(values);
}

template<typename K, typename V, typename C, typename A>
int push_luavalue(const std::map<K, V, C, A>& values)
{
    return luavalue::pushMap(values);
}

template<typename K, typename V, typename H, typename E, typename A>
int push_luavalue(const std::unordered_map<K, V, H, E, A>& values)
{
    return luavalue::pushMap(values);
}

template<typename K, typename V, typename H, typename E, typename A>
int push_luavalue(const boost::unordered_flat_map<K, V, H, E, A>& values)
{
    return luavalue::pushMap(values);
}

template<typename... T>
int push_luavalue(const std::tuple<T...>& values)
{
    luavalue::checkStack(2);
    g_lua.newTable();
    luavalue::pushTupleMembers(values, std::index_sequence_for<T...>{});
    return 1;
}

template<typename T, typename A>
bool luavalue_cast(int index, std::vector<T, A>& out)
{
    out.clear();
    return luavalue::readValues<T>(index, [&](T&& value) { out.push_back(std::move(value)); });
}

template<typename T, typename C, typename A>
bool luavalue_cast(int index, std::set<T, C, A>& out)
{
    out.clear();
    return luavalue::readValues<T>(index, [&](T&& value) { out.insert(std::move(value)); });
}

template<typename K, typename V, typename C, typename A>
bool luavalue_cast(int index, std::map<K, V, C, A>& out)
{
    out.clear();
    return luavalue::readPairs<K, V>(index, [&](K&& key, V&& value) { out.insert_or_assign(std::move(key), std::move(value)); });
}

template<typename K, typename V, typename H, typename E, typename A>
bool luavalue_cast(int index, std::unordered_map<K, V, H, E, A>& out)
{
    out.clear();
    return luavalue::readPairs<K, V>(index, [&](K&& key, V&& value) { out.insert_or_assign(std::move(key), std::move(value)); });
}
