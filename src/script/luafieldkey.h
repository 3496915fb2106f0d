#pragma once

#include <cstdint>

// A field name of tables pushed many times, interned once per script state:
// storing under it skips measuring, hashing and looking up the name again
// for every table. For tables the engine has just made (no metamethods).
class LuaFieldKey
{
public:
    explicit constexpr LuaFieldKey(const char* name) : m_name(name) {}

    // Pops the value on top into this field of the table below it.
    void store() const;
    // Sets this field of the table on top of the stack.
    void setInteger(int64_t value) const;
    const char* name() const { return m_name; }

private:
    void pushKey() const;

    const char* m_name;
    mutable uint32_t m_stateId{ 0 };
    mutable int m_ref{ 0 };
};
