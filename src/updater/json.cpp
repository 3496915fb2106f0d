#include "updater/json.h"

#include <string_view>

namespace qen::updater {

namespace {

constexpr int MaxDepth = 32;

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

void appendUtf8(std::string& out, uint32_t code)
{
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | code >> 6));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | code >> 12));
        out.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | code >> 18));
        out.push_back(static_cast<char>(0x80 | (code >> 12 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

class JsonParser
{
public:
    JsonParser(const char* data, size_t length, std::string& error) : m_data(data), m_length(length), m_error(error) {}

    bool parseDocument(JsonValue& out)
    {
        skipWhitespace();
        if (!parseValue(out, 0))
            return false;
        skipWhitespace();
        if (m_offset != m_length)
            return fail("trailing data");
        return true;
    }

private:
    bool atEnd() const { return m_offset >= m_length; }
    char peek() const { return m_data[m_offset]; }

    void skipWhitespace()
    {
        while (!atEnd()) {
            const char c = peek();
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                break;
            ++m_offset;
        }
    }

    bool fail(const char* message)
    {
        if (m_error.empty())
            m_error = std::string(message) + " at byte " + std::to_string(m_offset);
        return false;
    }

    bool parseValue(JsonValue& out, int depth)
    {
        if (depth > MaxDepth)
            return fail("nesting too deep");
        if (atEnd())
            return fail("unexpected end");
        out.rawStart = m_offset;
        bool ok = false;
        switch (peek()) {
        case '"':
            out.type = JsonValue::Type::String;
            ok = parseString(out.text);
            break;
        case '[': ok = parseArray(out, depth); break;
        case '{': ok = parseObject(out, depth); break;
        case 't':
        case 'f':
        case 'n': ok = parseLiteral(out); break;
        default: ok = parseNumber(out); break;
        }
        if (ok)
            out.rawEnd = m_offset;
        return ok;
    }

    bool parseLiteral(JsonValue& out)
    {
        static const struct
        {
            const char* word;
            size_t size;
            JsonValue::Type type;
            bool value;
        } literals[] = { { "true", 4, JsonValue::Type::Bool, true },
                         { "false", 5, JsonValue::Type::Bool, false },
                         { "null", 4, JsonValue::Type::Null, false } };
        for (const auto& literal : literals) {
            if (literal.word[0] != peek())
                continue;
            if (m_length - m_offset < literal.size || std::string_view(m_data + m_offset, literal.size) != literal.word)
                return fail("bad literal");
            out.type = literal.type;
            out.boolValue = literal.value;
            m_offset += literal.size;
            return true;
        }
        return fail("bad literal");
    }

    void skipDigits()
    {
        while (!atEnd() && isDigit(peek()))
            ++m_offset;
    }

    bool parseNumber(JsonValue& out)
    {
        const size_t start = m_offset;
        if (peek() == '-') {
            ++m_offset;
            if (atEnd() || !isDigit(peek()))
                return fail("bad number");
        } else if (!isDigit(peek())) {
            return fail("bad number");
        }
        if (peek() == '0')
            ++m_offset;
        else
            skipDigits();
        if (!atEnd() && peek() == '.') {
            ++m_offset;
            if (atEnd() || !isDigit(peek()))
                return fail("bad fraction");
            skipDigits();
        }
        if (!atEnd() && (peek() == 'e' || peek() == 'E')) {
            ++m_offset;
            if (!atEnd() && (peek() == '+' || peek() == '-'))
                ++m_offset;
            if (atEnd() || !isDigit(peek()))
                return fail("bad exponent");
            skipDigits();
        }
        out.type = JsonValue::Type::Number;
        out.text.assign(m_data + start, m_offset - start);
        return true;
    }

    // Four hex digits after "\u", the offset just past them; false leaves the offset.
    bool readHex4(uint32_t& code)
    {
        if (m_length - m_offset < 4)
            return false;
        code = 0;
        for (size_t i = 0; i < 4; ++i) {
            const int digit = hexValue(m_data[m_offset + i]);
            if (digit < 0)
                return false;
            code = code << 4 | static_cast<uint32_t>(digit);
        }
        m_offset += 4;
        return true;
    }

    bool parseString(std::string& out)
    {
        ++m_offset;  // the opening quotation mark
        out.clear();
        for (;;) {
            if (atEnd())
                return fail("unterminated string");
            const char c = m_data[m_offset++];
            if (c == '"')
                return true;
            if (static_cast<unsigned char>(c) < 0x20)
                return fail("control character in string");
            if (c != '\\') {
                out.push_back(c);
                continue;
            }
            if (atEnd())
                return fail("unterminated string");
            const char escape = m_data[m_offset++];
            switch (escape) {
            case '"': out.push_back('"'); break;
            case '/': out.push_back('/'); break;
            case '\\': out.push_back('\\'); break;
            case 'b': out.push_back('\b'); break;
            case 'f': out.push_back('\f'); break;
            case 'n': out.push_back('\n'); break;
            case 'r': out.push_back('\r'); break;
            case 't': out.push_back('\t'); break;
            case 'u':
                if (!parseUnicodeEscape(out))
                    return false;
                break;
            default: return fail("bad escape");
            }
        }
    }

    // The offset is just past "\u".
    bool parseUnicodeEscape(std::string& out)
    {
        uint32_t code = 0;
        if (!readHex4(code))
            return fail("bad escape");
        if (code >= 0xDC00 && code <= 0xDFFF)
            return fail("lone surrogate");
        if (code >= 0xD800 && code <= 0xDBFF) {
            if (m_length - m_offset < 2 || m_data[m_offset] != '\\' || m_data[m_offset + 1] != 'u')
                return fail("lone surrogate");
            m_offset += 2;
            uint32_t low = 0;
            if (!readHex4(low))
                return fail("bad escape");
            if (low < 0xDC00 || low > 0xDFFF)
                return fail("lone surrogate");
            code = (code - 0xD800) * 0x400 + (low - 0xDC00) + 0x10000;
        }
        appendUtf8(out, code);
        return true;
    }

    bool parseArray(JsonValue& out, int depth)
    {
        out.type = JsonValue::Type::Array;
        ++m_offset;
        skipWhitespace();
        if (!atEnd() && peek() == ']') {
            ++m_offset;
            return true;
        }
        for (;;) {
            skipWhitespace();
            out.items.emplace_back();
            if (!parseValue(out.items.back(), depth + 1))
                return false;
            skipWhitespace();
            if (atEnd())
                return fail("unterminated array");
            const char c = m_data[m_offset];
            if (c == ']') {
                ++m_offset;
                return true;
            }
            if (c != ',')
                return fail("expected , or ]");
            ++m_offset;
        }
    }

    bool parseObject(JsonValue& out, int depth)
    {
        out.type = JsonValue::Type::Object;
        ++m_offset;
        skipWhitespace();
        if (!atEnd() && peek() == '}') {
            ++m_offset;
            return true;
        }
        for (;;) {
            skipWhitespace();
            if (atEnd() || peek() != '"')
                return fail("expected key");
            std::string key;
            if (!parseString(key))
                return false;
            for (const auto& member : out.members) {
                if (member.first == key)
                    return fail("duplicate key");
            }
            skipWhitespace();
            if (atEnd() || peek() != ':')
                return fail("expected :");
            ++m_offset;
            skipWhitespace();
            out.members.push_back({ std::move(key), JsonValue{} });
            if (!parseValue(out.members.back().second, depth + 1))
                return false;
            skipWhitespace();
            if (atEnd())
                return fail("unterminated object");
            const char c = m_data[m_offset];
            if (c == '}') {
                ++m_offset;
                return true;
            }
            if (c != ',')
                return fail("expected , or }");
            ++m_offset;
        }
    }

    const char* m_data;
    size_t m_length;
    std::string& m_error;
    size_t m_offset{ 0 };
};

} // namespace

const JsonValue* JsonValue::find(const std::string& key) const
{
    if (type != Type::Object)
        return nullptr;
    for (const auto& member : members) {
        if (member.first == key)
            return &member.second;
    }
    return nullptr;
}

bool JsonValue::toUnsigned(uint64_t& out) const
{
    if (type != Type::Number || text.empty() || text.size() > 19)
        return false;
    uint64_t value = 0;
    for (const char c : text) {
        if (!isDigit(c))
            return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    out = value;
    return true;
}

bool parseJson(const char* data, size_t length, JsonValue& out, std::string& error)
{
    out = JsonValue{};
    error.clear();
    if (!data)
        length = 0;
    JsonParser parser(data, length, error);
    return parser.parseDocument(out);
}

std::string jsonQuote(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() + 2);
    out.push_back('"');
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (byte < 0x20) {
            out += "\\u00";
            out.push_back(digits[byte >> 4]);
            out.push_back(digits[byte & 15]);
        } else {
            out.push_back(c);
        }
    }
    out.push_back('"');
    return out;
}

} // namespace qen::updater
