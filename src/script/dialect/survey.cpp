#include "script/dialect/survey.h"

#include "script/dialect/stopscan.h"

#include <cstring>

namespace dialect {

namespace survey {

// What a byte may begin.
enum Class : uint8_t { Other, Name, WordStart, Digit, Dot, Minus, Arith, Less, Greater, Tilde, Mark, Quote, Bracket, Paren };

struct Classes
{
    Class of[256] = {};
    bool name[256] = {};
    bool stop[256] = {};  // the bytes a scan may stop at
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
        of[static_cast<unsigned char>('(')] = Paren;
        for (int c = 0; c < 256; ++c)
            stop[c] = of[c] != Other && of[c] != Name;
    }
};
constexpr Classes Table;

// The scan steps over every byte that is no candidate: each byte it stops
// at must be one.
constexpr bool candidatesCover()
{
    for (int c = 0; c < 256; ++c) {
        const auto b = static_cast<unsigned char>(c);
        if (Table.name[c] != StopScan::nameByte(b))
            return false;
        if (Table.stop[c] && !StopScan::symbol(b) && !StopScan::wordStart(b))
            return false;
    }
    return true;
}
static_assert(candidatesCover(), "the scan would step over a byte it must look at");

// The words that open and close blocks, as the balance of a body counts them.
enum class Word : uint8_t { None, Dialect, Function, Open, Close };

template<size_t N>
bool is(const char* s, const char (&word)[N])
{
    return std::memcmp(s, word, N - 1) == 0;
}

// A name of n bytes: by its size first, so that each compare has a fixed size.
Word wordOf(const char* s, size_t n)
{
    switch (n) {
    case 2: return is(s, "do") || is(s, "if") ? Word::Open : Word::None;
    case 3: return is(s, "end") ? Word::Close : Word::None;
    case 5: return is(s, "until") ? Word::Close : is(s, "const") ? Word::Dialect : Word::None;
    case 6: return is(s, "repeat") ? Word::Open : Word::None;
    case 8: return is(s, "function") ? Word::Function : is(s, "continue") ? Word::Dialect : Word::None;
    default: return Word::None;
    }
}

}

// The lists of the last survey on this thread, kept unless large: a chunk
// after chunk then allocates nothing.
struct Survey::Spare
{
    static constexpr size_t Keep = size_t{ 4 } << 20;
    std::vector<Span> spans;
    std::vector<uint32_t> open;
};

Survey::Spare& Survey::spare()
{
    thread_local Spare spare;
    return spare;
}

Survey::~Survey()
{
    Spare& s = spare();
    if (m_spans.capacity() * sizeof(Span) <= Spare::Keep && m_spans.capacity() > s.spans.capacity())
        s.spans = std::move(m_spans);
    if (m_open.capacity() * sizeof(uint32_t) <= Spare::Keep && m_open.capacity() > s.open.capacity())
        s.open = std::move(m_open);
}

Survey::Survey(std::string_view source)
    : m_s(source.data())
    , m_n(static_cast<uint32_t>(source.size()))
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
    if (p < m_n && m_s[p] == 27) {
        m_plain = false;
        return;
    }
    // Read once for blocks from the start: the plain opening of a chunk
    // is not read again when its bodies are asked for.
    Spare& s = spare();
    m_spans = std::move(s.spans);
    m_open = std::move(s.open);
    m_spans.clear();
    m_open.clear();
    m_spans.reserve(m_n / 128 + 16);
    m_horizon = scan(p);
    m_plain = m_horizon == m_n && !m_found;
    m_inBody = true;
}

const Survey::Span* Survey::plainBody(uint32_t begin, int line)
{
    if (begin >= m_horizon) {
        // Not read for blocks yet: the body from its "(" or "do" on, up to
        // its end or its first dialect form.
        m_open.clear();
        m_found = false;
        m_function = m_s[begin] == '(';
        m_horizon = scan(begin);
    }
    while (m_next < m_spans.size() && m_spans[m_next].begin < begin)
        ++m_next;
    if (m_next == m_spans.size() || m_spans[m_next].begin != begin || m_spans[m_next].end == 0)
        return nullptr;
    Span& span = m_spans[m_next++];
    // Lines are counted only for the bodies skipped, each byte once.
    span.endLine = line + countLines(span.begin, span.end);
    return &span;
}

uint32_t Survey::scan(uint32_t p)
{
    using namespace survey;
    const char* const text = m_s;
    const uint32_t size = m_n;
    // The candidates of the 64 bytes from base.
    uint32_t base = p;
    uint64_t mask = StopScan::candidates(text, base, size);
    for (;;) {
        // Names, blanks and the symbols that need no look, stepped over.
        for (;;) {
            if (p >= size)
                return size;
            if (p - base >= 64) {
                base = p;
                mask = StopScan::candidates(text, base, size);
            }
            const uint64_t ahead = mask >> (p - base);
            if (ahead != 0) {
                p += static_cast<uint32_t>(__builtin_ctzll(ahead));
                break;
            }
            p = base + 64;
        }
        const unsigned char c = static_cast<unsigned char>(text[p]);
        switch (Table.of[c]) {
        case Other:
        case Name:
            ++p;
            break;
        case WordStart: {
            const uint32_t begin = p;
            do
                ++p;
            while (p < size && Table.name[static_cast<unsigned char>(text[p])]);
            switch (wordOf(text + begin, p - begin)) {
            case Word::None:
                break;
            case Word::Dialect:
                return found(begin);
            case Word::Function:
                m_function = true;
                break;
            case Word::Open:
                open(begin, text[begin] == 'd');
                break;
            case Word::Close:
                if (close(p))
                    return p;
                break;
            }
            break;
        }
        case Digit:
            p = number(p);
            if (m_found)
                return p;
            break;
        case Dot:
            if (p + 1 < size && text[p + 1] >= '0' && text[p + 1] <= '9') {
                p = number(p);
                if (m_found)
                    return p;
            } else if (p + 1 < size && text[p + 1] == '.') {
                if (p + 2 < size && text[p + 2] == '=')
                    return found(p);
                p += p + 2 < size && text[p + 2] == '.' ? 3 : 2;
            } else {
                ++p;
            }
            break;
        case Minus:
            if (p + 1 < size && text[p + 1] == '-') {
                p = comment(p + 2);
                if (p == 0)
                    return found(size);
                break;
            }
            if (p + 1 < size && (text[p + 1] == '>' || text[p + 1] == '='))
                return found(p);
            ++p;
            break;
        case Arith:
            if (p + 1 < size && text[p + 1] == '=')
                return found(p);
            ++p;
            break;
        case Less:
        case Greater:
            if (p + 1 < size && text[p + 1] == text[p])
                return found(p);
            ++p;
            break;
        case Tilde:
            if (p + 1 < size && text[p + 1] == '=') {
                p += 2;
                break;
            }
            return found(p);
        case Mark:
            return found(p);
        case Quote:
            p = shortString(p);
            if (p == 0)
                return found(size);
            break;
        case Bracket: {
            const uint32_t end = longBracket(p);
            if (end == 0)
                return found(size);
            p = end == p ? p + 1 : end;
            break;
        }
        case Paren:
            if (m_function) {
                m_function = false;
                open(p, true);
            }
            ++p;
            break;
        }
    }
}

uint32_t Survey::found(uint32_t p)
{
    m_found = true;
    return p;
}

void Survey::open(uint32_t begin, bool kept)
{
    m_open.push_back(kept ? static_cast<uint32_t>(m_spans.size()) : NoSpan);
    if (kept)
        m_spans.push_back({ begin, 0, 0 });
}

bool Survey::close(uint32_t end)
{
    if (m_open.empty())
        return false;
    // No form was met since the body opened: the scan stops at the first.
    if (m_open.back() != NoSpan)
        m_spans[m_open.back()].end = end;
    m_open.pop_back();
    return m_inBody && m_open.empty();
}

// One line end from p: "\n", "\r", "\r\n" or "\n\r".
uint32_t Survey::lineEnd(uint32_t p) const
{
    const char first = m_s[p++];
    if (p < m_n && (m_s[p] == '\n' || m_s[p] == '\r') && m_s[p] != first)
        ++p;
    return p;
}

int Survey::countLines(uint32_t begin, uint32_t end) const
{
    int lines = 0;
    if (!StopScan::lineFeedsOnly(m_s + begin, end - begin, lines))
        // A span ends with its "end": no line end's pair reaches past it.
        for (uint32_t p = begin; p < end;) {
            if (m_s[p] == '\n' || m_s[p] == '\r') {
                p = lineEnd(p);
                ++lines;
            } else {
                ++p;
            }
        }
    return lines;
}

// A number literal from its first digit or point, as the lexer collects it.
uint32_t Survey::number(uint32_t p)
{
    using namespace survey;
    char xp = 'e';
    char last = m_s[p];
    if (m_s[p] == '0') {
        ++p;
        if (p < m_n && m_s[p] == '_')
            return found(p);
        if (p < m_n && (m_s[p] | 0x20) == 'x')
            xp = 'p';
    }
    while (p < m_n) {
        const char c = m_s[p];
        if (c == '_')
            return found(p);
        if (Table.name[static_cast<unsigned char>(c)] || c == '.' || ((c == '-' || c == '+') && (last | 0x20) == xp))
            last = c;
        else
            break;
        ++p;
    }
    return p;
}

// After "--": a long comment or the rest of the line. 0 when unfinished.
uint32_t Survey::comment(uint32_t p)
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
uint32_t Survey::longBracket(uint32_t p)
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
        } else {
            ++q;
        }
    }
    return 0;
}

// A quoted string from its quote: its end, 0 when unfinished.
uint32_t Survey::shortString(uint32_t p)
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
            while (p < m_n && (m_s[p] == ' ' || (m_s[p] >= '\t' && m_s[p] <= '\r')))
                ++p;
        } else {
            ++p;
        }
    }
    return 0;
}

}
