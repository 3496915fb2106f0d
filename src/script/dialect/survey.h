#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace dialect {

// A quick pass over a chunk's tokens (strings and comments skipped) that
// looks for what only the dialect writes: the symbols "!", "&", "|", "?",
// "<<", ">>", "->", a "~" that begins no "~=", an operator directly
// followed by "=", "_" in a number, and the words "const" and "continue".
// Two dialect forms are only told apart by the grammar: "n ~= 1" as a
// statement and an empty statement; the host refuses both, so a text it
// refuses is handed to the full translation again.
class Survey
{
public:
    // A function body from its "(" to the end of its "end", with the line
    // that "end" stands on.
    struct Span
    {
        uint32_t begin = 0;
        uint32_t end = 0;  // 0: the body holds a dialect form, or was never closed
        int endLine = 0;
    };

    // Surveys the whole chunk, keeping the span of every function body.
    explicit Survey(std::string_view source);

    // Whether the chunk is text (no precompiled dump) without any of the
    // forms above: the host may compile it as it is.
    bool plain() const { return m_plain; }

    // The body whose "(" is at `begin`, when it holds no dialect form.
    // Bodies are asked for in source order.
    const Span* plainBody(uint32_t begin);

private:
    std::vector<Span> m_spans;
    size_t m_next = 0;
    bool m_plain;
};

}
