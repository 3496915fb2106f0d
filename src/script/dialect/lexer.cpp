#include "script/dialect/lexer.h"

#include "script/dialect/chunkname.h"
#include "script/dialect/numberscan.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace dialect {

namespace {

constexpr const char* TokenNames[] = {
    "and", "break", "const", "continue", "do", "else", "elseif", "end", "false", "for", "function",
    "goto", "if", "in", "local", "nil", "not", "or", "repeat", "return", "then", "true", "until",
    "while", "..", "...", "==", ">=", "<=", "~=", "?.", "??", "<<", ">>", "~>>", "&&", "||", "!=",
    "->", "::", "<number>", "<name>", "<string>", "<eof>",
};

// The byte classes of the host's lexer.
enum : unsigned char {
    NameByte = 1,  // bytes from 128 up belong to names
    HexByte = 2,
    SpaceByte = 4,
    NumberByte = 8,  // may follow a number's digits in its literal
    BreakByte = 16   // ends a string's plain run: an escape or a line end
};

// What a byte starts, for the scan's dispatch.
enum class Start : uint8_t {
    Other, Blank, Newline, Name, Digit, Single, Quote, Dot, Bracket, Equals, Less, Greater, Colon, Amp, Bar, Question,
    Bang, Minus, Tilde
};

struct CharTable
{
    unsigned char bits[256] = {};
    Start start[256] = {};
    // A hexadecimal digit's value, 16 for any other byte.
    unsigned char hex[256] = {};
    constexpr CharTable()
    {
        for (int c = 0; c < 256; ++c) {
            const bool digit = c >= '0' && c <= '9';
            const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            const bool name = digit || alpha || c == '_' || c >= 128;
            const bool hexLetter = (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
            // Tokens of one character that no other character extends.
            const bool single = c == '(' || c == ')' || c == '{' || c == '}' || c == ']' || c == ',' || c == ';' || c == '+'
                                || c == '*' || c == '/' || c == '%' || c == '^' || c == '#';
            const bool space = c == ' ' || (c >= '\t' && c <= '\r');
            bits[c] = (name ? NameByte : 0) | (digit || hexLetter ? HexByte : 0) | (space ? SpaceByte : 0)
                      | (name || c == '.' ? NumberByte : 0) | (c == '\\' || c == '\n' || c == '\r' ? BreakByte : 0);
            hex[c] = static_cast<unsigned char>(digit ? c - '0' : hexLetter ? (c | 0x20) - 'a' + 10 : 16);
            start[c] = c == '\t'              ? Start::Blank
                       : c == '\n' || c == '\r' ? Start::Newline
                       : digit                 ? Start::Digit
                       : name                  ? Start::Name
                       : single                ? Start::Single
                       : c == '"' || c == '\'' ? Start::Quote
                       : c == '.'              ? Start::Dot
                       : c == '['              ? Start::Bracket
                       : c == '='              ? Start::Equals
                       : c == '<'              ? Start::Less
                       : c == '>'              ? Start::Greater
                       : c == ':'              ? Start::Colon
                       : c == '&'              ? Start::Amp
                       : c == '|'              ? Start::Bar
                       : c == '?'              ? Start::Question
                       : c == '!'              ? Start::Bang
                       : c == '-'              ? Start::Minus
                       : c == '~'              ? Start::Tilde
                                               : Start::Other;
        }
    }
};
constexpr CharTable Chars;

inline bool isIdent(int c) { return c >= 0 && (Chars.bits[c] & NameByte); }
inline bool isDigit(int c) { return c >= '0' && c <= '9'; }
inline bool isHex(int c) { return c >= 0 && (Chars.bits[c] & HexByte); }
inline bool isSpace(int c) { return c >= 0 && (Chars.bits[c] & SpaceByte); }

// The reserved words by a perfect hash of their bytes as one little-endian
// word: a name is one load, a multiply and one comparison away from its code.
struct KeywordTable
{
    static constexpr uint64_t Multiplier = 0xea5a5788b5f63c9fULL;
    static constexpr int Shift = 59;
    struct Entry
    {
        uint64_t word = 0;
        int token = TK_name;
    };
    // The first `n` bytes of a word.
    static constexpr uint64_t Masks[9] = {
        0, 0xFF, 0xFFFF, 0xFFFFFF, 0xFFFFFFFF, 0xFFFFFFFFFF, 0xFFFFFFFFFFFF, 0xFFFFFFFFFFFFFF, ~0ULL,
    };
    Entry slots[32] = {};
    bool collides = false;
    static constexpr uint64_t pack(const char* s, size_t n)
    {
        uint64_t w = 0;
        for (size_t i = 0; i < n; ++i)
            w |= static_cast<uint64_t>(static_cast<unsigned char>(s[i])) << (8 * i);
        return w;
    }
    static constexpr unsigned slot(uint64_t word) { return static_cast<unsigned>((word * Multiplier) >> Shift); }
    constexpr KeywordTable()
    {
        for (int t = TK_and; t <= TK_while; ++t) {
            const char* const name = TokenNames[t - TK_and];
            size_t n = 0;
            while (name[n] != 0)
                ++n;
            Entry& e = slots[slot(pack(name, n))];
            collides = collides || e.token != TK_name;
            e = { pack(name, n), t };
        }
    }
};
constexpr KeywordTable Keywords;
static_assert(!Keywords.collides, "the reserved words need another multiplier");

static_assert(std::endian::native == std::endian::little, "a name's first bytes are read as one word");

// The name from `s`, `n` bytes long, with eight bytes readable from `s`.
inline int keywordOfWide(const char* s, size_t n)
{
    if (n - 2 > 6)
        return TK_name;
    uint64_t w;
    std::memcpy(&w, s, 8);
    w &= KeywordTable::Masks[n];
    const KeywordTable::Entry& e = Keywords.slots[KeywordTable::slot(w)];
    return e.word == w ? e.token : TK_name;
}

// The name from `s`, `n` bytes long, with `bytesLeft` bytes of the source from `s` on.
inline int keyword(const char* s, size_t n, size_t bytesLeft)
{
    if (bytesLeft >= 8)
        return keywordOfWide(s, n);
    if (n < 2)
        return TK_name;
    const uint64_t w = KeywordTable::pack(s, n);
    const KeywordTable::Entry& e = Keywords.slots[KeywordTable::slot(w)];
    return e.word == w ? e.token : TK_name;
}

}

const char* tokenName(int token)
{
    return TokenNames[token - TK_and];
}

Lexer::Lexer(std::string_view source, std::string_view chunkName)
    : m_source(source)
    , m_chunkName(chunkName)
    , m_size(static_cast<uint32_t>(source.size()))
{
    if (m_size >= 3 && static_cast<unsigned char>(source[0]) == 0xEF && static_cast<unsigned char>(source[1]) == 0xBB
        && static_cast<unsigned char>(source[2]) == 0xBF)
        m_p = 3;
    if (cur() == '#') {
        while (cur() != -1 && !atEol())
            ++m_p;
        if (cur() != -1)
            newline();
    }
    m_binary = cur() == 27;
    m_codeStart = m_p;
    m_tok.token = TK_eof;
    // The last byte that ends a run of blanks or of name bytes, and no
    // nearer to the end than eight bytes: a name's first eight are read at once.
    uint32_t last = m_size;
    auto runs = [](char c) { return isIdent(static_cast<unsigned char>(c)) || c == ' ' || c == '\t'; };
    while (last > 0 && runs(source[last - 1]))
        --last;
    m_stop = last == 0 || m_size < 8 ? 0 : std::min(last - 1, m_size - 8);
}

void Lexer::newline()
{
    const int old = cur();
    ++m_p;
    if (atEol() && cur() != old)
        ++m_p;
    ++m_line;
}

void Lexer::nextAfterEquals()
{
    m_p = m_tok.end + 1;
    m_hasAhead = false;
    next();
}

int Lexer::lookahead()
{
    // The scan writes the current token: it moves to the look-ahead's place.
    const Scanned current = m_tok;
    scan();
    m_ahead = m_tok;
    m_tok = current;
    m_hasAhead = true;
    return m_ahead.token;
}

int Lexer::skipEquals()
{
    const int s = cur();
    int count = 0;
    ++m_p;
    while (cur() == '=') {
        ++m_p;
        ++count;
    }
    return cur() == s ? count : -count - 1;
}

// A name or reserved word from `p`, its first byte.
inline void Lexer::scanName(Scanned& out, uint32_t p)
{
    const char* const text = m_source.data();
    out.begin = p;
    do
        ++p;
    while (p < m_size && (Chars.bits[static_cast<unsigned char>(text[p])] & NameByte));
    m_p = p;
    out.end = p;
    out.token = keyword(text + out.begin, p - out.begin, m_size - out.begin);
}

// The usual tokens, between blanks and line ends, are read here while
// they begin before m_stop: each has eight bytes to look at, and each loop
// over blanks, names or digits ends on the last byte that ends them at the
// latest. The others, and all at the end, scanToken reads from the same
// position.
void Lexer::scan()
{
    // The hot loops work on locals: a store through the source's bytes
    // could otherwise alias the position member.
    const char* const text = m_source.data();
    const char* const stop = text + m_stop;
    const char* q = text + m_p;
    while (q < stop) {
        while (*q == ' ')
            ++q;
        if (q >= stop)
            break;
        const unsigned char c = static_cast<unsigned char>(*q);
        const Start start = Chars.start[c];
        if (start == Start::Name) {
            const char* e = q;
            do
                ++e;
            while (Chars.bits[static_cast<unsigned char>(*e)] & NameByte);
            const uint32_t begin = static_cast<uint32_t>(q - text);
            take(keywordOfWide(q, static_cast<size_t>(e - q)), begin, static_cast<uint32_t>(e - text));
            return;
        }
        if (start == Start::Single) {
            take(c, static_cast<uint32_t>(q - text), static_cast<uint32_t>(q + 1 - text));
            return;
        }
        if (start == Start::Digit) {
            scanNumberAt(static_cast<uint32_t>(q - text));
            return;
        }
        const unsigned char c2 = static_cast<unsigned char>(q[1]);
        int token = c;
        uint32_t length = 1;
        // A symbol of two characters when the second is `second`.
        auto pair = [&](char second, int code) {
            if (c2 == static_cast<unsigned char>(second)) {
                token = code;
                length = 2;
            }
        };
        switch (start) {
        case Start::Blank:
            ++q;
            continue;
        case Start::Newline:
            // A line end is one byte or a pair of two different ones.
            q += (c2 == '\n' || c2 == '\r') && c2 != c ? 2 : 1;
            ++m_line;
            continue;
        case Start::Quote:
            scanStringAt(static_cast<uint32_t>(q - text));
            return;
        case Start::Dot:
            if (c2 == '.') {
                token = q[2] == '.' ? TK_dots : TK_concat;
                length = q[2] == '.' ? 3 : 2;
            } else if (isDigit(c2)) {
                token = 0;
            }
            break;
        case Start::Bracket:
            // A long string, or its malformed opening.
            if (c2 == '[' || c2 == '=')
                token = 0;
            break;
        case Start::Equals:
            pair('=', TK_eq);
            break;
        case Start::Less:
            pair('=', TK_le);
            pair('<', TK_shl);
            break;
        case Start::Greater:
            pair('=', TK_ge);
            pair('>', TK_shr);
            break;
        case Start::Colon:
            pair(':', TK_label);
            break;
        case Start::Amp:
            pair('&', TK_andand);
            break;
        case Start::Bar:
            pair('|', TK_oror);
            break;
        case Start::Question:
            pair('.', TK_safe);
            pair('?', TK_coalesce);
            break;
        case Start::Bang:
            pair('=', TK_bangeq);
            break;
        case Start::Minus:
            if (c2 == '-') {
                // A line comment; a long one is read below.
                if (q[2] == '[') {
                    token = 0;
                    break;
                }
                const char* const end = text + m_size;
                q += 2;
                while (q < end && *q != '\n' && *q != '\r')
                    ++q;
                continue;
            }
            pair('>', TK_arrow);
            break;
        case Start::Tilde:
            if (c2 == '>') {
                // "~>" must be "~>>": the error is made below.
                token = q[2] == '>' ? TK_sar : 0;
                length = 3;
            } else {
                pair('=', TK_ne);
            }
            break;
        case Start::Name:
        case Start::Single:
        case Start::Digit:
        case Start::Other:
            token = 0;
            break;
        }
        if (token == 0)
            break;
        const uint32_t begin = static_cast<uint32_t>(q - text);
        take(token, begin, begin + length);
        return;
    }
    m_p = static_cast<uint32_t>(q - text);
    scanToken(m_tok);
}

// The number from `p`, before m_stop. A short decimal or hexadecimal
// integer that no other number character follows is exact in a double and
// read here, its underscores dropped; scanToken reads the others. Out of
// line, as the string's below, so that the scan of the usual tokens keeps
// to few registers.
[[gnu::noinline]] void Lexer::scanNumberAt(uint32_t p)
{
    const char* const text = m_source.data();
    const char* q = text + p;
    const char* first = q;
    uint64_t v = 0;
    size_t marks = 0;
    unsigned char c;
    if (q[0] == '0' && (q[1] | 0x20) == 'x') {
        // The "x" is a name byte, so the byte after it stands before the last that ends names.
        first = q += 2;
        for (;; ++q) {
            c = static_cast<unsigned char>(*q);
            const unsigned d = Chars.hex[c];
            if (d < 16)
                v = v * 16 + d;
            else if (c == '_')
                ++marks;
            else
                break;
        }
    } else {
        for (;; ++q) {
            c = static_cast<unsigned char>(*q);
            const uint64_t d = static_cast<uint64_t>(c) - '0';
            if (d < 10)
                v = v * 10 + d;
            else if (c == '_')
                ++marks;
            else
                break;
        }
    }
    // From one to thirteen digits.
    if (static_cast<size_t>(q - first) - marks - 1 > 12 || (Chars.bits[c] & NumberByte)) {
        m_p = p;
        scanToken(m_tok);
        return;
    }
    take(TK_number, p, static_cast<uint32_t>(q - text));
    m_tok.kind = NumberKind::Plain;
    m_tok.underscore = marks != 0;
    // The value is exact, and positive as a signed one.
    m_tok.number = static_cast<double>(static_cast<int64_t>(v));
}

// The string from `p`, before m_stop: one without escapes or line ends is
// read here; scanToken reads the others, and their errors.
[[gnu::noinline]] void Lexer::scanStringAt(uint32_t p)
{
    const char* const text = m_source.data();
    const char* const end = text + m_size;
    const char delim = text[p];
    const char* e = text + p + 1;
    while (e < end && *e != delim && !(Chars.bits[static_cast<unsigned char>(*e)] & BreakByte))
        ++e;
    if (e < end && *e == delim) {
        take(TK_string, p, static_cast<uint32_t>(e + 1 - text));
        return;
    }
    m_p = p;
    scanToken(m_tok);
}

// Out of line, so that the scan of names and one-character tokens pays
// none of its frame.
[[gnu::noinline]] void Lexer::scanToken(Scanned& out)
{
    const char* const text = m_source.data();
    const uint32_t size = m_size;
    for (;;) {
        uint32_t p = m_p;
        while (p < size && (text[p] == ' ' || text[p] == '\t'))
            ++p;
        m_p = p;
        const int c = p < size ? static_cast<unsigned char>(text[p]) : -1;
        out.begin = p;
        if (isIdent(c)) {
            if (isDigit(c)) {
                scanNumber(out);
                return;
            }
            scanName(out, p);
            return;
        }
        int token = c;
        switch (c) {
        case '\n':
        case '\r':
            newline();
            continue;
        case ' ':
        case '\t':
        case '\v':
        case '\f':
            ++m_p;
            continue;
        case '-':
            ++m_p;
            if (cur() == '>') {
                ++m_p;
                token = TK_arrow;
                break;
            }
            if (cur() != '-')
                break;
            ++m_p;
            if (cur() == '[') {
                const int sep = skipEquals();
                if (sep >= 0) {
                    scanLongString(out, sep, true);
                    continue;
                }
            }
            p = m_p;
            while (p < size && text[p] != '\n' && text[p] != '\r')
                ++p;
            m_p = p;
            continue;
        case '[': {
            const int sep = skipEquals();
            if (sep >= 0) {
                scanLongString(out, sep, false);
                out.token = TK_string;
                return;
            }
            if (sep != -1)
                errorWithText("invalid long string delimiter", "[" + std::string(-sep - 1, '='));
            token = '[';
            out.end = m_p;
            out.token = token;
            return;
        }
        case '=':
            ++m_p;
            if (cur() == '=') {
                ++m_p;
                token = TK_eq;
            }
            break;
        case '<':
            ++m_p;
            if (cur() == '=') {
                ++m_p;
                token = TK_le;
            } else if (cur() == '<') {
                ++m_p;
                token = TK_shl;
            }
            break;
        case '>':
            ++m_p;
            if (cur() == '=') {
                ++m_p;
                token = TK_ge;
            } else if (cur() == '>') {
                ++m_p;
                token = TK_shr;
            }
            break;
        case '~':
            ++m_p;
            if (cur() == '=') {
                ++m_p;
                token = TK_ne;
            } else if (cur() == '>') {
                ++m_p;
                if (cur() != '>')
                    error('~', "unexpected symbol");
                ++m_p;
                token = TK_sar;
            }
            break;
        case ':':
            ++m_p;
            if (cur() == ':') {
                ++m_p;
                token = TK_label;
            }
            break;
        case '"':
        case '\'':
            scanString(out);
            out.token = TK_string;
            return;
        case '.':
            ++m_p;
            if (cur() == '.') {
                ++m_p;
                token = TK_concat;
                if (cur() == '.') {
                    ++m_p;
                    token = TK_dots;
                }
            } else if (isDigit(cur())) {
                scanNumber(out);
                return;
            }
            break;
        case '!':
            ++m_p;
            if (cur() == '=') {
                ++m_p;
                token = TK_bangeq;
            }
            break;
        case '&':
            ++m_p;
            if (cur() == '&') {
                ++m_p;
                token = TK_andand;
            }
            break;
        case '|':
            ++m_p;
            if (cur() == '|') {
                ++m_p;
                token = TK_oror;
            }
            break;
        case '?':
            ++m_p;
            if (cur() == '.') {
                ++m_p;
                token = TK_safe;
            } else if (cur() == '?') {
                ++m_p;
                token = TK_coalesce;
            }
            break;
        case -1:
            token = TK_eof;
            break;
        default:
            ++m_p;
            break;
        }
        out.end = m_p;
        out.token = token;
        return;
    }
}

std::string Lexer::cleanNumber(uint32_t begin, uint32_t end) const
{
    std::string text(m_source.substr(begin, end - begin));
    text.erase(std::remove(text.begin(), text.end(), '_'), text.end());
    return text;
}

void Lexer::scanNumber(Scanned& out)
{
    // out.begin is the first digit, or the point before it.
    out.underscore = false;
    int xp = 'e';
    int last = cur();
    if (cur() == '0') {
        ++m_p;
        while (cur() == '_') {
            ++m_p;
            out.underscore = true;
        }
        if ((cur() | 0x20) == 'x')
            xp = 'p';
    }
    for (;;) {
        const int c = cur();
        if (isIdent(c)) {
            if (c == '_')
                out.underscore = true;
            else
                last = c;
        } else if (c == '.') {
            last = c;
        } else if ((c == '-' || c == '+') && (last | 0x20) == xp) {
            last = c;
        } else {
            break;
        }
        ++m_p;
    }
    out.end = m_p;
    out.token = TK_number;
    const std::string clean = out.underscore ? cleanNumber(out.begin, out.end) : std::string();
    const std::string_view text = out.underscore ? std::string_view(clean) : m_source.substr(out.begin, out.end - out.begin);
    if (!dialect::scanNumber(text, out.number, out.kind))
        errorWithText("malformed number", std::string(text));
}

void Lexer::scanString(Scanned& out)
{
    const int delim = cur();
    ++m_p;
    for (;;) {
        const int c = cur();
        if (c == delim)
            break;
        switch (c) {
        case -1:
            error(TK_eof, "unfinished string");
        case '\n':
        case '\r':
            errorWithText("unfinished string", decodedString(out.begin, m_p));
        case '\\': {
            const uint32_t escape = m_p;
            ++m_p;
            const int e = cur();
            auto bad = [&] { errorWithText("invalid escape sequence", decodedString(out.begin, escape)); };
            switch (e) {
            case 'a': case 'b': case 'f': case 'n': case 'r': case 't': case 'v':
            case '\\': case '"': case '\'':
                ++m_p;
                break;
            case 'x':
                ++m_p;
                if (!isHex(cur()))
                    bad();
                ++m_p;
                if (!isHex(cur()))
                    bad();
                ++m_p;
                break;
            case 'u': {
                ++m_p;
                if (cur() != '{')
                    bad();
                ++m_p;
                uint32_t v = 0;
                do {
                    if (!isHex(cur()))
                        bad();
                    const int h = cur();
                    v = (v << 4) | static_cast<uint32_t>(isDigit(h) ? h - '0' : (h | 0x20) - 'a' + 10);
                    if (v >= 0x110000)
                        bad();
                    ++m_p;
                } while (cur() != '}');
                if (v >= 0xD800 && v < 0xE000)
                    bad();
                ++m_p;
                break;
            }
            case 'z':
                ++m_p;
                while (isSpace(cur())) {
                    if (atEol())
                        newline();
                    else
                        ++m_p;
                }
                break;
            case '\n':
            case '\r':
                newline();
                break;
            case -1:
                break;
            default: {
                if (!isDigit(e))
                    bad();
                int v = e - '0';
                ++m_p;
                if (isDigit(cur())) {
                    v = v * 10 + (cur() - '0');
                    ++m_p;
                    if (isDigit(cur())) {
                        v = v * 10 + (cur() - '0');
                        if (v > 255)
                            bad();
                        ++m_p;
                    }
                }
                break;
            }
            }
            break;
        }
        default:
            ++m_p;
            break;
        }
    }
    ++m_p;
    out.end = m_p;
}

void Lexer::scanLongString(Scanned& out, int sep, bool comment)
{
    ++m_p;  // the second bracket
    if (atEol())
        newline();
    for (;;) {
        switch (cur()) {
        case -1:
            error(TK_eof, comment ? "unfinished long comment" : "unfinished long string");
        case ']':
            if (skipEquals() == sep) {
                ++m_p;
                out.end = m_p;
                return;
            }
            break;
        case '\n':
        case '\r':
            newline();
            break;
        default:
            ++m_p;
            break;
        }
    }
}

std::string Lexer::decodedString(uint32_t begin, uint32_t stop) const
{
    // The host's buffer: the opening quote, the text read so far with its
    // escapes decoded, and the closing quote once it was read.
    const char delim = m_source[begin];
    std::string out(1, delim);
    uint32_t p = begin + 1;
    auto at = [&](uint32_t i) { return i < m_size ? static_cast<unsigned char>(m_source[i]) : -1; };
    while (p < stop) {
        const int c = at(p);
        if (c == delim) {
            out += delim;
            break;
        }
        if (c != '\\') {
            out += static_cast<char>(c);
            ++p;
            continue;
        }
        const int e = at(++p);
        switch (e) {
        case 'a': out += '\a'; ++p; break;
        case 'b': out += '\b'; ++p; break;
        case 'f': out += '\f'; ++p; break;
        case 'n': out += '\n'; ++p; break;
        case 'r': out += '\r'; ++p; break;
        case 't': out += '\t'; ++p; break;
        case 'v': out += '\v'; ++p; break;
        case 'x': {
            auto hex = [](int h) { return isDigit(h) ? h - '0' : (h | 0x20) - 'a' + 10; };
            out += static_cast<char>(hex(at(p + 1)) * 16 + hex(at(p + 2)));
            p += 3;
            break;
        }
        case 'u': {
            uint32_t v = 0;
            p += 2;
            while (at(p) != '}') {
                const int h = at(p++);
                v = (v << 4) | static_cast<uint32_t>(isDigit(h) ? h - '0' : (h | 0x20) - 'a' + 10);
            }
            ++p;
            if (v < 0x80) {
                out += static_cast<char>(v);
            } else if (v < 0x800) {
                out += static_cast<char>(0xC0 | (v >> 6));
                out += static_cast<char>(0x80 | (v & 0x3F));
            } else if (v < 0x10000) {
                out += static_cast<char>(0xE0 | (v >> 12));
                out += static_cast<char>(0x80 | ((v >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (v & 0x3F));
            } else {
                out += static_cast<char>(0xF0 | (v >> 18));
                out += static_cast<char>(0x80 | ((v >> 12) & 0x3F));
                out += static_cast<char>(0x80 | ((v >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (v & 0x3F));
            }
            break;
        }
        case 'z':
            ++p;
            while (isSpace(at(p)))
                ++p;
            break;
        case '\n':
        case '\r': {
            out += '\n';
            const int first = at(p++);
            if ((at(p) == '\n' || at(p) == '\r') && at(p) != first)
                ++p;
            break;
        }
        case -1:
            break;
        default:
            if (isDigit(e)) {
                int v = 0;
                for (int k = 0; k < 3 && isDigit(at(p)); ++k)
                    v = v * 10 + (at(p++) - '0');
                out += static_cast<char>(v);
            } else {
                out += static_cast<char>(e);
                ++p;
            }
            break;
        }
    }
    return out;
}

std::string Lexer::longStringBuffer(uint32_t begin, uint32_t stop) const
{
    // Brackets kept, line ends as "\n", the line end right after the opening dropped.
    std::string out;
    uint32_t p = begin;
    while (p < stop && m_source[p] != '\n' && m_source[p] != '\r') {
        out += m_source[p];
        if (m_source[p++] == '[' && out.size() > 1)
            break;
    }
    bool first = true;
    while (p < stop) {
        const char c = m_source[p];
        if (c == '\n' || c == '\r') {
            ++p;
            if (p < stop && (m_source[p] == '\n' || m_source[p] == '\r') && m_source[p] != c)
                ++p;
            if (!first)
                out += '\n';
        } else {
            out += c;
            ++p;
        }
        first = false;
    }
    return out;
}

std::string Lexer::tokenString(int token) const
{
    if (token > 256)
        return tokenName(token);
    if (token < 32 || token == 127)
        return "char(" + std::to_string(token) + ")";
    return std::string(1, static_cast<char>(token));
}

// The host formats the token's text as a C string: it ends at a zero byte.
void Lexer::errorWithText(const std::string& message, const std::string& nearText) const
{
    const std::string_view shown = std::string_view(nearText).substr(0, nearText.find('\0'));
    throw SyntaxError{ shortChunkName(m_chunkName) + ":" + std::to_string(m_line) + ": " + message + " near '" +
                       std::string(shown) + "'" };
}

void Lexer::error(int token, const std::string& message) const
{
    std::string text = shortChunkName(m_chunkName) + ":" + std::to_string(m_line) + ": " + message;
    if (token == 0)
        throw SyntaxError{ std::move(text) };
    std::string nearText;
    if (token == TK_name || token == TK_string || token == TK_number) {
        const Scanned& s = m_hasAhead ? m_ahead : m_tok;
        if (s.token == TK_number)
            nearText = cleanNumber(s.begin, s.end);
        else if (s.token == TK_string && (m_source[s.begin] == '"' || m_source[s.begin] == '\''))
            nearText = decodedString(s.begin, s.end);
        else if (s.token == TK_string)
            nearText = longStringBuffer(s.begin, s.end);
        else
            nearText = std::string(m_source.substr(s.begin, s.end - s.begin));
    } else {
        nearText = tokenString(token);
    }
    nearText.resize(std::min(nearText.size(), nearText.find('\0')));
    throw SyntaxError{ std::move(text) + " near '" + nearText + "'" };
}

}
