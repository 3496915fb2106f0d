#include "script/dialect/edits.h"

#include <algorithm>

namespace dialect {

std::string Edits::apply(std::string_view source)
{
    // The sequence number breaks every tie, so the order is total and a
    // plain sort gives what a stable one would.
    std::sort(m_edits.begin(), m_edits.end(), [](const Edit& a, const Edit& b) {
        if (a.pos != b.pos)
            return a.pos < b.pos;
        if (a.kind != b.kind)
            return a.kind < b.kind;
        // Openings made later enclose the earlier ones.
        return a.kind == Opening ? a.seq > b.seq : a.seq < b.seq;
    });
    std::string out;
    out.reserve(source.size() + m_text.size());
    const std::string_view texts = m_text;
    uint32_t cursor = 0;
    for (const Edit& e : m_edits) {
        if (e.pos < cursor)
            continue;  // inside a replaced range
        out.append(source.substr(cursor, e.pos - cursor));
        out.append(texts.substr(e.textBegin, e.textEnd - e.textBegin));
        cursor = e.pos;
        if (e.kind == Replace) {
            for (uint32_t i = e.pos; i < e.end; ++i)
                if (source[i] == '\n' || source[i] == '\r')
                    out += source[i];
            cursor = e.end;
        }
    }
    out.append(source.substr(cursor));
    return out;
}

}
