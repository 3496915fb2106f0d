#include "script/api/uimanagerapi.h"

#include "resources/kvml/kvmlnode.h"
#include "script/luabinder.h"
#include "script/luainterface.h"
#include "ui/uimanager.h"
#include "ui/uiwidget.h"

namespace script {
namespace {

template<typename Sig, typename D>
void bindUi(std::string_view name, std::type_identity_t<Sig> D::*member)
{
    g_lua.bindSingletonFunction<Sig, D>("g_ui", name, member, &g_ui);
}

}

void registerUiManagerApi()
{
    g_lua.registerSingletonClass("g_ui");
    bindUi<void()>("clearStyles", &UIManager::clearStyles);
    bindUi<bool(const std::string&, bool)>("importStyle", &UIManager::importStyle);
    bindUi<KVMLNodePtr(std::string_view)>("getStyle", &UIManager::getStyle);
    bindUi<std::string(std::string_view)>("getStyleName", &UIManager::getStyleName);
    bindUi<std::string(std::string_view)>("getStyleClass", &UIManager::getStyleClass);
    bindUi<UIWidgetPtr(const std::string&, const UIWidgetPtr&)>("loadUI", &UIManager::loadUI);
    bindUi<UIWidgetPtr(const std::string&, const UIWidgetPtr&)>("loadUIFromString", &UIManager::loadUIFromString);
    bindUi<UIWidgetPtr(const std::string&)>("displayUI", &UIManager::displayUI);
    bindUi<UIWidgetPtr(std::string_view, const UIWidgetPtr&)>("createWidget", &UIManager::createWidget);
    bindUi<UIWidgetPtr(const KVMLNodePtr&, const UIWidgetPtr&)>("createWidgetFromKVML", &UIManager::createWidgetFromKVML);
    bindUi<const UIWidgetPtr&() const>("getRootWidget", &UIManager::getRootWidget);
    bindUi<const UIWidgetPtr&() const>("getDraggingWidget", &UIManager::getDraggingWidget);
    bindUi<const UIWidgetPtr&() const>("getPressedWidget", &UIManager::getPressedWidget);
    bindUi<void(bool)>("setDebugBoxesDrawing", &UIManager::setDebugBoxesDrawing);
    bindUi<bool() const>("isDrawingDebugBoxes", &UIManager::isDrawingDebugBoxes);
    bindUi<bool() const>("isMouseGrabbed", &UIManager::isMouseGrabbed);
    bindUi<bool() const>("isKeyboardGrabbed", &UIManager::isKeyboardGrabbed);
}

}
