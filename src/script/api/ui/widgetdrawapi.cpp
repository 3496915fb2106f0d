#include "script/api/ui/widgetdrawapi.h"

#include "script/api/ui/classbinding.h"
#include "ui/widget/uiwidget.h"

namespace script {

void registerWidgetDrawApi()
{
    bindWidget<void(std::string_view, bool)>("setImageSource", &UIWidget::setImageSource);
    bindWidget<const std::string&() const>("getImageSource", &UIWidget::getImageSource);
    bindWidget<int() const>("getImageTextureWidth", &UIWidget::getImageTextureWidth);
    bindWidget<int() const>("getImageTextureHeight", &UIWidget::getImageTextureHeight);
    bindWidget<void(const std::string&)>("setIcon", &UIWidget::setIcon);
    bindWidget<void(std::string_view)>("setShader", &UIWidget::setShader);
    bindWidget<bool() const>("hasShader", &UIWidget::hasShader);
    bindWidget<void(const Color&)>("setColor", &UIWidget::setColor);
    bindWidget<const Color&() const>("getColor", &UIWidget::getColor);
}

}
