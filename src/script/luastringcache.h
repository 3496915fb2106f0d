#pragma once

#include <cstdint>
#include <string_view>

// Texts pushed again and again under small numbers (a race's name under its
// id), kept per script state: pushing one again is a read and a compare
// instead of hashing and interning it, and the message that pushes it
// leaves no new string behind. A different text under a number replaces
// the one kept.
class LuaStringCache
{
public:
    // Pushes the table of kept texts; push() takes its absolute index.
    int open() const;
    // Pushes the text, kept under `key` in the table at `table`.
    void push(int table, uint32_t key, std::string_view text) const;

private:
    mutable uint32_t m_stateId{ 0 };
    mutable int m_ref{ 0 };
};
