#include "ui/html/csstext.h"

#include "app/stdext/string.h"

namespace css::text {

std::string lower(std::string_view text)
{
    std::string out(text);
    stdext::tolower(out);
    return out;
}

bool isNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

size_t readName(std::string_view text, size_t i)
{
    while (i < text.size() && isNameChar(text[i]))
        ++i;
    return i;
}

size_t skipQuoted(std::string_view text, size_t i, bool escapes)
{
    const char quote = text[i];
    for (++i; i < text.size(); ++i) {
        if (escapes && text[i] == '\\')
            ++i;
        else if (text[i] == quote)
            return i + 1;
    }
    return text.size();
}

size_t findClose(std::string_view text, size_t i, char open, char close, bool escapes)
{
    int depth = 1;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"' || c == '\'') {
            i = skipQuoted(text, i, escapes);
            continue;
        }
        if (c == open)
            ++depth;
        else if (c == close && --depth == 0)
            return i;
        ++i;
    }
    return text.size();
}

}
