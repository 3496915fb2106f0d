#pragma once

#include "script/luainterface.h"
#include "ui/declarations.h"

#include <memory>
#include <string_view>

namespace script {

// ClassName.create(): a new object of the class; arguments are ignored.
template<typename T>
void bindCreate(std::string_view className)
{
    g_lua.bindClassMemberFunction(className, "create", [](LuaInterface* lua) {
        lua->clearStack();
        lua->pushObject(std::make_shared<T>());
        return 1;
    });
}

// ClassName.create(parent): a new layout for the widget. Nil or an object
// that is no widget gives a layout without parent; a plain value is a cast
// error.
template<typename Layout>
void bindLayoutCreate(std::string_view className)
{
    g_lua.bindClassMemberFunction(className, "create", [](LuaInterface* lua) {
        const auto parent = lua->castValue<UIWidgetPtr>(1);
        lua->clearStack();
        lua->pushObject(std::make_shared<Layout>(parent));
        return 1;
    });
}

}
