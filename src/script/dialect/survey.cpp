#include "script/dialect/survey.h"

#include <cstring>

namespace dialect {

namespace survey {

// What a byte may begin.
enum Class : uint8_t { Other, Name, WordStart, Digit, Dot, Minus, Arith, Less, Greater, Tilde, Mark, Quote, Bracket, LineEnd, Paren };

struct Classes
{
    Class of[256] = {};
    bool name[256] = {};
    constexpr Classes()
    {
        for (int c = 0; c < 256; ++c) {
            const bool digit = c >= '0' && c <= '9';
            name[c] = digit || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 128;
            of[c] = digit ? Digit : name[c] ? Name : Other;
        }
        // The first letters of the words the survey tells apart.
        for (char c : { 'c', 'd', 'e', 'f', 'i', 'r', 'u' })
            of[static_cast<unsigned char>(c)] = WordStart;
        of[static_cast<unsigned char>('.')] = Dot;
        of[static_cast<unsigned char>('-')] = Minus;
        for (char c : { '+', '*', '/', '%' })
            of[static_cast<unsigned char>(c)] = Arith;
        of[static_cast<unsigned char>('<')] = Less;
        of[static_cast<unsigned char>('>')] = Greater;
        of[static_cast<unsigned char>('~')] = Tilde;
        for (char c : { '!', '&', '|', '?' })
            of[static_cast<unsigned char>(c)] = Mark;
        of[static_cast<unsigned char>('"')] = Quote;
        of[static_cast<unsigned char>('\'')] = Quote;
        of[static_cast<unsigned char>('[')] = Bracket;
        of[static_cast<unsigned char>('\n')] = LineEnd;
        of[static_cast<unsigned char>('\r')] = LineEnd;
        of[static_cast<unsigned char>('(')] = Paren;
    }
};
constexpr Classes Table;

// The words that open and close blocks, as the balance of a body counts them.
enum class Word : uint8_t { None, Dialect, Function, Open, Close };

template<size_t N>
bool is(const char* s, size_t n, const char (&word)[N])
{
    return n == N - 1 && std::memcmp(s, word, N - 1) == 0;
}

Word wordOf(const char* s, size_t n)
{
    switch (s[0]) {
    case 'c': return is(s, n, "const") || is(s, n, "continue") ? Word::Dialect : Word::None;
    case 'd': return is(s, n, "do") ? Word::Open : Word::None;
    case 'e': return is(s, n, "end") ? Word::Close : Word::None;
    case 'f': return is(s, n, "function") ? Word::Function : Word::None;
    case 'i': return is(s, n, "if") ? Word::Open : Word::None;
    case 'r': return is(s, n, "repeat") ? Word::Open : Word::None;
    case 'u': return is(s, n, "until") ? Word::Close : Word::None;
    default: return Word::None;
    }
}

class Scanner
{
public:
    Scanner(std::string_view source, std::vector<Survey::Span>* spans)
        : m_s(source.data())
        , m_n(static_cast<uint32_t>(source.size()))
        , m_spans(spans)
    {
    }

    // False when a dialect form (or what stops the scan: a dump, an
    // unfinished string) was found.
    bool run()
    {
        uint32_t p = 0;
        if (m_n >= 3 && std::memcmp(m_s, "\xEF\xBB\xBF", 3) == 0)
            p = 3;
        if (p < m_n && m_s[p] == '#') {
            while (p < m_n && m_s[p] != '\n' && m_s[p] != '\r')
                ++p;
            if (p < m_n)
                p = lineEnd(p);
        }
        if (p < m_n && m_s[p] == 27)
            return false;
        const char* const text = m_s;
        const uint32_t size = m_n;
        while (p < size) {
            const unsigned char c = static_cast<unsigned char>(text[p]);
            switch (Table.of[c]) {
            case Other:
                // Blanks and the symbols that need no look: one run.
                do
                    ++p;
                while (p < size && Table.of[static_cast<unsigned char>(text[p])] == Other);
                break;
            case Name:
                do
                    ++p;
                while (p < size && Table.name[static_cast<unsigned char>(text[p])]);
                break;
            case WordStart: {
                const uint32_t begin = p;
                do
                    ++p;
                while (p < size && Table.name[static_cast<unsigned char>(text[p])]);
                word(begin, p);
                break;
            }
            case Digit:
                p = number(p);
                break;
            case Dot:
                if (p + 1 < m_n && m_s[p + 1] >= '0' && m_s[p + 1] <= '9') {
                    p = number(p);
                } else if (p + 1 < m_n && m_s[p + 1] == '.') {
                    if (p + 2 < m_n && m_s[p + 2] == '.') {
                        p += 3;
                    } else if (p + 2 < m_n && m_s[p + 2] == '=') {
                        form();
                        p += 3;
                    } else {
                        p += 2;
                    }
                } else {
                    ++p;
                }
                break;
            case Minus:
                if (p + 1 < m_n && m_s[p + 1] == '-') {
                    p = comment(p + 2);
                    if (p == 0)
                        return false;
                    break;
                }
                if (p + 1 < m_n && (m_s[p + 1] == '>' || m_s[p + 1] == '='))
                    form();
                ++p;
                break;
            case Arith:
                if (p + 1 < m_n && m_s[p + 1] == '=')
                    form();
                ++p;
                break;
            case Less:
            case Greater:
                if (p + 1 < m_n && m_s[p + 1] == m_s[p])
                    form();
                ++p;
                break;
            case Tilde:
                if (p + 1 < m_n && m_s[p + 1] == '=') {
                    p += 2;
                    break;
                }
                form();
                ++p;
                break;
            case Mark:
                form();
                ++p;
                break;
            case Quote:
                p = shortString(p);
                if (p == 0)
                    return false;
                break;
            case Bracket: {
                const uint32_t end = longBracket(p);
                if (end == 0)
                    return false;
                p = end == p ? p + 1 : end;
                break;
            }
            case LineEnd:
                p = lineEnd(p);
                break;
            case Paren:
                if (m_function) {
                    m_function = false;
                    m_open.push_back({ static_cast<uint32_t>(m_spans->size()), m_forms });
                    m_spans->push_back({ p, 0, 0 });
                }
                ++p;
                break;
            }
        }
        return m_forms == 0;
    }

private:
    static constexpr uint32_t NoSpan = ~0u;
    struct Open
    {
        uint32_t span;  // NoSpan for a block that is no function body
        uint32_t forms;
    };

    void form() { ++m_forms; }

    // A word at [begin, end) that may be one the survey tells apart.
    void word(uint32_t begin, uint32_t end)
    {
        const size_t n = end - begin;
        if (n > 8)
            return;
        switch (wordOf(m_s + begin, n)) {
        case Word::None:
            return;
        case Word::Dialect:
            form();
            return;
        case Word::Function:
            m_function = true;
            return;
        case Word::Open:
            m_open.push_back({ NoSpan, m_forms });
            return;
        case Word::Close:
            if (m_open.empty())
                return;
            if (m_open.back().span != NoSpan && m_open.back().forms == m_forms) {
                Survey::Span& span = (*m_spans)[m_open.back().span];
                span.end = end;
                span.endLine = m_line;
            }
            m_open.pop_back();
            return;
        }
    }

    // One line end from p: "\n", "\r", "\r\n" or "\n\r".
    uint32_t lineEnd(uint32_t p)
    {
        const char first = m_s[p++];
        if (p < m_n && (m_s[p] == '\n' || m_s[p] == '\r') && m_s[p] != first)
            ++p;
        ++m_line;
        return p;
    }

    // A number literal from its first digit or point, as the lexer collects it.
    uint32_t number(uint32_t p)
    {
        char xp = 'e';
        char last = m_s[p];
        if (m_s[p] == '0') {
            ++p;
            while (p < m_n && m_s[p] == '_') {
                ++p;
                form();
            }
            if (p < m_n && (m_s[p] | 0x20) == 'x')
                xp = 'p';
        }
        while (p < m_n) {
            const char c = m_s[p];
            if (Table.name[static_cast<unsigned char>(c)]) {
                if (c == '_')
                    form();
                else
                    last = c;
            } else if (c == '.' || ((c == '-' || c == '+') && (last | 0x20) == xp)) {
                last = c;
            } else {
                break;
            }
            ++p;
        }
        return p;
    }

    // After "--": a long comment or the rest of the line. 0 when unfinished.
    uint32_t comment(uint32_t p)
    {
        if (p < m_n && m_s[p] == '[') {
            const uint32_t end = longBracket(p);
            if (end != p)
                return end;
        }
        while (p < m_n && m_s[p] != '\n' && m_s[p] != '\r')
            ++p;
        return p;
    }

    // A long string or comment from its "[": the end, p when "[" opens none,
    // 0 when unfinished.
    uint32_t longBracket(uint32_t p)
    {
        uint32_t q = p + 1;
        while (q < m_n && m_s[q] == '=')
            ++q;
        if (q >= m_n || m_s[q] != '[')
            return p;
        const uint32_t level = q - p - 1;
        ++q;
        while (q < m_n) {
            const char c = m_s[q];
            if (c == ']') {
                uint32_t r = q + 1;
                while (r < m_n && m_s[r] == '=')
                    ++r;
                if (r < m_n && m_s[r] == ']' && r - q - 1 == level)
                    return r + 1;
                q = r;
            } else if (c == '\n' || c == '\r') {
                q = lineEnd(q);
            } else {
                ++q;
            }
        }
        return 0;
    }

    // A quoted string from its quote: its end, 0 when unfinished.
    uint32_t shortString(uint32_t p)
    {
        const char quote = m_s[p++];
        while (p < m_n) {
            const char c = m_s[p];
            if (c == quote)
                return p + 1;
            if (c == '\n' || c == '\r')
                return 0;
            if (c != '\\') {
                ++p;
                continue;
            }
            if (++p == m_n)
                return 0;
            const char e = m_s[p];
            if (e == '\n' || e == '\r') {
                p = lineEnd(p);
            } else if (e == 'z') {
                ++p;
                while (p < m_n && (m_s[p] == ' ' || (m_s[p] >= '\t' && m_s[p] <= '\r'))) {
                    if (m_s[p] == '\n' || m_s[p] == '\r')
                        p = lineEnd(p);
                    else
                        ++p;
                }
            } else {
                ++p;
            }
        }
        return 0;
    }

    const char* m_s;
    uint32_t m_n;
    std::vector<Survey::Span>* m_spans;
    std::vector<Open> m_open;
    uint32_t m_forms = 0;
    int m_line = 1;
    bool m_function = false;  // a "function" waits for its "("
};

}

Survey::Survey(std::string_view source)
    : m_plain(survey::Scanner(source, &m_spans).run())
{
}

const Survey::Span* Survey::plainBody(uint32_t begin)
{
    while (m_next < m_spans.size() && m_spans[m_next].begin < begin)
        ++m_next;
    if (m_next == m_spans.size() || m_spans[m_next].begin != begin || m_spans[m_next].end == 0)
        return nullptr;
    return &m_spans[m_next++];
}

}
