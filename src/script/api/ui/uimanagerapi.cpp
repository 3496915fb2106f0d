#include "script/api/ui/uimanagerapi.h"

#include "resources/kvml/kvmlnode.h"
#include "script/api/ui/classbinding.h"
#include "ui/manager/uimanager.h"
#include "ui/widget/uiwidget.h"

namespace script {

void registerUiManagerApi()
{
    const auto ui = registerSingleton("g_ui", &g_ui);
    ui.bind<void()>("clearStyles", &UIManager::clearStyles);
    ui.bind<bool(const std::string&, bool)>("importStyle", &UIManager::importStyle);
    ui.bind<KVMLNodePtr(std::string_view)>("getStyle", &UIManager::getStyle);
    ui.bind<std::string(std::string_view)>("getStyleName", &UIManager::getStyleName);
    ui.bind<std::string(std::string_view)>("getStyleClass", &UIManager::getStyleClass);
    ui.bind<UIWidgetPtr(const std::string&, const UIWidgetPtr&)>("loadUI", &UIManager::loadUI);
    ui.bind<UIWidgetPtr(const std::string&, const UIWidgetPtr&)>("loadUIFromString", &UIManager::loadUIFromString);
    ui.bind<UIWidgetPtr(const std::string&)>("displayUI", &UIManager::displayUI);
    ui.bind<UIWidgetPtr(std::string_view, const UIWidgetPtr&)>("createWidget", &UIManager::createWidget);
    ui.bind<UIWidgetPtr(const KVMLNodePtr&, const UIWidgetPtr&)>("createWidgetFromKVML", &UIManager::createWidgetFromKVML);
    ui.bind<const UIWidgetPtr&() const>("getRootWidget", &UIManager::getRootWidget);
    ui.bind<const UIWidgetPtr&() const>("getDraggingWidget", &UIManager::getDraggingWidget);
    ui.bind<const UIWidgetPtr&() const>("getPressedWidget", &UIManager::getPressedWidget);
    ui.bind<void(bool)>("setDebugBoxesDrawing", &UIManager::setDebugBoxesDrawing);
    ui.bind<bool() const>("isDrawingDebugBoxes", &UIManager::isDrawingDebugBoxes);
    ui.bind<bool() const>("isMouseGrabbed", &UIManager::isMouseGrabbed);
    ui.bind<bool() const>("isKeyboardGrabbed", &UIManager::isKeyboardGrabbed);
}

}
