#include "ui/widget/uiwidgetinspector.h"

#include "ui/manager/uimanager.h"
#include "ui/widget/uiwidget.h"

UIWidget* UIWidgetInspector::getRootWidget()
{
    return g_ui.getRootWidget().get();
}

std::string UIWidgetInspector::getId(UIWidget* widget)
{
    return widget->getId();
}

std::string UIWidgetInspector::getSource(UIWidget* widget)
{
    return widget->getSource();
}

std::vector<UIWidget*> UIWidgetInspector::getChildren(UIWidget* widget)
{
    std::vector<UIWidget*> children;
    children.reserve(widget->getChildren().size());
    for (const auto& child : widget->getChildren())
        children.push_back(child.get());
    return children;
}

long UIWidgetInspector::getUseCount(UIWidget* widget)
{
    // A widget in its last destructor steps has no owner left.
    return widget->weak_from_this().use_count();
}
