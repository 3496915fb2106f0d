#include "script/api/layoutapi.h"

#include "resources/kvml/kvmlnode.h"
#include "script/luabinder.h"
#include "script/luainterface.h"
#include "script/luavaluecasts.h"
#include "ui/uigridlayout.h"
#include "ui/uihorizontallayout.h"
#include "ui/uiverticallayout.h"
#include "ui/uiwidget.h"

#include <memory>

namespace script {
namespace {

// ClassName.create(parent) for a layout type.
template<typename Layout>
void bindCreate(std::string_view className)
{
    g_lua.getGlobal(className);
    g_lua.pushCppFunction([](LuaInterface* lua) {
        const auto parent = lua->castValue<UIWidgetPtr>(1);
        lua->clearStack();
        lua->pushObject(std::make_shared<Layout>(parent));
        return 1;
    });
    g_lua.setField("create");
    g_lua.pop();
}

void registerBaseLayout()
{
    g_lua.bindClassMemberFunction<UILayout, void()>("update", &UILayout::update);
    g_lua.bindClassMemberFunction<UILayout, void(const KVMLNodePtr&)>("applyStyle", &UILayout::applyStyle);
    g_lua.bindClassMemberFunction<UILayout, void(const UIWidgetPtr&)>("addWidget", &UILayout::addWidget);
    g_lua.bindClassMemberFunction<UILayout, void(const UIWidgetPtr&)>("removeWidget", &UILayout::removeWidget);
    g_lua.bindClassMemberFunction<UILayout, void()>("disableUpdates", &UILayout::disableUpdates);
    g_lua.bindClassMemberFunction<UILayout, void()>("enableUpdates", &UILayout::enableUpdates);
    g_lua.bindClassMemberFunction<UILayout, void(UIWidgetPtr)>("setParent", &UILayout::setParent);
    g_lua.bindClassMemberFunction<UILayout, const UIWidgetPtr&() const>("getParentWidget", &UILayout::getParentWidget);
    g_lua.bindClassMemberFunction<UILayout, bool() const>("isUpdateDisabled", &UILayout::isUpdateDisabled);
    g_lua.bindClassMemberFunction<UILayout, bool() const>("isUpdating", &UILayout::isUpdating);
    g_lua.bindClassMemberFunction<UILayout, bool() const>("isUIAnchorLayout", &UILayout::isUIAnchorLayout);
    g_lua.bindClassMemberFunction<UILayout, bool() const>("isUIBoxLayout", &UILayout::isUIBoxLayout);
    g_lua.bindClassMemberFunction<UILayout, bool() const>("isUIHorizontalLayout", &UILayout::isUIHorizontalLayout);
    g_lua.bindClassMemberFunction<UILayout, bool() const>("isUIVerticalLayout", &UILayout::isUIVerticalLayout);
    g_lua.bindClassMemberFunction<UILayout, bool() const>("isUIGridLayout", &UILayout::isUIGridLayout);
}

void registerBoxLayouts()
{
    g_lua.registerClass("UIBoxLayout", "UILayout");
    g_lua.bindClassMemberFunction<UIBoxLayout, void(int8_t)>("setSpacing", &UIBoxLayout::setSpacing);
    g_lua.bindClassMemberFunction<UIBoxLayout, void(bool)>("setFitChildren", &UIBoxLayout::setFitChildren);

    g_lua.registerClass("UIHorizontalLayout", "UIBoxLayout");
    bindCreate<UIHorizontalLayout>("UIHorizontalLayout");
    g_lua.bindClassMemberFunction<UIHorizontalLayout, void(bool)>("setAlignRight", &UIHorizontalLayout::setAlignRight);

    g_lua.registerClass("UIVerticalLayout", "UIBoxLayout");
    bindCreate<UIVerticalLayout>("UIVerticalLayout");
    g_lua.bindClassMemberFunction<UIVerticalLayout, void(bool)>("setAlignBottom", &UIVerticalLayout::setAlignBottom);
}

void registerGridLayout()
{
    using Grid = UIGridLayout;
    g_lua.registerClass("UIGridLayout", "UILayout");
    bindCreate<Grid>("UIGridLayout");
    g_lua.bindClassMemberFunction<Grid, void(const Size&)>("setCellSize", &Grid::setCellSize);
    g_lua.bindClassMemberFunction<Grid, void(int)>("setCellWidth", &Grid::setCellWidth);
    g_lua.bindClassMemberFunction<Grid, void(int)>("setCellHeight", &Grid::setCellHeight);
    g_lua.bindClassMemberFunction<Grid, void(uint8_t)>("setCellSpacing", &Grid::setCellSpacing);
    g_lua.bindClassMemberFunction<Grid, void(uint8_t)>("setNumColumns", &Grid::setNumColumns);
    g_lua.bindClassMemberFunction<Grid, void(uint16_t)>("setNumLines", &Grid::setNumLines);
    g_lua.bindClassMemberFunction<Grid, void(bool)>("setFlow", &Grid::setFlow);
    g_lua.bindClassMemberFunction<Grid, const Size&() const>("getCellSize", &Grid::getCellSize);
    g_lua.bindClassMemberFunction<Grid, uint8_t() const>("getCellSpacing", &Grid::getCellSpacing);
    g_lua.bindClassMemberFunction<Grid, uint8_t() const>("getNumColumns", &Grid::getNumColumns);
    g_lua.bindClassMemberFunction<Grid, uint16_t() const>("getNumLines", &Grid::getNumLines);
}

}

void registerLayoutApi()
{
    registerBaseLayout();
    registerBoxLayouts();
    registerGridLayout();
}

}
