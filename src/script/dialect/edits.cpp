#include "script/dialect/edits.h"

#include <algorithm>
#include <cstring>

namespace dialect {

namespace {

// Bytes from 0x80 up are name bytes to the host, as to the lexer.
struct WordChars
{
    bool is[256] = {};
    constexpr WordChars()
    {
        for (int c = 0; c < 256; ++c)
            is[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c >= 0x80;
    }
};
constexpr WordChars Words;

bool isWordChar(char c)
{
    return Words.is[static_cast<unsigned char>(c)];
}

// Writes the pieces into a buffer sized for the worst case. Pieces meet only
// where an edit was made; two words meeting there would read as one (a
// guard's "end" right before the next statement's name), so a blank goes between.
class Output
{
public:
    Output(std::string& out, size_t bound) : m_out(out)
    {
        m_out.resize(bound);
        m_begin = m_out.data();
        m_p = m_begin;
    }
    void piece(std::string_view piece)
    {
        if (piece.empty())
            return;
        if (m_p != m_begin && isWordChar(m_p[-1]) && isWordChar(piece.front()))
            *m_p++ = ' ';
        std::memcpy(m_p, piece.data(), piece.size());
        m_p += piece.size();
    }
    void byte(char c) { *m_p++ = c; }
    void finish() { m_out.resize(static_cast<size_t>(m_p - m_begin)); }

private:
    std::string& m_out;
    char* m_begin;
    char* m_p;
};

}

// The buffers of the last translation on this thread, kept unless large:
// a fresh mapping costs a page fault for every page written.
struct Edits::Spare
{
    static constexpr size_t Keep = size_t{ 16 } << 20;
    std::vector<Edit> edits;
    std::string text;
    std::string out;
};

Edits::Spare& Edits::spare()
{
    thread_local Spare spare;
    return spare;
}

Edits::~Edits()
{
    if (m_edits.capacity() == 0)
        return;
    Spare& s = spare();
    if (m_edits.capacity() * sizeof(Edit) <= Spare::Keep && m_edits.capacity() > s.edits.capacity()) {
        m_edits.clear();
        s.edits = std::move(m_edits);
    }
    if (m_text.capacity() <= Spare::Keep && m_text.capacity() > s.text.capacity()) {
        m_text.clear();
        s.text = std::move(m_text);
    }
}

void Edits::recycle(std::string&& text)
{
    Spare& s = spare();
    if (text.capacity() <= Spare::Keep && text.capacity() > s.out.capacity()) {
        text.clear();
        s.out = std::move(text);
    }
}

void Edits::reserve()
{
    Spare& s = spare();
    m_edits = std::move(s.edits);
    m_text = std::move(s.text);
    m_edits.clear();
    m_text.clear();
    // About one edit in every 10 bytes of a chunk written in the dialect's
    // forms, and half as many bytes of text as the chunk has.
    m_edits.reserve(m_sourceSize / 8 + 16);
    m_text.reserve(m_sourceSize / 2 + 64);
}

std::string Edits::apply(std::string_view source)
{
    // The order: by position, then kind; the sequence number breaks every
    // tie, so the order is total.
    const auto before = [](const Edit& a, const Edit& b) { return a.key != b.key ? a.key < b.key : a.seq < b.seq; };
    // The parser records edits nearly in source order (an opening goes back
    // only over the edits of its own expression), so insertion costs those
    // few steps; long chains that go far back fall back to a full sort.
    size_t budget = 8 * m_edits.size() + 64;
    for (size_t i = 1; i < m_edits.size(); ++i) {
        const Edit edit = m_edits[i];
        size_t j = i;
        while (j > 0 && before(edit, m_edits[j - 1]) && budget > 0) {
            m_edits[j] = m_edits[j - 1];
            --j;
            --budget;
        }
        m_edits[j] = edit;
        if (budget == 0) {
            std::sort(m_edits.begin(), m_edits.end(), before);
            break;
        }
    }
    std::string out = std::move(spare().out);
    out.clear();
    // Each edit adds its text and at most two blanks; the source at most once.
    Output o(out, source.size() + m_text.size() + 2 * m_edits.size() + 1);
    const std::string_view texts = m_text;
    uint32_t cursor = 0;
    for (const Edit& e : m_edits) {
        const uint32_t pos = e.pos();
        if (pos < cursor)
            continue;  // inside a replaced range
        o.piece(source.substr(cursor, pos - cursor));
        o.piece(texts.substr(e.textBegin, e.textEnd - e.textBegin));
        cursor = pos;
        if (e.kind() == Replace) {
            for (uint32_t i = pos; i < e.end; ++i)
                if (source[i] == '\n' || source[i] == '\r')
                    o.byte(source[i]);
            cursor = e.end;
        }
    }
    o.piece(source.substr(cursor));
    o.finish();
    return out;
}

}
