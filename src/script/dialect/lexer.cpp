#include "script/dialect/lexer.h"

#include "script/dialect/chunkname.h"
#include "script/dialect/numberscan.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace dialect {

namespace {

// Most literals are short decimal or hexadecimal integers, exact in a
// double: read them here, and leave every other form to the full scanner.
bool readSmallInteger(std::string_view text, double& value)
{
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] | 0x20) == 'x';
    const size_t first = hex ? 2 : 0;
    if (text.size() - first > 13)
        return false;
    uint64_t v = 0;
    for (size_t i = first; i < text.size(); ++i) {
        const char c = text[i];
        unsigned d;
        if (c >= '0' && c <= '9')
            d = static_cast<unsigned>(c - '0');
        else if (hex && (c | 0x20) >= 'a' && (c | 0x20) <= 'f')
            d = static_cast<unsigned>((c | 0x20) - 'a' + 10);
        else
            return false;
        v = v * (hex ? 16 : 10) + d;
    }
    value = static_cast<double>(v);
    return true;
}

const char* const TokenNames[] = {
    "and", "break", "const", "continue", "do", "else", "elseif", "end", "false", "for", "function",
    "goto", "if", "in", "local", "nil", "not", "or", "repeat", "return", "then", "true", "until",
    "while", "..", "...", "==", ">=", "<=", "~=", "?.", "??", "<<", ">>", "~>>", "&&", "||", "!=",
    "->", "::", "<number>", "<name>", "<string>", "<eof>",
};

// Character classes of the host's lexer: bytes from 128 up belong to names.
struct CharTable
{
    unsigned char bits[256] = {};
    constexpr CharTable()
    {
        for (int c = 0; c < 256; ++c) {
            const bool digit = c >= '0' && c <= '9';
            const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            if (digit || alpha || c == '_' || c >= 128)
                bits[c] |= 1;
            if (digit)
                bits[c] |= 2;
            if (digit || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))
                bits[c] |= 4;
            if (c == ' ' || (c >= '\t' && c <= '\r'))
                bits[c] |= 8;
            // Tokens of one character that no other character extends.
            if (c == '(' || c == ')' || c == '{' || c == '}' || c == ']' || c == ',' || c == ';' || c == '+' || c == '*'
                || c == '/' || c == '%' || c == '^' || c == '#')
                bits[c] |= 16;
        }
    }
};
constexpr CharTable Chars;

inline bool isIdent(int c) { return c >= 0 && (Chars.bits[c] & 1); }
inline bool isDigit(int c) { return c >= '0' && c <= '9'; }
inline bool isHex(int c) { return c >= 0 && (Chars.bits[c] & 4); }
inline bool isSpace(int c) { return c >= 0 && (Chars.bits[c] & 8); }

// The word's length is a constant here, so the comparison is a few loads.
template<size_t N>
int wordIs(const char* s, const char (&word)[N], int token)
{
    return std::memcmp(s, word, N - 1) == 0 ? token : TK_name;
}

int keyword(const char* s, size_t n)
{
    // One comparison against the only word of that length and first letter.
    auto is = [s](const auto& word, int token) { return wordIs(s, word, token); };
    switch (n) {
    case 2:
        switch (s[0]) {
        case 'd': return is("do", TK_do);
        case 'i': return s[1] == 'f' ? TK_if : (s[1] == 'n' ? TK_in : TK_name);
        case 'o': return is("or", TK_or);
        }
        break;
    case 3:
        switch (s[0]) {
        case 'a': return is("and", TK_and);
        case 'e': return is("end", TK_end);
        case 'f': return is("for", TK_for);
        case 'n': return s[1] == 'i' ? is("nil", TK_nil) : is("not", TK_not);
        }
        break;
    case 4:
        switch (s[0]) {
        case 'e': return is("else", TK_else);
        case 'g': return is("goto", TK_goto);
        case 't': return s[1] == 'h' ? is("then", TK_then) : is("true", TK_true);
        }
        break;
    case 5:
        switch (s[0]) {
        case 'b': return is("break", TK_break);
        case 'c': return is("const", TK_const);
        case 'f': return is("false", TK_false);
        case 'l': return is("local", TK_local);
        case 'u': return is("until", TK_until);
        case 'w': return is("while", TK_while);
        }
        break;
    case 6:
        switch (s[0]) {
        case 'e': return is("elseif", TK_elseif);
        case 'r': return s[2] == 'p' ? is("repeat", TK_repeat) : is("return", TK_return);
        }
        break;
    case 8:
        switch (s[0]) {
        case 'c': return is("continue", TK_continue);
        case 'f': return is("function", TK_function);
        }
        break;
    }
    return TK_name;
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
    scan(m_ahead);
    m_hasAhead = true;
    m_lastScanned = &m_ahead;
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
    while (p < m_size && (Chars.bits[static_cast<unsigned char>(text[p])] & 1));
    m_p = p;
    out.end = p;
    out.token = keyword(text + out.begin, p - out.begin);
}

// Names and the tokens of one character are read here; the rest, from
// the same position, by scanToken.
void Lexer::scan(Scanned& out)
{
    out.underscore = false;
    // The hot loops work on locals: a store through the source's bytes
    // could otherwise alias the position member.
    const char* const text = m_source.data();
    const uint32_t size = m_size;
    uint32_t p = m_p;
    // Blanks and line ends between tokens: a line's indentation follows its end.
    for (;;) {
        while (p < size && (text[p] == ' ' || text[p] == '\t'))
            ++p;
        if (p == size || (text[p] != '\n' && text[p] != '\r'))
            break;
        const char end = text[p++];
        if (p < size && (text[p] == '\n' || text[p] == '\r') && text[p] != end)
            ++p;
        ++m_line;
    }
    if (p < size) {
        const unsigned char c = static_cast<unsigned char>(text[p]);
        const unsigned char bits = Chars.bits[c];
        if ((bits & 3) == 1) {
            scanName(out, p);
            return;
        }
        if (bits & 16) {
            out.begin = p;
            out.end = p + 1;
            out.token = c;
            m_p = p + 1;
            return;
        }
    }
    m_p = p;
    scanToken(out);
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
    std::string text;
    text.reserve(end - begin);
    for (uint32_t i = begin; i < end; ++i)
        if (m_source[i] != '_')
            text += m_source[i];
    return text;
}

// A short decimal or hexadecimal integer that no other number character
// follows: what readSmallInteger would read, without the general scan.
bool Lexer::scanSmallInteger(Scanned& out)
{
    const char* const text = m_source.data();
    const uint32_t size = m_size;
    uint32_t p = m_p;
    uint64_t v = 0;
    uint32_t first;
    if (text[p] == '0' && p + 1 < size && (text[p + 1] | 0x20) == 'x') {
        first = p + 2;
        for (p = first; p < size && p - first <= 13; ++p) {
            const unsigned c = static_cast<unsigned char>(text[p]);
            const unsigned lower = c | 0x20;
            if (c - '0' < 10)
                v = v * 16 + (c - '0');
            else if (lower - 'a' < 6)
                v = v * 16 + (lower - 'a' + 10);
            else
                break;
        }
    } else {
        first = p;
        for (; p < size && p - first <= 13; ++p) {
            const unsigned d = static_cast<unsigned char>(text[p]) - '0';
            if (d >= 10)
                break;
            v = v * 10 + d;
        }
    }
    if (p == first || p - first > 13 || (p < size && ((Chars.bits[static_cast<unsigned char>(text[p])] & 1) || text[p] == '.')))
        return false;
    m_p = p;
    out.end = p;
    out.token = TK_number;
    out.kind = NumberKind::Plain;
    out.number = static_cast<double>(v);
    return true;
}

void Lexer::scanNumber(Scanned& out)
{
    if (m_p == out.begin && scanSmallInteger(out))
        return;
    // out.begin is the first digit, or the point before it.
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
    const std::string_view raw = m_source.substr(out.begin, out.end - out.begin);
    if (!out.underscore && readSmallInteger(raw, out.number)) {
        out.kind = NumberKind::Plain;
        return;
    }
    bool ok;
    if (out.underscore) {
        const std::string text = cleanNumber(out.begin, out.end);
        ok = dialect::scanNumber(text, out.number, out.kind);
    } else {
        ok = dialect::scanNumber(raw, out.number, out.kind);
    }
    if (!ok)
        errorWithText("malformed number", cleanNumber(out.begin, out.end));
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
        const Scanned& s = *m_lastScanned;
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
