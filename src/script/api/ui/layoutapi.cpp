#include "script/api/ui/layoutapi.h"

#include "resources/kvml/kvmlnode.h"
#include "script/api/ui/createbinding.h"
#include "script/luabinder.h"
#include "script/luainterface.h"
#include "script/luavaluecasts.h"
#include "ui/layout/uianchorlayout.h"
#include "ui/layout/uigridlayout.h"
#include "ui/layout/uihorizontallayout.h"
#include "ui/layout/uiverticallayout.h"
#include "ui/widget/uiwidget.h"

namespace script {
namespace {

template<typename T, typename Sig, typename D>
void bind(std::string_view name, std::type_identity_t<Sig> D::*member)
{
    g_lua.bindClassMemberFunction<T, Sig>(name, member);
}

void registerBaseLayout()
{
    g_lua.registerClass("UILayout");
    bind<UILayout, void()>("update", &UILayout::update);
    bind<UILayout, void()>("updateLater", &UILayout::updateLater);
    // Virtual: each layout runs its own class's version.
    bind<UILayout, void(const KVMLNodePtr&)>("applyStyle", &UILayout::applyStyle);
    bind<UILayout, void(const UIWidgetPtr&)>("addWidget", &UILayout::addWidget);
    bind<UILayout, void(const UIWidgetPtr&)>("removeWidget", &UILayout::removeWidget);
    bind<UILayout, void()>("disableUpdates", &UILayout::disableUpdates);
    bind<UILayout, void()>("enableUpdates", &UILayout::enableUpdates);
    bind<UILayout, void(UIWidgetPtr)>("setParent", &UILayout::setParent);
    bind<UILayout, const UIWidgetPtr&() const>("getParentWidget", &UILayout::getParentWidget);
    bind<UILayout, bool() const>("isUpdateDisabled", &UILayout::isUpdateDisabled);
    bind<UILayout, bool() const>("isUpdating", &UILayout::isUpdating);
    bind<UILayout, bool() const>("isUIAnchorLayout", &UILayout::isUIAnchorLayout);
    bind<UILayout, bool() const>("isUIBoxLayout", &UILayout::isUIBoxLayout);
    bind<UILayout, bool() const>("isUIHorizontalLayout", &UILayout::isUIHorizontalLayout);
    bind<UILayout, bool() const>("isUIVerticalLayout", &UILayout::isUIVerticalLayout);
    bind<UILayout, bool() const>("isUIGridLayout", &UILayout::isUIGridLayout);
}

void registerBoxLayouts()
{
    g_lua.registerClass("UIBoxLayout", "UILayout");
    bind<UIBoxLayout, void(int8_t)>("setSpacing", &UIBoxLayout::setSpacing);
    bind<UIBoxLayout, void(bool)>("setFitChildren", &UIBoxLayout::setFitChildren);

    g_lua.registerClass("UIVerticalLayout", "UIBoxLayout");
    bindLayoutCreate<UIVerticalLayout>("UIVerticalLayout");
    bind<UIVerticalLayout, void(bool)>("setAlignBottom", &UIVerticalLayout::setAlignBottom);
    bind<UIVerticalLayout, bool() const>("isAlignBottom", &UIVerticalLayout::isAlignBottom);

    g_lua.registerClass("UIHorizontalLayout", "UIBoxLayout");
    bindLayoutCreate<UIHorizontalLayout>("UIHorizontalLayout");
    bind<UIHorizontalLayout, void(bool)>("setAlignRight", &UIHorizontalLayout::setAlignRight);
}

void registerGridLayout()
{
    using Grid = UIGridLayout;
    g_lua.registerClass("UIGridLayout", "UILayout");
    bindLayoutCreate<Grid>("UIGridLayout");
    bind<Grid, void(const Size&)>("setCellSize", &Grid::setCellSize);
    bind<Grid, void(int)>("setCellWidth", &Grid::setCellWidth);
    bind<Grid, void(int)>("setCellHeight", &Grid::setCellHeight);
    bind<Grid, void(uint8_t)>("setCellSpacing", &Grid::setCellSpacing);
    bind<Grid, void(bool)>("setFlow", &Grid::setFlow);
    bind<Grid, void(uint8_t)>("setNumColumns", &Grid::setNumColumns);
    bind<Grid, void(uint16_t)>("setNumLines", &Grid::setNumLines);
    bind<Grid, uint8_t() const>("getNumColumns", &Grid::getNumColumns);
    bind<Grid, uint16_t() const>("getNumLines", &Grid::getNumLines);
    bind<Grid, const Size&() const>("getCellSize", &Grid::getCellSize);
    bind<Grid, uint8_t() const>("getCellSpacing", &Grid::getCellSpacing);
    // The virtual query once more in the grid's own table.
    bind<Grid, bool() const>("isUIGridLayout", &Grid::isUIGridLayout);
}

void registerAnchorLayout()
{
    g_lua.registerClass("UIAnchorLayout", "UILayout");
    bindLayoutCreate<UIAnchorLayout>("UIAnchorLayout");
    bind<UIAnchorLayout, void(const UIWidgetPtr&)>("removeAnchors", &UIAnchorLayout::removeAnchors);
    bind<UIAnchorLayout, void(const UIWidgetPtr&, std::string_view)>("centerIn", &UIAnchorLayout::centerIn);
    bind<UIAnchorLayout, void(const UIWidgetPtr&, std::string_view)>("fill", &UIAnchorLayout::fill);
}

}

void registerLayoutApi()
{
    registerBaseLayout();
    registerBoxLayouts();
    registerGridLayout();
    registerAnchorLayout();
}

}
