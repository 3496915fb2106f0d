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
    // A function body from its "(" (or a block from its "do") to the end of
    // its "end", with the line that "end" stands on.
    struct Span
    {
        uint32_t begin = 0;
        uint32_t end = 0;  // 0: the body holds a dialect form, or was never closed
        int endLine = 0;
    };

    // Reads the chunk up to its first dialect form, keeping the spans of
    // the blocks on the way.
    explicit Survey(std::string_view source);
    ~Survey();
    Survey(const Survey&) = delete;
    Survey& operator=(const Survey&) = delete;

    // Whether the chunk is text (no precompiled dump) without any of the
    // forms above: the host may compile it as it is.
    bool plain() const { return m_plain; }

    // The function body whose "(" (or the block whose "do") is at `begin`,
    // on `line`, when it holds no dialect form. Asked for in source order;
    // what was not read for blocks yet is read from there to the body's
    // end or its first form, so no byte is read for them twice.
    const Span* plainBody(uint32_t begin, int line);

private:
    static constexpr uint32_t NoSpan = ~0u;
    struct Spare;
    static Spare& spare();

    // Reads from p to the first form, keeping the spans of the blocks it
    // meets; in a body, also to the close of the block it began with.
    // Gives where it stopped.
    uint32_t scan(uint32_t p);
    uint32_t found(uint32_t p);
    void open(uint32_t begin, bool kept);
    bool close(uint32_t end);
    uint32_t lineEnd(uint32_t p) const;
    int countLines(uint32_t begin, uint32_t end) const;
    uint32_t number(uint32_t p);
    uint32_t comment(uint32_t p);
    uint32_t longBracket(uint32_t p);
    uint32_t shortString(uint32_t p);

    const char* m_s;
    uint32_t m_n;
    std::vector<Span> m_spans;  // by their begin
    std::vector<uint32_t> m_open;  // the open blocks' spans, NoSpan for those not kept
    size_t m_next = 0;
    uint32_t m_horizon = 0;  // where reading for blocks stopped
    bool m_inBody = false;  // a scan ends where the body it began with closes
    bool m_found = false;
    bool m_function = false;  // a "function" waits for its "("
    bool m_plain = true;
};

}
