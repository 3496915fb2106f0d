#pragma once

#include "app/core/logger.h"
#include "script/luabindingtext.h"
#include "script/luacallback.h"
#include "script/luainterface.h"
#include "script/luaobjectuserdata.h"
#include "script/luavaluecasts.h"

#include <lua.hpp>

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

// Turns typed engine callables into script functions. The adapter fits the
// script's arguments to the callable's count (missing ones read as nil,
// surplus ones are dropped), reads them last first, calls, and pushes the
// result. The binding forms at the end of this file pin the function type
// written out, so a member whose signature drifts does not compile and an
// overloaded member is picked by the listed type.
namespace luabinder {

// A function type as the binding tables write it: R(Args...), maybe const.
template<typename Sig>
struct signature;

template<typename R, typename... A>
struct signature<R(A...)>
{
    static constexpr bool isConst = false;
    template<typename D>
    using member = R (D::*)(A...);
};

template<typename R, typename... A>
struct signature<R(A...) const>
{
    static constexpr bool isConst = true;
    template<typename D>
    using member = R (D::*)(A...) const;
};

template<typename T>
struct is_tuple : std::false_type
{
};
template<typename... T>
struct is_tuple<std::tuple<T...>> : std::true_type
{
};

// Scalars go straight onto the stack of the call, by the rules of
// push_luavalue: up to 32 signed bits as integers, the rest through double.
template<typename T>
int pushResult(lua_State* L, const T& value)
{
    if constexpr (std::is_same_v<T, bool>) {
        lua_pushboolean(L, value ? 1 : 0);
        return 1;
    } else if constexpr (std::is_enum_v<T>) {
        return pushResult<std::underlying_type_t<T>>(L, static_cast<std::underlying_type_t<T>>(value));
    } else if constexpr (std::is_integral_v<T> && (sizeof(T) < sizeof(int) || (sizeof(T) == sizeof(int) && std::is_signed_v<T>))) {
        lua_pushinteger(L, static_cast<int>(value));
        return 1;
    } else if constexpr (std::is_arithmetic_v<T>) {
        lua_pushnumber(L, static_cast<double>(value));
        return 1;
    } else if constexpr (is_tuple<T>::value) {
        int count = 0;
        std::apply([&count](const auto&... element) { ((count += push_luavalue(element)), ...); }, value);
        return count;
    } else {
        return push_luavalue(value);
    }
}

// Reads the argument at the index into its own slot. The value stays on the
// stack for the whole call, so a view reads the script string in place.
template<typename T>
void readArgument(lua_State* L, LuaInterface* lua, int index, T& slot)
{
    if constexpr (std::is_same_v<T, bool>) {
        slot = lua_toboolean(L, index) != 0;
    } else if constexpr (std::is_same_v<T, std::string_view>) {
        slot = luavalue::viewAt(L, index);
    } else {
        if constexpr (std::is_same_v<T, int>) {
            // Any value that reads as a non-zero number is accepted by the
            // int rule: one call for the common case.
            const int32_t value = luavalue::numberToInt32(lua_tonumber(L, index));
            if (value != 0) {
                slot = value;
                return;
            }
        } else if constexpr (std::is_same_v<T, double>) {
            if (lua_type(L, index) == LUA_TNUMBER) {
                slot = lua_tonumber(L, index);
                return;
            }
        }
        if constexpr (requires { luavalue_cast(index, slot); }) {
            if (!luavalue_cast(index, slot))
                throw LuaBadValueCastException(lua->typeName(index), stdext::demangle_type<T>());
        } else {
            slot = lua->castValue<T>(index);
        }
    }
}

// The object a member is called on. The call holds its own share: a hook
// inside the member may release every script reference to the object (its
// "__gc" called by hand), and the member must not run on in a freed object.
// The share aliases the userdata's one, so reading it costs one count
// increment and no second cast.
template<typename D>
struct ObjectSelf
{
    std::shared_ptr<D> object;
};

template<typename D>
void readArgument(lua_State* L, LuaInterface* lua, int index, ObjectSelf<D>& slot)
{
    if (const luaobject::Userdata* data = luaobject::userdataAt(L, index)) {
        if constexpr (std::is_same_v<D, LuaObject>) {
            slot.object = data->object;
        } else if (D* object = luaobject::downcast<D>(data->object.get())) {
            slot.object = std::shared_ptr<D>(data->object, object);
        }
        return;
    }
    if (!lua_isnil(L, index))
        throw LuaBadValueCastException(lua->typeName(index), stdext::demangle_type<std::shared_ptr<D>>());
}

template<typename R, typename Callable, typename Tuple>
class fun_adapter;

template<typename R, typename Callable, typename... Args>
class fun_adapter<R, Callable, std::tuple<Args...>>
{
public:
    explicit fun_adapter(const Callable& callable) : m_callable(callable) {}

    int operator()(LuaInterface* lua) const
    {
        lua_State* L = lua->getCurrentState();
        // Missing arguments read as nil, surplus ones are dropped. Without
        // arguments nothing is read: the interpreter takes the results from
        // the top, whatever lies below them.
        constexpr int count = static_cast<int>(sizeof...(Args));
        if constexpr (count > 0) {
            if (lua_gettop(L) != count)
                lua_settop(L, count);
        }
        return call(L, lua, std::index_sequence_for<Args...>{});
    }

private:
    template<std::size_t... I>
    int call(lua_State* L, [[maybe_unused]] LuaInterface* lua, std::index_sequence<I...>) const
    {
        constexpr std::size_t count = sizeof...(Args);
        std::tuple<Args...> arguments;
        // Last argument first, as the stack is read from its top.
        (readArgument(L, lua, static_cast<int>(count - I), std::get<count - 1 - I>(arguments)), ...);
        // The arguments stay below the results: the interpreter takes only
        // the results, and a result may point into an argument.
        if constexpr (std::is_void_v<R>) {
            m_callable(std::move(std::get<I>(arguments))...);
            return 0;
        } else {
            decltype(auto) result = m_callable(std::move(std::get<I>(arguments))...);
            return pushResult<R>(L, result);
        }
    }

    Callable m_callable;
};

// R: the result without reference and const; F: the callable type (maybe a
// const reference to it); Tuple: the argument types without reference and const.
template<typename R, typename F, typename Tuple>
LuaCppFunction bind_fun_specializer(const std::remove_cvref_t<F>& callable)
{
    return fun_adapter<R, std::remove_cvref_t<F>, Tuple>(callable);
}

template<typename R, typename... P>
LuaCppFunction bind_fun(const std::function<R(P...)>& function)
{
    return bind_fun_specializer<std::remove_cvref_t<R>, const std::function<R(P...)>&, std::tuple<std::remove_cvref_t<P>...>>(function);
}

template<typename L>
struct call_operator;
template<typename L, typename R, typename... P>
struct call_operator<R (L::*)(P...) const>
{
    using result = R;
    using arguments = std::tuple<std::remove_cvref_t<P>...>;
};
template<typename L, typename R, typename... P>
struct call_operator<R (L::*)(P...)>
{
    using result = R;
    using arguments = std::tuple<std::remove_cvref_t<P>...>;
};

// A lambda (or other callable object) with one call signature.
template<typename L>
    requires requires { &L::operator(); }
LuaCppFunction bind_fun(const L& lambda)
{
    using traits = call_operator<decltype(&L::operator())>;
    return bind_fun_specializer<std::remove_cvref_t<typename traits::result>, const L&, typename traits::arguments>(lambda);
}

inline constexpr const char* NilObjectWarning = "Lua warning: member function call skipped because the passed object is nil";

// The result of a member skipped for a nil object.
template<typename R>
R defaultResult()
{
    if constexpr (std::is_void_v<R>) {
        return;
    } else if constexpr (std::is_reference_v<R>) {
        static std::remove_cvref_t<R> value{};
        return value;
    } else {
        return R{};
    }
}

template<typename D, typename Member, typename R, typename... A>
class mem_func
{
public:
    explicit mem_func(Member member) : m_member(member) {}

    R operator()(const std::shared_ptr<D>& object, const std::remove_cvref_t<A>&... arguments) const
    {
        if (!object) {
            g_logger.warning(NilObjectWarning);
            return defaultResult<R>();
        }
        return ((*object).*m_member)(arguments...);
    }

private:
    Member m_member;
};

template<typename D, typename Member, typename R, typename... A>
class self_mem_func
{
public:
    explicit self_mem_func(Member member) : m_member(member) {}

    R operator()(const ObjectSelf<D>& self, const std::remove_cvref_t<A>&... arguments) const
    {
        if (!self.object) {
            g_logger.warning(NilObjectWarning);
            return defaultResult<R>();
        }
        return ((*self.object).*m_member)(arguments...);
    }

private:
    Member m_member;
};

template<typename D, typename Member, typename R, typename... A>
class mem_func_singleton
{
public:
    mem_func_singleton(Member member, D* object) : m_member(member), m_object(object) {}

    R operator()(const std::remove_cvref_t<A>&... arguments) const { return (m_object->*m_member)(arguments...); }

private:
    Member m_member;
    D* m_object;
};

template<typename D, typename R, typename... A>
auto make_mem_func(R (D::*member)(A...))
{
    return std::function<R(const std::shared_ptr<D>&, const std::remove_cvref_t<A>&...)>(mem_func<D, decltype(member), R, A...>(member));
}

template<typename D, typename R, typename... A>
auto make_mem_func(R (D::*member)(A...) const)
{
    return std::function<R(const std::shared_ptr<D>&, const std::remove_cvref_t<A>&...)>(mem_func<D, decltype(member), R, A...>(member));
}

template<typename D, typename R, typename... A>
auto make_mem_func_singleton(R (D::*member)(A...), D* object)
{
    return std::function<R(const std::remove_cvref_t<A>&...)>(mem_func_singleton<D, decltype(member), R, A...>(member, object));
}

template<typename D, typename R, typename... A>
auto make_mem_func_singleton(R (D::*member)(A...) const, D* object)
{
    return std::function<R(const std::remove_cvref_t<A>&...)>(mem_func_singleton<D, decltype(member), R, A...>(member, object));
}

// The typed binding forms hold the callable itself in the adapter, sparing
// the std::function between them.
template<typename D, typename R, typename... A>
auto member_adapter(R (D::*member)(A...))
{
    using Callable = self_mem_func<D, decltype(member), R, A...>;
    return fun_adapter<std::remove_cvref_t<R>, Callable, std::tuple<ObjectSelf<D>, std::remove_cvref_t<A>...>>(Callable(member));
}

template<typename D, typename R, typename... A>
auto member_adapter(R (D::*member)(A...) const)
{
    using Callable = self_mem_func<D, decltype(member), R, A...>;
    return fun_adapter<std::remove_cvref_t<R>, Callable, std::tuple<ObjectSelf<D>, std::remove_cvref_t<A>...>>(Callable(member));
}

template<typename D, typename R, typename... A>
auto singleton_adapter(R (D::*member)(A...), D* object)
{
    using Callable = mem_func_singleton<D, decltype(member), R, A...>;
    return fun_adapter<std::remove_cvref_t<R>, Callable, std::tuple<std::remove_cvref_t<A>...>>(Callable(member, object));
}

template<typename D, typename R, typename... A>
auto singleton_adapter(R (D::*member)(A...) const, D* object)
{
    using Callable = mem_func_singleton<D, decltype(member), R, A...>;
    return fun_adapter<std::remove_cvref_t<R>, Callable, std::tuple<std::remove_cvref_t<A>...>>(Callable(member, object));
}

template<typename R, typename... A>
auto plain_adapter(R (*function)(A...))
{
    return fun_adapter<std::remove_cvref_t<R>, R (*)(A...), std::tuple<std::remove_cvref_t<A>...>>(function);
}

// A member that works on the stack itself: it pushes its results and says
// how many. The object is read first and stays below them.
template<typename C>
LuaCppFunction bind_mem_fun(int (C::*member)(LuaInterface*))
{
    return [member](LuaInterface* lua) -> int {
        ObjectSelf<C> self;
        readArgument(lua->getCurrentState(), lua, 1, self);
        if (!self.object) {
            g_logger.warning(NilObjectWarning);
            return 0;
        }
        return ((*self.object).*member)(lua);
    };
}

// The type text of a binding's function type, made when it is stored.
template<typename Sig>
struct signature_text;
template<typename R, typename... A>
struct signature_text<R(A...)>
{
    static constexpr std::array<TypeText, sizeof...(A)> arguments{ &typeText<A>... };
    static constexpr SignatureText value{ false, &typeText<R>, arguments.data(), arguments.size() };
};
template<typename R, typename... A>
struct signature_text<R(A...) const>
{
    static constexpr std::array<TypeText, sizeof...(A)> arguments{ &typeText<A>... };
    static constexpr SignatureText value{ true, &typeText<R>, arguments.data(), arguments.size() };
};

}

template<typename Adapter>
LuaInterface::PendingAdapter LuaInterface::makeAdapterHolder(Adapter adapter)
{
    return { { &AdapterKind<Adapter>, new Adapter(std::move(adapter)), &LuaInterface::destroyAdapter<Adapter> },
             &LuaInterface::callAdapter<Adapter> };
}

template<typename Adapter>
void LuaInterface::pushAdapter(Adapter adapter)
{
    pushAdapterHolder(makeAdapterHolder(std::move(adapter)));
}

template<typename Adapter>
int LuaInterface::callAdapter(lua_State* L)
{
    LuaInterface& lua = g_lua;
    const auto* holder = static_cast<const NativeHolder*>(lua_touserdata(L, lua_upvalueindex(1)));
    lua_State* const previous = lua.enterNativeCall(L);
    // Made only when a call fails: the common path builds no text.
    std::optional<CallFailure> failure;
    try {
        // A script may have run the holder's finaliser by hand.
        if (!holder || !holder->target)
            throw std::bad_function_call();
        const int rets = (*static_cast<const Adapter*>(holder->target))(&lua);
        lua.leaveNativeCall(previous);
        return rets;
    } catch (...) {
        failure = lua.describeCallFailure(previous);
    }
    return lua.raiseCallFailure(L, *failure, previous);
}

template<typename Adapter>
void LuaInterface::destroyAdapter(void* adapter)
{
    delete static_cast<Adapter*>(adapter);
}

template<typename T, typename Sig, typename D>
void LuaInterface::bindClassMemberFunction(std::string_view functionName, std::type_identity_t<Sig> D::*member)
{
    static_assert(std::is_base_of_v<D, T>, "the member belongs to neither the class nor one of its bases");
    storeAdapter({ &typeid(T), {}, functionName, &typeid(D), luabinder::signature_text<Sig>::value, true, false },
                 makeAdapterHolder(luabinder::member_adapter(member)));
}

template<typename T>
void LuaInterface::bindClassMemberFunction(std::string_view functionName, const LuaCppFunction& function)
{
    bindClassMemberFunction(stdext::demangle_type<T>(), functionName, function);
}

template<typename Sig, typename D>
void LuaInterface::bindSingletonFunction(std::string_view globalName, std::string_view functionName,
                                         std::type_identity_t<Sig> D::*member, std::type_identity_t<D>* object)
{
    storeAdapter({ nullptr, globalName, functionName, &typeid(D), luabinder::signature_text<Sig>::value, true, false },
                 makeAdapterHolder(luabinder::singleton_adapter(member, object)));
}

template<typename Sig>
void LuaInterface::bindGlobalFunction(std::string_view functionName, std::type_identity_t<Sig>* function)
{
    storeAdapter({ nullptr, {}, functionName, nullptr, luabinder::signature_text<Sig>::value, false, true },
                 makeAdapterHolder(luabinder::plain_adapter(function)));
}

template<typename T, typename Sig>
void LuaInterface::bindClassStaticFunction(std::string_view functionName, std::type_identity_t<Sig>* function)
{
    storeAdapter({ &typeid(T), {}, functionName, &typeid(T), luabinder::signature_text<Sig>::value, false, false },
                 makeAdapterHolder(luabinder::plain_adapter(function)));
}

template<typename Sig, typename D>
void LuaInterface::bindSingletonFunction(std::string_view globalName, std::string_view functionName, std::type_identity_t<Sig>* function)
{
    storeAdapter({ nullptr, globalName, functionName, &typeid(D), luabinder::signature_text<Sig>::value, false, false },
                 makeAdapterHolder(luabinder::plain_adapter(function)));
}
