#include "script/dialect/edits.h"

#include <algorithm>

namespace dialect {

namespace {

// Bytes from 0x80 up are name bytes to the host, as to the lexer.
bool isWordChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// Pieces meet only where an edit was made; two words meeting there would read
// as one (a guard's "end" right before the next statement's name).
void appendPiece(std::string& out, std::string_view piece)
{
    if (!out.empty() && !piece.empty() && isWordChar(out.back()) && isWordChar(piece.front()))
        out += ' ';
    out.append(piece);
}

}

std::string Edits::apply(std::string_view source)
{
    // The sequence number breaks every tie, so the order is total.
    const auto before = [](const Edit& a, const Edit& b) {
        if (a.pos != b.pos)
            return a.pos < b.pos;
        if (a.kind != b.kind)
            return a.kind < b.kind;
        // Openings made later enclose the earlier ones.
        return a.kind == Opening ? a.seq > b.seq : a.seq < b.seq;
    };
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
    std::string out;
    out.reserve(source.size() + m_text.size() + m_edits.size());
    const std::string_view texts = m_text;
    uint32_t cursor = 0;
    for (const Edit& e : m_edits) {
        if (e.pos < cursor)
            continue;  // inside a replaced range
        appendPiece(out, source.substr(cursor, e.pos - cursor));
        appendPiece(out, texts.substr(e.textBegin, e.textEnd - e.textBegin));
        cursor = e.pos;
        if (e.kind == Replace) {
            for (uint32_t i = e.pos; i < e.end; ++i)
                if (source[i] == '\n' || source[i] == '\r')
                    out += source[i];
            cursor = e.end;
        }
    }
    appendPiece(out, source.substr(cursor));
    return out;
}

}
