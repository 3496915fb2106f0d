#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Tables with one fixed set of name keys, pushed by the thousand. A
// constructor function compiled once per script state makes them: it copies
// a template that already holds every key, so each field is one store into
// its slot, where setting the fields one by one from C inserts a new key
// each time. Every table made is new and the script's own.
class LuaTableShape
{
public:
    // Keys are Lua names, kept as given (string literals).
    LuaTableShape(std::initializer_list<const char*> keys) : m_keys(keys) {}
    explicit LuaTableShape(std::vector<const char*> keys) : m_keys(std::move(keys)) {}
    // A last field `nestedKey` that holds a table of the nested shape, made
    // in the same call from the values that follow this shape's own.
    LuaTableShape(std::vector<const char*> keys, const char* nestedKey, const LuaTableShape& nested);

    // The values make() takes.
    int size() const { return m_values; }
    // Replaces the values on top of the stack, one per key in the keys'
    // order (the nested shape's after), by the table that holds them.
    void make() const;
    // The same without moving the values: begin() before they are pushed,
    // end() after.
    void begin() const;
    void end() const;

    // Lists: rows() tables at a time are made in one call and stored at
    // list[first], list[first + 1], ..., which saves a call into the script
    // and a store from C for all but one of them. beginRows() pushes what
    // the call needs before the values of rows() tables, one after another;
    // the list is at `list`, an absolute index. endRows() leaves the stack
    // as it was before beginRows().
    int rows() const { return m_rows; }
    void beginRows(int list, int first) const;
    void endRows() const;

private:
    struct Nested
    {
        const char* key;
        std::shared_ptr<const LuaTableShape> shape;
    };
    // A function of one script state, compiled on its first use there.
    struct Compiled
    {
        uint32_t stateId{ 0 };
        int ref{ 0 };
    };

    static int rowsOf(int values);
    // Pushes the function, compiled from its text first in a new state.
    void push(Compiled& function, std::string (LuaTableShape::*text)() const) const;
    std::string maker() const;
    std::string rowFiller() const;
    // The constructor's text, its values named from v<first>.
    std::string constructor(int first) const;

    std::vector<const char*> m_keys;
    std::optional<Nested> m_nested;
    int m_values{ static_cast<int>(m_keys.size()) };
    int m_rows{ rowsOf(m_values) };
    mutable Compiled m_maker;
    mutable Compiled m_rowFiller;
};
