#include "app/core/logger.h"
#include "app/stdext/saturate.h"
#include "app/stdext/string.h"
#include "graphics/text/fontmanager.h"
#include "graphics/text/ttfloader.h"
#include "resources/kvml/kvmlnode.h"
#include "ui/base/textmarkup.h"
#include "ui/base/uitranslator.h"
#include "ui/widget/uiwidget.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sstream>

namespace {

// The file without its folders and its extension.
std::string fontNameOfFile(std::string_view file)
{
    std::string_view name = file;
    if (const size_t slash = file.find_last_of("/\\"); slash != std::string_view::npos) {
        name = file.substr(slash + 1);
        if (name.empty())
            return {};
    }
    if (const size_t dot = name.rfind('.'); dot != std::string_view::npos)
        name = name.substr(0, dot);
    return std::string(name);
}

// The leading decimal integer of text, as strtol reads it.
bool leadingInt(const std::string& text, int& out)
{
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || errno == ERANGE || value < INT_MIN || value > INT_MAX)
        return false;
    out = static_cast<int>(value);
    return true;
}

int colorByte(float component) { return static_cast<int>(255 * component) & 0xFF; }

}

BitmapFontPtr UIWidget::defaultWidgetFont()
{
    return g_fonts.getDefaultWidgetFont();
}

void UIWidget::setFont(std::string_view name)
{
    m_font = g_fonts.getFont(name);
    m_ttfFontFile.clear();
    m_ttfFontName.clear();
    m_ttfFontSize = 0;
    fontChanged(name);
}

void UIWidget::fontChanged(std::string_view fontName)
{
    if (m_htmlNode)
        updateNaturalTextSize();
    updateTextLayout();
    onFontChange(std::string(fontName));
    scheduleHtmlTask(FlagHtmlUpdatePending);
    refreshHtmlSize(true);
}

void UIWidget::setTTFFont(std::string_view file, int size, int strokeWidth, const Color& strokeColor)
{
    setTTFFontEx(file, size, strokeWidth, strokeColor, true, "normal");
}

void UIWidget::setTTFFontEx(std::string_view file, int size, int strokeWidth, const Color& strokeColor, bool antialias,
                            const std::string& hinting)
{
    const std::string name = fontNameOfFile(file);
    TTFOptions options;
    options.size = size;
    options.strokeWidth = strokeWidth;
    options.strokeColor = strokeColor;
    options.antialias = antialias;
    options.hinting = TTFLoader::parseHinting(hinting);
    const std::string key = TTFLoader::makeFontKey(name, options);
    // One load per key; a failed load has logged its line and changes nothing.
    if (!g_fonts.fontExists(key) && g_fonts.importTTF(std::string(file), options, key).empty())
        return;

    m_ttfAntialias = antialias;
    m_ttfHinting = hinting;
    m_strokeWidth = strokeWidth;
    m_strokeColor = strokeColor;
    m_ttfFontFile = file;
    m_ttfFontName = name;
    m_ttfFontSize = size;
    m_font = g_fonts.getFont(key);
    fontChanged(file);
}

void UIWidget::setStroke(int width, const Color& color)
{
    if (m_font && !m_ttfFontFile.empty() && m_ttfFontSize > 0) {
        setTTFFontEx(m_ttfFontFile, m_ttfFontSize, width, color, m_ttfAntialias, m_ttfHinting);
        return;
    }
    if (m_font) {
        // A font registered as "<file>_<size>[_s...]" names its TrueType source.
        const std::string& fontName = m_font->getName();
        const std::string base = fontName.substr(0, fontName.find("_s"));
        const size_t underscore = base.rfind('_');
        int size = 0;
        if (underscore != std::string::npos && underscore + 1 < base.size() && leadingInt(base.substr(underscore + 1), size)) {
            const std::string file = base.substr(0, underscore);
            if (!file.empty()) {
                setTTFFontEx(file, size, width, color, true, "normal");
                return;
            }
        }
    }
    m_strokeWidth = width;
    m_strokeColor = color;
}

std::string UIWidget::getFont() const
{
    return m_font ? m_font->getName() : std::string();
}

void UIWidget::parseTextStyle(const KVMLNodePtr& styleNode)
{
    // The TrueType keys first, so that they win over "font" in any order.
    std::string ttfFile;
    int ttfSize = 12;
    bool antialias = true;
    std::string hinting = "normal";
    int strokeWidth = 0;
    Color strokeColor = Color::black;
    for (const auto& node : styleNode->children()) {
        const std::string_view tag = node->tag();
        if (tag == "ttf-font")
            ttfFile = node->value<std::string>();
        else if (tag == "ttf-font-size")
            ttfSize = node->value<int>();
        else if (tag == "ttf-antialias")
            antialias = node->value<bool>();
        else if (tag == "ttf-hinting")
            hinting = node->value<std::string>();
        else if (tag == "ttf-stroke-width")
            strokeWidth = node->value<int>();
        else if (tag == "ttf-stroke-color")
            strokeColor = textmarkup::colorOf(node->value<std::string>());
        else if (tag == "ttf-stroke" || tag == "stroke") {
            std::istringstream stream(node->value<std::string>());
            int width = 0;
            stream >> width;
            strokeWidth = width;
            if (std::string word; stream >> word)
                strokeColor = textmarkup::colorOf(word);
        }
    }
    if (!ttfFile.empty()) {
        g_logger.debug("ParseTextStyle: setting TTF font '{}' size {} stroke {} rgba({},{},{},{})", ttfFile, ttfSize, strokeWidth,
                       colorByte(strokeColor.rF()), colorByte(strokeColor.gF()), colorByte(strokeColor.bF()),
                       colorByte(strokeColor.aF()));
        setTTFFontEx(ttfFile, ttfSize, strokeWidth, strokeColor, antialias, hinting);
    }

    for (const auto& node : styleNode->children()) {
        const std::string_view tag = node->tag();
        if (tag == "text") {
            setText(node->value<std::string>());
        } else if (tag == "text-align") {
            setTextAlign(Fw::translateAlignment(node->value<std::string>()));
        } else if (tag == "text-offset") {
            setTextOffset(node->value<Point>());
        } else if (tag == "text-wrap") {
            if (const bool wrap = node->value<bool>(); wrap != hasProperty(FlagTextWrap)) {
                setPropertyRaw(FlagTextWrap, wrap);
                updateTextLayout();
            }
        } else if (tag == "text-auto-resize") {
            const bool autoResize = node->value<bool>();
            if (autoResize != hasProperty(FlagTextHorizontalAutoResize) || autoResize != hasProperty(FlagTextVerticalAutoResize)) {
                setPropertyRaw(FlagTextHorizontalAutoResize | FlagTextVerticalAutoResize, autoResize);
                updateTextLayout();
            }
        } else if (tag == "text-horizontal-auto-resize" || tag == "text-vertical-auto-resize") {
            const uint64_t flag = tag == "text-horizontal-auto-resize" ? FlagTextHorizontalAutoResize : FlagTextVerticalAutoResize;
            if (const bool autoResize = node->value<bool>(); autoResize != hasProperty(flag)) {
                setPropertyRaw(flag, autoResize);
                updateTextLayout();
            }
        } else if (tag == "text-only-upper-case") {
            setPropertyRaw(FlagTextOnlyUpperCase, node->value<bool>());
            setText(m_text);
        } else if (tag == "font") {
            if (ttfFile.empty())
                setFont(node->value<std::string>());
        } else if (tag == "font-scale") {
            setFontScale(node->value<float>());
        } else if (tag == "font-size") {
            if (const int64_t size = stdext::clamp_length(stdext::to_rounded_int(node->rawValue())); size > 0)
                setFontScale(static_cast<float>(size / 10.0));
        } else if (tag == "word-break") {
            const std::string value = node->value<std::string>();
            m_textWrapOptions.wordBreak = value == "break-all" ? TextWrapOptions::WordBreakBreakAll
                : value == "keep-all"                          ? TextWrapOptions::WordBreakKeepAll
                                                               : TextWrapOptions::WordBreakNormal;
        } else if (tag == "overflow-wrap") {
            const std::string value = node->value<std::string>();
            m_textWrapOptions.overflowWrap = value == "anywhere" ? TextWrapOptions::OverflowWrapAnywhere
                : value == "break-word"                          ? TextWrapOptions::OverflowWrapBreakWord
                                                                 : TextWrapOptions::OverflowWrapNormal;
        } else if (tag == "hyphens") {
            const std::string value = node->value<std::string>();
            m_textWrapOptions.hyphens = value == "none" ? TextWrapOptions::HyphensNone
                : value == "auto"                       ? TextWrapOptions::HyphensAuto
                                                        : TextWrapOptions::HyphensManual;
        } else if (tag == "text-lang") {
            m_textLang = node->value<std::string>();
        } else if (tag == "text-overflow-length") {
            setTextOverflowLength(node->value<unsigned short>());
        } else if (tag == "text-overflow-character") {
            setTextOverflowCharacter(node->value<std::string>());
        }
    }
}
