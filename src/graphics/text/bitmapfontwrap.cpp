#include "graphics/text/bitmapfont.h"

#include <algorithm>

namespace {

bool isCjk(uint32_t c)
{
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x3040 && c <= 0x30FF) || (c >= 0xAC00 && c <= 0xD7AF);
}

// One pass of wrapping: the output and the current line's measure.
class Wrapper
{
public:
    Wrapper(std::string& out, int width, const TextWrapOptions& options, BitmapFont::ColorRuns* colors, size_t length)
        : m_out(out), m_width(width), m_options(options), m_colors(colors)
    {
        m_out.clear();
        m_out.reserve(length + length / 8);
    }

    int lineWidth() const { return m_lineWidth; }
    // An empty line takes its first character whatever its width: no empty line before it.
    bool overflows(int width) const { return m_lineWidth > 0 && m_lineWidth + width > m_width; }
    bool overflowed() const { return m_lineWidth > m_width; }
    void grow(int width) { m_lineWidth += width; }

    void markBreak(bool hyphen)
    {
        m_breakAt = static_cast<int>(m_out.size());
        m_breakWidth = m_lineWidth;
        m_breakHyphen = hyphen;
    }

    void startLine()
    {
        m_lineWidth = 0;
        m_breakAt = -1;
        m_breakHyphen = false;
    }

    void newLine()
    {
        insert(static_cast<int>(m_out.size()), '\n');
        startLine();
    }

    void breakLine(bool hyphenAllowed)
    {
        if (m_breakAt >= 0) {
            int at = m_breakAt;
            if (m_breakHyphen)
                insert(at++, '-');
            insert(at, '\n');
            m_lineWidth = std::max(0, m_lineWidth - m_breakWidth);
            m_breakAt = -1;
            m_breakHyphen = false;
            return;
        }
        if (hyphenAllowed && m_options.hyphens == TextWrapOptions::HyphensAuto)
            insert(static_cast<int>(m_out.size()), '-');
        newLine();
    }

    void overflow(uint32_t codePoint)
    {
        if (m_breakAt >= 0)
            breakLine(false);
        else if (m_options.overflowWrap != TextWrapOptions::OverflowWrapNormal ||
                 m_options.wordBreak == TextWrapOptions::WordBreakBreakAll || isCjk(codePoint))
            breakLine(true);
        else
            newLine();
    }

    // A character left out of the output: the runs behind it move back, and
    // a run that began inside it begins where it stood.
    void drop(int length)
    {
        if (!m_colors)
            return;
        const int at = static_cast<int>(m_out.size());
        for (auto& run : *m_colors)
            if (run.first > at)
                run.first = std::max(at, run.first - length);
    }

private:
    void insert(int at, char c)
    {
        m_out.insert(m_out.begin() + at, c);
        BitmapFont::shiftColorPositions(m_colors, at, 1);
    }

    std::string& m_out;
    const int m_width;
    const TextWrapOptions& m_options;
    BitmapFont::ColorRuns* m_colors;
    int m_lineWidth{ 0 };
    int m_breakAt{ -1 };
    int m_breakWidth{ 0 };
    bool m_breakHyphen{ false };
};

}

int BitmapFont::wrapWidth(int glyph) const
{
    const int advance = m_glyphsAdvance[glyph];
    return (advance > 0 ? advance : m_glyphsSize[glyph].width) + m_glyphSpacing.width;
}

void BitmapFont::shiftColorPositions(ColorRuns* colors, int position, int count)
{
    if (!colors)
        return;
    for (auto& run : *colors) {
        if (run.first > position)
            run.first += count;
    }
}

std::string BitmapFont::wrapText(std::string_view text, int width, const TextWrapOptions* options, ColorRuns* colors) const
{
    std::string out;
    wrapTextInto(text, width, options, out, colors);
    return out;
}

void BitmapFont::wrapTextInto(std::string_view text, int width, const TextWrapOptions* options, std::string& out, ColorRuns* colors) const
{
    if (width <= 0 || !options || text.empty()) {
        out.assign(text);
        return;
    }

    Wrapper wrap(out, width, *options, colors, text.size());
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        int length = 1;
        const uint32_t c = decodeUtf8Char(p, end, length);
        const std::string_view bytes(p, static_cast<size_t>(length));
        p += length;

        switch (c) {
        case '\n':
            out += '\n';
            wrap.startLine();
            break;
        case ' ':
        case '\t': {
            // An overflowing space still ends its line, so a word that fits a line is never split.
            const int w = wrapWidth(' ');
            out += ' ';
            if (wrap.overflows(w)) {
                wrap.newLine();
            } else {
                wrap.grow(w);
                wrap.markBreak(false);
            }
            break;
        }
        case '-': {
            const int w = wrapWidth('-');
            if (wrap.overflows(w))
                wrap.breakLine(false);
            out += '-';
            wrap.grow(w);
            wrap.markBreak(false);
            break;
        }
        case 0xA0: {
            const int w = wrapWidth(0xA0);
            if (wrap.overflows(w))
                wrap.breakLine(true);
            out += bytes;
            wrap.grow(w);
            break;
        }
        case 0xAD:
            wrap.drop(length);
            wrap.markBreak(options->hyphens != TextWrapOptions::HyphensNone);
            break;
        case 0x200B:
            wrap.drop(length);
            wrap.markBreak(false);
            break;
        case 0x2060:
            if (wrap.overflowed())
                wrap.breakLine(true);
            out += bytes;
            break;
        default:
            if (textglyphs::isZeroWidth(c)) {
                if (wrap.overflowed())
                    wrap.overflow(c);
                out += bytes;
                break;
            }
            const int w = wrapWidth(textglyphs::glyphIndex(c));
            if (wrap.overflows(w))
                wrap.overflow(c);
            out += bytes;
            wrap.grow(w);
            break;
        }
    }
}
