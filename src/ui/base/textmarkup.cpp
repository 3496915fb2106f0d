#include "ui/base/textmarkup.h"

#include "app/stdext/exception.h"

namespace textmarkup {

Color colorOf(std::string_view text)
{
    try {
        return Color(text);
    } catch (const stdext::exception&) {
        return Color();
    }
}

bool findColorPart(std::string_view text, size_t from, ColorPart& part)
{
    while (from < text.size()) {
        const size_t open = text.find('{', from);
        if (open == std::string_view::npos)
            return false;
        const size_t close = text.find('}', open + 1);
        if (close == std::string_view::npos)
            return false;
        // The text takes at least one byte and leaves at least one for the colour.
        if (close >= open + 4) {
            const size_t comma = text.rfind(',', close - 2);
            if (comma != std::string_view::npos && comma >= open + 2) {
                size_t colorBegin = comma + 1;
                while (colorBegin < close && text[colorBegin] == ' ')
                    ++colorBegin;
                // Spaces give the last one back when nothing else is left.
                if (colorBegin == close)
                    --colorBegin;
                part.begin = open;
                part.end = close + 1;
                part.text = text.substr(open + 1, comma - open - 1);
                part.color = text.substr(colorBegin, close - colorBegin);
                return true;
            }
        }
        // Every "{" before this "}" sees the same bytes, fewer of them.
        from = close + 1;
    }
    return false;
}

bool EventSpanScanner::find(size_t from, EventSpan& span)
{
    while (from < m_text.size()) {
        const size_t open = m_text.find(EventOpen, from);
        if (open == std::string_view::npos)
            return false;
        const size_t textBegin = open + EventOpen.size();
        if (m_closeSearchedFrom == std::string_view::npos || m_closeSearchedFrom > textBegin ||
            (m_close != std::string_view::npos && m_close < textBegin)) {
            m_close = m_text.find(EventClose, textBegin);
            m_closeSearchedFrom = textBegin;
        }
        if (m_close == std::string_view::npos)
            return false;
        const std::string_view inner = m_text.substr(textBegin, m_close - textBegin);
        const size_t lineBreak = inner.find_first_of("\n\r");
        if (lineBreak == std::string_view::npos) {
            span.begin = open;
            span.end = m_close + EventClose.size();
            span.text = inner;
            return true;
        }
        // Every mark before the line break would cross it too.
        from = textBegin + lineBreak + 1;
    }
    return false;
}

}
