#include "script/dialect/edits.h"

#include <algorithm>
#include <stdexcept>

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
    // Pieces are copied 16 bytes at a time where the bytes past their end
    // may be read: the buffer has room for the excess.
    static constexpr size_t Block = 16;

    Output(std::string& out, size_t bound) : m_out(out)
    {
        // A recycled text's bytes are overwritten, not cleared first.
        if (m_out.size() < bound + Block)
            m_out.resize(bound + Block);
        m_begin = m_out.data();
        m_p = m_begin;
    }
    // A nonempty piece; up to 15 bytes past its end are read when `wide`.
    void piece(const char* data, size_t size, bool wide)
    {
        // The blank is stored either way, and kept only where it belongs.
        *m_p = ' ';
        m_p += m_lastWord & isWordChar(*data);
        if (wide) {
            std::memcpy(m_p, data, Block);
            if (size > Block) [[unlikely]] {
                for (size_t i = Block; i < size; i += Block)
                    std::memcpy(m_p + i, data + i, Block);
            }
        } else {
            std::memcpy(m_p, data, size);
        }
        m_p += size;
        m_lastWord = isWordChar(data[size - 1]);
    }
    void lineEnd(char c)
    {
        *m_p++ = c;
        m_lastWord = false;
    }
    void finish() { m_out.resize(static_cast<size_t>(m_p - m_begin)); }

private:
    std::string& m_out;
    char* m_begin;
    char* m_p;
    bool m_lastWord = false;
};

bool isLineEnd(char c)
{
    return static_cast<unsigned char>(c) <= '\r' && (c == '\n' || c == '\r');
}

}

// The buffers of the last translation on this thread, kept unless large:
// a fresh mapping costs a page fault for every page written.
struct Edits::Spare
{
    static constexpr size_t Keep = size_t{ 16 } << 20;
    RawBuffer<Edit> edits;
    RawBuffer<uint32_t> ends;
    RawBuffer<Edit> late;
    RawBuffer<char> text;
    std::string out;
};

Edits::Spare& Edits::spare()
{
    thread_local Spare spare;
    return spare;
}

Edits::~Edits()
{
    if (m_edits.size() == 0)
        return;
    Spare& s = spare();
    // The entries and texts stay: a later chunk overwrites them.
    if (m_edits.size() * sizeof(Edit) <= Spare::Keep && m_edits.size() > s.edits.size()) {
        s.edits = std::move(m_edits);
        s.ends = std::move(m_ends);
    }
    if (m_text.size() <= Spare::Keep && m_text.size() > s.text.size())
        s.text = std::move(m_text);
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
    if (m_edits.size() != 0) {
        // The sequence numbers must fit their bits in the key.
        if (m_edits.size() > SeqMask / 2)
            throw std::length_error("too many edits in one chunk");
        m_edits.resize(2 * m_edits.size(), m_count);
        m_ends.resize(m_edits.size(), m_count);
        return;
    }
    Spare& s = spare();
    m_edits = std::move(s.edits);
    m_ends = std::move(s.ends);
    m_text = std::move(s.text);
    // About one edit in every 10 bytes of a chunk written in the dialect's
    // forms, and two thirds as many bytes of text as the chunk has.
    const size_t edits = std::min<size_t>(m_sourceSize / 8 + 16, SeqMask);
    if (m_edits.size() < edits) {
        m_edits.resize(edits, 0);
        m_ends.resize(edits, 0);
    }
    if (m_text.size() < m_sourceSize / 3 * 2 + 64)
        growText(m_sourceSize / 3 * 2 + 64);
}

void Edits::growText(size_t size)
{
    m_text.resize(std::max(2 * m_text.size(), m_textSize + size + TextSlack), m_textSize);
}

std::string Edits::apply(std::string_view source)
{
    // One more entry than the edits, for the merge's end mark.
    if (m_count == m_edits.size())
        grow();
    // The parser records edits nearly in source order: an opening goes back
    // over the edits of its own expression. The edits in order stay where
    // they are; the others, in order but for the few openings of one
    // expression each, are sorted apart and merged in as the text is written.
    // The sort's run starts after a key below every late edit's: the first
    // edit is never late, and a later one's key is never 0.
    RawBuffer<Edit>& lateBuffer = spare().late;
    if (lateBuffer.size() < m_count + 2)
        lateBuffer.resize(m_count + 2, 0);
    Edit* const late = lateBuffer.data() + 1;
    late[-1].key = 0;
    Edit* lateEnd = late;
    Edit* keptEnd = m_edits.data();
    uint64_t last = 0;
    for (const Edit *e = m_edits.data(), *end = e + m_count; e != end; ++e) {
        if (e->key < last) {
            *lateEnd++ = *e;
            continue;
        }
        last = e->key;
        *keptEnd++ = *e;
    }
    // Sorted by insertion while that stays cheap.
    const auto lateCount = static_cast<ptrdiff_t>(lateEnd - late);
    ptrdiff_t budget = 8 * lateCount + 64;
    for (Edit* e = late + 1; e < lateEnd; ++e) {
        const Edit edit = *e;
        Edit* to = e;
        for (; edit.key < to[-1].key; --to)
            to[0] = to[-1];
        *to = edit;
        budget -= e - to;
        if (budget < 0) {
            std::sort(late, lateEnd, [](const Edit& x, const Edit& y) { return x.key < y.key; });
            break;
        }
    }
    // Both runs end in a key above every edit's: a kind's bits are never 3.
    keptEnd->key = ~uint64_t{ 0 };
    lateEnd->key = ~uint64_t{ 0 };

    std::string out = std::move(spare().out);
    // Each edit adds its text and at most two blanks; the source at most once.
    Output o(out, source.size() + m_textSize + 2 * m_count + 1);
    const char* const src = source.data();
    const char* const texts = m_text.data();
    const uint32_t* const ends = m_ends.data();
    // A piece of the source ending before this may be read in blocks.
    const uint32_t wideEnd = source.size() >= Output::Block ? static_cast<uint32_t>(source.size() - Output::Block + 1) : 0;
    uint32_t cursor = 0;
    const auto write = [&](const Edit& e) {
        // Read before any byte is written: a store to the text may alias them.
        const uint64_t key = e.key;
        const uint32_t textBegin = e.textBegin;
        const uint32_t textEnd = e.textEnd;
        const auto pos = static_cast<uint32_t>(key >> 32);
        if (pos < cursor)
            return;  // inside a replaced range
        if (pos != cursor)
            o.piece(src + cursor, pos - cursor, pos < wideEnd);
        if (textEnd != textBegin)
            o.piece(texts + textBegin, textEnd - textBegin, true);
        cursor = pos;
        // Of the kinds only a replacement has the key's top kind bit.
        if (static_cast<uint32_t>(key) >> (SeqBits + 1)) {
            const uint32_t end = ends[key & SeqMask];
            for (const char *c = src + pos, *stop = src + end; c < stop; ++c)
                if (isLineEnd(*c))
                    o.lineEnd(*c);
            cursor = end;
        }
    };
    // One loop takes the next edit of either run, the text written at a
    // single place: a late edit comes every few edits, and leaving and
    // entering an inner loop for each costs more than the compare saves.
    // A run's end mark stops it while the other goes on.
    const Edit* a = m_edits.data();
    const Edit* b = late;
    for (size_t n = static_cast<size_t>(keptEnd - a) + static_cast<size_t>(lateCount); n != 0; --n) {
        const bool fromA = a->key < b->key;
        const Edit* e = fromA ? a : b;
        a += fromA;
        b += !fromA;
        write(*e);
    }
    if (cursor != source.size())
        o.piece(src + cursor, source.size() - cursor, false);
    o.finish();
    if (lateBuffer.size() * sizeof(Edit) > Spare::Keep)
        lateBuffer = RawBuffer<Edit>();
    return out;
}

}
