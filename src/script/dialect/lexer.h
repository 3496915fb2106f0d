#pragma once

#include "script/dialect/token.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace dialect {

// A lexical or syntax error, already in the script host's message form.
struct SyntaxError
{
    std::string message;
};

// Number literal kinds the scanner tells apart; only Plain is a number
// constant, the others become FFI values at run time.
enum class NumberKind : uint8_t { Plain, Int64, UInt64, Imaginary };

// The dialect's lexer over one whole chunk. It keeps the script host's
// lexer state: current token, one look-ahead, the current line and the line
// of the previous token's end. Tokens carry their byte span in the source.
class Lexer
{
public:
    Lexer(std::string_view source, std::string_view chunkName);

    // Whether the chunk is a precompiled dump (first byte 27 after the optional headers).
    bool isBinary() const { return m_binary; }
    // Where the text after the byte-order mark and a "#" first line begins.
    uint32_t codeStart() const { return m_codeStart; }

    void next()
    {
        m_lastLine = m_line;
        if (m_hasAhead) {
            m_tok = m_ahead;
            m_hasAhead = false;
        } else {
            scan();
        }
    }
    // Reads past the "=" right after the current token, then to the next token.
    void nextAfterEquals();
    int lookahead();
    // Makes the "end" that closes at `end` on `line` the current token:
    // what stands before it is left unread.
    void skipTo(uint32_t end, int line)
    {
        m_tok.token = TK_end;
        m_tok.begin = end - 3;
        m_tok.end = end;
        m_p = end;
        m_line = line;
        m_hasAhead = false;
    }
    bool hasLookahead() const { return m_hasAhead; }

    int token() const { return m_tok.token; }
    uint32_t tokenBegin() const { return m_tok.begin; }
    uint32_t tokenEnd() const { return m_tok.end; }
    double tokenNumber() const { return m_tok.number; }
    NumberKind tokenNumberKind() const { return m_tok.kind; }
    bool tokenHasUnderscore() const { return m_tok.underscore; }
    std::string_view tokenText() const { return m_source.substr(m_tok.begin, m_tok.end - m_tok.begin); }
    // The byte right after the current token, -1 at the end of input.
    int charAfterToken() const { return m_tok.end < m_source.size() ? static_cast<unsigned char>(m_source[m_tok.end]) : -1; }

    int line() const { return m_line; }
    int lastLine() const { return m_lastLine; }
    void setLine(int line) { m_line = line; }
    std::string_view source() const { return m_source; }

    // The number literal's text as the host's scanner reads it (no "_").
    std::string cleanNumber(uint32_t begin, uint32_t end) const;

    // "chunk:line: message near 'token'" (no near part for token 0).
    [[noreturn]] void error(int token, const std::string& message) const;
    [[noreturn]] void errorNear(const std::string& message, const std::string& nearText) const { errorWithText(message, nearText); }
    std::string tokenString(int token) const;

private:
    struct Scanned
    {
        int token = 0;
        uint32_t begin = 0;
        uint32_t end = 0;
        double number = 0;
        NumberKind kind = NumberKind::Plain;
        bool underscore = false;
    };

    int cur() const { return m_p < m_size ? static_cast<unsigned char>(m_source[m_p]) : -1; }
    bool atEol() const
    {
        const int c = cur();
        return c == '\n' || c == '\r';
    }
    void newline();
    void scan();
    void take(int token, uint32_t begin, uint32_t end)
    {
        m_tok.token = token;
        m_tok.begin = begin;
        m_tok.end = end;
        m_p = end;
    }
    void scanNumberAt(uint32_t p);
    void scanStringAt(uint32_t p);
    void scanToken(Scanned& out);
    void scanName(Scanned& out, uint32_t p);
    void scanNumber(Scanned& out);
    void scanString(Scanned& out);
    void scanLongString(Scanned& out, int sep, bool comment);
    int skipEquals();
    [[noreturn]] void errorWithText(const std::string& message, const std::string& nearText) const;
    std::string decodedString(uint32_t begin, uint32_t stop) const;
    std::string longStringBuffer(uint32_t begin, uint32_t stop) const;

    std::string_view m_source;
    std::string m_chunkName;
    uint32_t m_p = 0;
    uint32_t m_size = 0;
    // Tokens that begin before it are read with no check for the source's end.
    uint32_t m_stop = 0;
    uint32_t m_codeStart = 0;
    bool m_binary = false;
    int m_line = 1;
    int m_lastLine = 1;
    Scanned m_tok;
    Scanned m_ahead;
    // The look-ahead is the last token scanned while it is held: its text is
    // what the host's lexer buffer would hold.
    bool m_hasAhead = false;
};

}
