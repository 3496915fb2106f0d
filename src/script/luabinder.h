#pragma once

#include "app/core/logger.h"
#include "script/luabindingtext.h"
#include "script/luacallback.h"
#include "script/luainterface.h"
#include "script/luavaluecasts.h"

#include <cstddef>
#include <functional>
#include <memory>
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

// What holds an argument for the length of one call. A view must not point
// into a script string that was popped: the collector may free it while the
// callee runs.
template<typename T>
struct argument_storage
{
    using type = T;
};
template<>
struct argument_storage<std::string_view>
{
    using type = std::string;
};
template<typename T>
using argument_storage_t = typename argument_storage<T>::type;

template<typename T, typename Stored>
decltype(auto) passArgument(Stored& stored)
{
    if constexpr (std::is_same_v<T, std::string_view>)
        return std::string_view(stored);
    else
        return std::move(stored);
}

template<typename T>
int pushResult(const T& value)
{
    if constexpr (is_tuple<T>::value) {
        int count = 0;
        std::apply([&count](const auto&... element) { ((count += push_luavalue(element)), ...); }, value);
        return count;
    } else {
        return push_luavalue(value);
    }
}

// Reads the top into the argument's own slot, sparing a temporary.
template<typename T>
void readArgument(LuaInterface* lua, T& slot)
{
    if constexpr (requires { luavalue_cast(-1, slot); }) {
        if (!luavalue_cast(-1, slot))
            throw LuaBadValueCastException(lua->typeName(-1), stdext::demangle_type<T>());
    } else {
        slot = lua->castValue<T>(-1);
    }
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
        constexpr int count = static_cast<int>(sizeof...(Args));
        const int size = lua->stackSize();
        for (int i = size; i < count; ++i)
            lua->pushNil();
        if (size > count)
            lua->pop(size - count);
        return call(lua, std::index_sequence_for<Args...>{});
    }

private:
    using Stored = std::tuple<argument_storage_t<Args>...>;

    template<std::size_t... I>
    int call(LuaInterface* lua, std::index_sequence<I...>) const
    {
        constexpr std::size_t count = sizeof...(Args);
        Stored arguments;
        // The last argument is on the top: read from the end.
        ((readArgument(lua, std::get<count - 1 - I>(arguments)), lua->pop()), ...);
        if constexpr (std::is_void_v<R>) {
            m_callable(passArgument<Args>(std::get<I>(arguments))...);
            return 0;
        } else {
            decltype(auto) result = m_callable(passArgument<Args>(std::get<I>(arguments))...);
            return pushResult<R>(result);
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

template<typename Sig>
struct signature_text;
template<typename R, typename... A>
struct signature_text<R(A...)>
{
    static std::string get() { return signatureText<false, R, A...>(); }
};
template<typename R, typename... A>
struct signature_text<R(A...) const>
{
    static std::string get() { return signatureText<true, R, A...>(); }
};

}

template<typename T, typename Sig, typename D>
void LuaInterface::bindClassMemberFunction(std::string_view functionName, std::type_identity_t<Sig> D::*member)
{
    static_assert(std::is_base_of_v<D, T>, "the member belongs to neither the class nor one of its bases");
    const std::string className = stdext::demangle_type<T>();
    recordBinding({ className, std::string(functionName), stdext::demangle_type<D>(), luabinder::signature_text<Sig>::get() });
    bindClassMemberFunction(className, functionName, luabinder::bind_fun(luabinder::make_mem_func(member)));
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
    recordBinding({ std::string(globalName), std::string(functionName), stdext::demangle_type<D>(), luabinder::signature_text<Sig>::get() });
    bindSingletonFunction(globalName, functionName, luabinder::bind_fun(luabinder::make_mem_func_singleton(member, object)));
}

template<typename Sig>
void LuaInterface::bindGlobalFunction(std::string_view functionName, std::type_identity_t<Sig>* function)
{
    recordBinding({ std::string(), std::string(functionName), std::string(), luabinder::signature_text<Sig>::get() });
    bindGlobalFunction(functionName, luabinder::bind_fun(std::function<Sig>(function)));
}
