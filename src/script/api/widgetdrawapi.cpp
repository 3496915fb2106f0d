#include "script/api/widgetdrawapi.h"

#include "script/luabinder.h"
#include "script/luainterface.h"
#include "ui/uiwidget.h"


namespace script {
namespace {

template<typename C, typename Sig, typename D>
void bind(std::string_view name, std::type_identity_t<Sig> D::*member)
{
    g_lua.bindClassMemberFunction<C, Sig>(name, member);
}

}

void registerWidgetDrawApi()
{
    bind<UIWidget, void(const std::string&, bool)>("setImageSource", &UIWidget::setImageSource);
    bind<UIWidget, const std::string&() const>("getImageSource", &UIWidget::getImageSource);
    bind<UIWidget, int() const>("getImageTextureWidth", &UIWidget::getImageTextureWidth);
    bind<UIWidget, int() const>("getImageTextureHeight", &UIWidget::getImageTextureHeight);
    bind<UIWidget, void(const std::string&)>("setIcon", &UIWidget::setIcon);
    bind<UIWidget, void(const std::string&)>("setShader", &UIWidget::setShader);
    bind<UIWidget, bool() const>("hasShader", &UIWidget::hasShader);
    bind<UIWidget, void(const Color&)>("setColor", &UIWidget::setColor);
    bind<UIWidget, const Color&() const>("getColor", &UIWidget::getColor);
}

}
