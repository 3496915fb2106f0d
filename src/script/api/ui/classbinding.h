#pragma once

#include "script/api/ui/createbinding.h"
#include "script/luabinder.h"
#include "script/luainterface.h"
#include "ui/base/declarations.h"

#include <string_view>
#include <type_traits>

namespace script {

// The member functions of the class T under their script names, the class
// written once:
//   const auto edit = registerWidgetClass<UITextEdit>("UITextEdit");
//   edit.bind<int() const>("getCursorPos", &UITextEdit::getCursorPos);
template<typename T>
struct ClassBinding
{
    template<typename Sig, typename D>
    void bind(std::string_view name, std::type_identity_t<Sig> D::*member) const
    {
        g_lua.bindClassMemberFunction<T, Sig>(name, member);
    }
};

// A widget class that scripts make: registered under UIWidget, with
// ClassName.create().
template<typename T>
ClassBinding<T> registerWidgetClass(std::string_view className)
{
    g_lua.registerClass(className, "UIWidget");
    bindCreate<T>(className);
    return {};
}

// The member functions of one singleton object under their script names,
// its table and object written once.
template<typename T>
struct SingletonBinding
{
    std::string_view table;
    T* object;

    template<typename Sig, typename D>
    void bind(std::string_view name, std::type_identity_t<Sig> D::*member) const
    {
        g_lua.bindSingletonFunction<Sig, D>(table, name, member, object);
    }
};

// Registers the singleton table and gives the binder of its object.
template<typename T>
SingletonBinding<T> registerSingleton(std::string_view table, T* object)
{
    g_lua.registerSingletonClass(table);
    return { table, object };
}

// A member of UIWidget, whose bindings several files share out.
template<typename Sig, typename D>
void bindWidget(std::string_view name, std::type_identity_t<Sig> D::*member)
{
    ClassBinding<UIWidget>().bind<Sig>(name, member);
}

}
