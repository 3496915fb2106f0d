#include "ui/html/htmlmanager.h"
#include "ui/html/htmlnode.h"
#include "ui/widget/uiwidget.h"

// Page scripts change an HTML page through its widgets; the building and
// matching are the HTML layer's.

UIWidgetPtr UIWidget::html(const std::string& text)
{
    // A widget of no page keeps its children: there is nothing to build in their place.
    if (!m_htmlNode)
        return nullptr;
    destroyChildren();
    return g_html.createWidgetFromHTML(text, self(), static_cast<uint32_t>(m_htmlDocumentId));
}

UIWidgetPtr UIWidget::append(const std::string& text)
{
    if (!m_htmlNode)
        return nullptr;
    return g_html.createWidgetFromHTML(text, self(), static_cast<uint32_t>(m_htmlDocumentId));
}

UIWidgetPtr UIWidget::prepend(const std::string& text)
{
    return insert(1, text);
}

UIWidgetPtr UIWidget::insert(int index, const std::string& text)
{
    if (!m_htmlNode)
        return nullptr;
    m_htmlInsertIndex = index;
    return append(text);
}

UIWidgetPtr UIWidget::querySelector(const std::string& selector)
{
    if (!m_htmlNode)
        return nullptr;
    const HtmlNodePtr node = m_htmlNode->querySelector(selector);
    return node ? std::static_pointer_cast<UIWidget>(node->widget) : nullptr;
}

std::vector<UIWidgetPtr> UIWidget::querySelectorAll(const std::string& selector)
{
    std::vector<UIWidgetPtr> widgets;
    if (!m_htmlNode)
        return widgets;
    for (const auto& node : m_htmlNode->querySelectorAll(selector))
        if (node->widget)
            widgets.push_back(std::static_pointer_cast<UIWidget>(node->widget));
    return widgets;
}

uint64_t UIWidget::remove(const std::string& selector)
{
    const std::vector<UIWidgetPtr> widgets = querySelectorAll(selector);
    for (const auto& widget : widgets)
        if (!widget->isDestroyed())
            widget->destroy();
    return widgets.size();
}
