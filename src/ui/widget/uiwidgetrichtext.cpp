#include "graphics/painter/coordsbuffer.h"
#include "ui/base/textmarkup.h"
#include "ui/widget/uiwidget.h"

void UIWidget::setColoredText(std::string_view text, bool dontFireLuaEvent)
{
    m_textColors.clear();
    m_layoutTextColors.clear();
    m_coloredTextCoordsBuffers.clear();
    m_textCoordsBuffer->clear();
    m_textEvents.clear();

    const Color defaultColor = m_color;
    m_coloredTextDefaultColor = defaultColor;
    std::string out;
    out.reserve(text.size());
    m_textColors.reserve(text.size() / 20 + 5);
    const auto appendPiece = [&](std::string_view piece, const Color& color) {
        const std::string stripped = stripTextEventMarkup(piece, out.size());
        m_textColors.emplace_back(static_cast<int>(out.size()), color);
        out += stripped;
    };

    textmarkup::ColorPart part;
    size_t from = 0;
    while (textmarkup::findColorPart(text, from, part)) {
        if (part.begin > from)
            appendPiece(text.substr(from, part.begin - from), defaultColor);
        appendPiece(part.text, textmarkup::colorOf(part.color));
        from = part.end;
    }
    if (from < text.size())
        appendPiece(text.substr(from), defaultColor);

    if (hasProperty(FlagTextOnlyUpperCase)) {
        for (char& c : out) {
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        }
    }
    std::string oldText = std::exchange(m_text, std::move(out));
    updateTextLayout();
    if (!dontFireLuaEvent)
        onTextChange(m_text, oldText);
}

void UIWidget::recolorText(const Color& color)
{
    if (m_textColors.empty())
        return;
    const uint32_t old = m_coloredTextDefaultColor.rgba();
    for (auto* segments : { &m_textColors, &m_layoutTextColors }) {
        for (auto& [start, segmentColor] : *segments) {
            if (segmentColor.rgba() == old)
                segmentColor = color;
        }
    }
    m_coloredTextDefaultColor = color;
    m_coloredTextCoordsBuffers.clear();
    m_textCoordsBuffer->clear();
    invalidateTextCoords();
}
