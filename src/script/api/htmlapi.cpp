#include "script/api/htmlapi.h"

#include "script/api/classbinding.h"
#include "script/luabinder.h"
#include "script/luainterface.h"
#include "ui/html/htmlmanager.h"
#include "ui/uiwidget.h"

namespace script {
namespace {

template<typename Sig, typename D>
void bindHtml(std::string_view name, std::type_identity_t<Sig> D::*member)
{
    g_lua.bindSingletonFunction<Sig, D>("g_html", name, member, &g_html);
}

}

void registerHtmlManagerApi()
{
    g_lua.registerSingletonClass("g_html");
    bindHtml<uint32_t(const std::string&, const std::string&, const UIWidgetPtr&)>("load", &HtmlManager::load);
    bindHtml<UIWidgetPtr(const std::string&, const UIWidgetPtr&, uint32_t)>("createWidgetFromHTML",
                                                                           &HtmlManager::createWidgetFromHTML);
    bindHtml<UIWidgetPtr(uint32_t)>("getRootWidget", &HtmlManager::getRootWidget);
    bindHtml<void(uint32_t)>("destroy", &HtmlManager::destroy);
    bindHtml<void(const std::string&)>("addGlobalStyle", &HtmlManager::addGlobalStyle);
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
