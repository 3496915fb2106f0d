#include "script/api/ui/htmlapi.h"

#include "script/api/ui/classbinding.h"
#include "ui/html/htmlmanager.h"
#include "ui/widget/uiwidget.h"

namespace script {

void registerHtmlManagerApi()
{
    const auto html = registerSingleton("g_html", &g_html);
    html.bind<uint32_t(const std::string&, const std::string&, const UIWidgetPtr&)>("load", &HtmlManager::load);
    html.bind<UIWidgetPtr(const std::string&, const UIWidgetPtr&, uint32_t)>("createWidgetFromHTML", &HtmlManager::createWidgetFromHTML);
    html.bind<UIWidgetPtr(uint32_t)>("getRootWidget", &HtmlManager::getRootWidget);
    html.bind<void(uint32_t)>("destroy", &HtmlManager::destroy);
    html.bind<void(const std::string&)>("addGlobalStyle", &HtmlManager::addGlobalStyle);
}

void registerHtmlApi()
{
    bindWidget<UIWidgetPtr(const std::string&)>("html", &UIWidget::html);
    bindWidget<UIWidgetPtr(const std::string&)>("append", &UIWidget::append);
    bindWidget<UIWidgetPtr(const std::string&)>("prepend", &UIWidget::prepend);
    bindWidget<UIWidgetPtr(int, const std::string&)>("insert", &UIWidget::insert);
    bindWidget<UIWidgetPtr(const std::string&)>("querySelector", &UIWidget::querySelector);
    bindWidget<std::vector<UIWidgetPtr>(const std::string&)>("querySelectorAll", &UIWidget::querySelectorAll);
    bindWidget<uint64_t(const std::string&)>("remove", &UIWidget::remove);
}

}
