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

private:
    struct Nested
    {
        const char* key;
        std::shared_ptr<const LuaTableShape> shape;
    };

    void compile() const;
    // The constructor's text, its values named from v<first>.
    std::string constructor(int first) const;

    std::vector<const char*> m_keys;
    std::optional<Nested> m_nested;
    int m_values{ static_cast<int>(m_keys.size()) };
    mutable uint32_t m_stateId{ 0 };
    mutable int m_ref{ 0 };
};
