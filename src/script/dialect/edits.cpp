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
    // Short pieces are copied 16 bytes at a time: the buffer has room for
    // the excess.
    static constexpr size_t Word = 16;

    Output(std::string& out, size_t bound) : m_out(out)
    {
        m_out.resize(bound + Word);
        m_begin = m_out.data();
        m_p = m_begin;
    }
    // A piece of `from`, whose bytes up to its end may be read.
    void piece(std::string_view from, size_t begin, size_t size)
    {
        if (size == 0)
            return;
        const char* data = from.data() + begin;
        if (m_p != m_begin && isWordChar(m_p[-1]) && isWordChar(*data))
            *m_p++ = ' ';
        if (size <= Word && from.size() - begin >= Word)
            std::memcpy(m_p, data, Word);
        else
            std::memcpy(m_p, data, size);
        m_p += size;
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
    std::vector<Edit> late;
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
    // The entries stay: a later chunk overwrites them.
    if (m_edits.capacity() * sizeof(Edit) <= Spare::Keep && m_edits.capacity() > s.edits.capacity())
        s.edits = std::move(m_edits);
    if (m_text.capacity() <= Spare::Keep && m_text.capacity() > s.text.capacity()) {
        m_text.clear();
        s.text = std::move(m_text);
    }
}

void Edits::recycle(std::string&& text)
{
    Spare& s = spare();
    // Its bytes stay: the next text overwrites them, and only what it
    // needs beyond them is cleared first.
    if (text.capacity() <= Spare::Keep && text.capacity() > s.out.capacity())
        s.out = std::move(text);
}

void Edits::grow()
{
    if (!m_edits.empty()) {
        m_edits.resize(2 * m_edits.size());
        return;
    }
    Spare& s = spare();
    m_edits = std::move(s.edits);
    m_text = std::move(s.text);
    m_text.clear();
    // About one edit in every 10 bytes of a chunk written in the dialect's
    // forms, and half as many bytes of text as the chunk has.
    m_edits.resize(std::max(m_edits.size(), m_sourceSize / 8 + 16));
    m_text.reserve(m_sourceSize / 2 + 64);
}

std::string Edits::apply(std::string_view source)
{
    // The order: by position, then kind; the sequence number breaks every
    // tie, so the order is total.
    const auto before = [](const Edit& a, const Edit& b) { return a.key != b.key ? a.key < b.key : a.seq < b.seq; };
    // The parser records edits nearly in source order: an opening goes back
    // over the edits of its own expression. The edits in order stay where
    // they are; the others, in order but for the few openings of one
    // expression each, are sorted apart and merged in as the text is written.
    std::vector<Edit>& late = spare().late;
    late.clear();
    size_t kept = 0;
    for (size_t i = 0; i < m_count; ++i) {
        const Edit& edit = m_edits[i];
        if (kept == 0 || !before(edit, m_edits[kept - 1]))
            m_edits[kept++] = edit;
        else
            late.push_back(edit);
    }
    size_t budget = 8 * late.size() + 64;
    for (size_t i = 1; i < late.size(); ++i) {
        const Edit edit = late[i];
        size_t j = i;
        while (j > 0 && before(edit, late[j - 1]) && budget > 0) {
            late[j] = late[j - 1];
            --j;
            --budget;
        }
        late[j] = edit;
        if (budget == 0) {
            std::sort(late.begin(), late.end(), before);
            break;
        }
    }
    std::string out = std::move(spare().out);
    // Each edit adds its text and at most two blanks; the source at most once.
    Output o(out, source.size() + m_text.size() + 2 * m_count + 1);
    const std::string_view texts = m_text;
    uint32_t cursor = 0;
    const Edit* a = m_edits.data();
    const Edit* const aEnd = a + kept;
    const Edit* b = late.data();
    const Edit* const bEnd = b + late.size();
    while (a != aEnd || b != bEnd) {
        const Edit& e = b == bEnd || (a != aEnd && before(*a, *b)) ? *a++ : *b++;
        const uint32_t pos = e.pos();
        if (pos < cursor)
            continue;  // inside a replaced range
        o.piece(source, cursor, pos - cursor);
        o.piece(texts, e.textBegin, e.textEnd - e.textBegin);
        cursor = pos;
        if (e.kind() == Replace) {
            for (uint32_t i = pos; i < e.end; ++i)
                if (source[i] == '\n' || source[i] == '\r')
                    o.byte(source[i]);
            cursor = e.end;
        }
    }
    o.piece(source, cursor, source.size() - cursor);
    o.finish();
    if (late.capacity() * sizeof(Edit) > Spare::Keep)
        std::vector<Edit>().swap(late);
    return out;
}

}
