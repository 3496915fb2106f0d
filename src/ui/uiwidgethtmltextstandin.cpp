#include "ui/uiwidget.h"

// What the HTML builder needs of widget text until the text code lands.

void UIWidget::setText(std::string_view text, bool dontFireLuaCall)
{
    if (text == m_text)
        return;
    std::string oldText = std::exchange(m_text, std::string(text));
    updateTextLayout();
    if (!dontFireLuaCall)
        onTextChange(m_text, oldText);
    if (m_htmlNode)
        scheduleHtmlTask(FlagHtmlUpdatePending);
}

void UIWidget::setTextAlign(Fw::AlignmentFlag align)
{
    if (m_textAlign == static_cast<uint32_t>(align))
        return;
    m_textAlign = align;
    updateTextLayout();
}
