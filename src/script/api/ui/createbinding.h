#pragma once

#include "script/luabinder.h"
#include "script/luainterface.h"
#include "ui/base/declarations.h"

#include <memory>
#include <string_view>

namespace script {

// ClassName.create(): a new object of the class; arguments are dropped.
template<typename T>
void bindCreate(std::string_view className)
{
    g_lua.bindClassMemberFunction(className, "create", luabinder::bind_fun([] { return std::make_shared<T>(); }));
}

// ClassName.create(parent): a new layout for the widget. A missing argument
// reads as nil and gives a layout without parent; a value that is no engine
// object is a cast error.
template<typename Layout>
void bindLayoutCreate(std::string_view className)
{
    g_lua.bindClassMemberFunction(className, "create",
                                  luabinder::bind_fun([](const UIWidgetPtr& parent) { return std::make_shared<Layout>(parent); }));
}

}
