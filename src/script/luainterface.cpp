#include "script/luainterface.h"

#include "app/core/eventdispatcher.h"
#include "app/core/logger.h"
#include "app/core/luafieldsreleaser.h"
#include "app/stdext/demangle.h"
#include "app/stdext/format.h"
#include "app/stdext/net.h"
#include "app/stdext/thread.h"
#include "script/luabinder.h"
#include "script/luaobjectuserdata.h"

#include <lua.hpp>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <functional>
#include <new>
#include <typeinfo>
#include <utility>

LuaInterface g_lua;
const char luaobject::UserdataTag = 0;

namespace {

#if defined(__SANITIZE_ADDRESS__)
#define QEN_SCRIPT_HEAP_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QEN_SCRIPT_HEAP_CHECKED 1
#endif
#endif

#ifdef QEN_SCRIPT_HEAP_CHECKED
// LuaJIT maps its own memory, which the leak check does not scan: the engine
// objects that only scripts hold would all look lost. Under the address
// sanitizer script memory comes from malloc, so the check sees what they hold.
void* checkedScriptAlloc(void*, void* block, size_t, size_t size)
{
    if (size == 0) {
        std::free(block);
        return nullptr;
    }
    return std::realloc(block, size);
}
#endif

// The kind tag of plain engine-function holders.
const char CppFunctionKind = 0;
int64_t g_weakRefCounter = 0;
bool g_collectingGarbage = false;
// Set by signalCall for the safeCall it makes next: a failing handler leaves
// the values below the signal where they are.
bool g_signalKeepsStack = false;

// Puts the previous current state back on every way out of a scope.
class CurrentStateScope
{
public:
    CurrentStateScope(lua_State*& current, lua_State* state) : m_current(current), m_previous(current) { m_current = state; }
    ~CurrentStateScope() { m_current = m_previous; }
    CurrentStateScope(const CurrentStateScope&) = delete;
    CurrentStateScope& operator=(const CurrentStateScope&) = delete;

private:
    lua_State*& m_current;
    lua_State* m_previous;
};

uint32_t g_lastStateId = 0;

// Field tables of objects released off the script thread are unreferenced
// by a g_dispatcher event, which runs there.
class ScriptFieldsReleaser final : public LuaFieldsReleaser
{
public:
    void releaseFieldsTable(int ref, uint32_t stateId) override
    {
        if (g_lua.isScriptThread()) {
            g_lua.releaseFieldsTable(ref, stateId);
            return;
        }
        g_dispatcher.addEvent([ref, stateId] { g_lua.releaseFieldsTable(ref, stateId); });
    }
};

ScriptFieldsReleaser g_scriptFieldsReleaser;

// Lua's own errors unwind as foreign exceptions: a catch (...) sees them
// without a current C++ exception.
bool isLuaError() { return !std::current_exception(); }

}

void LuaInterface::init()
{
    createLuaState();
    if (!m_currentState)
        return;
    if (++g_lastStateId == 0)
        ++g_lastStateId;
    m_stateId = g_lastStateId;
    m_openingThread.store(stdext::get_thread_id(), std::memory_order_relaxed);
    LuaFieldsReleaser::install(&g_scriptFieldsReleaser);

    pushThread();
    getEnv();
    m_globalsRef = ref();
    pop();

    registerClass("LuaObject", "LuaObject");
    bindClassMemberFunction<LuaObject, std::string() const>("getClassName", &LuaObject::getClassName);
    bindClassMemberFunction("LuaObject", "getFieldsTable", &LuaInterface::getFieldsTable);

    g_logger.setScriptTracebackHook([] { return g_lua.runningScriptTraceback(); });
}

std::string LuaInterface::runningScriptTraceback()
{
    if (!m_currentState || m_callbackDepth == 0)
        return {};
    if (g_scriptThread.isOtherThread())
        return {};
    return traceback("", 0);
}

void LuaInterface::terminate()
{
    // Objects finalised while the state closes, or destroyed later, release
    // nothing: the whole registry goes with the state.
    LuaFieldsReleaser::install(nullptr);
    m_stateId = 0;
    closeLuaState();
}

bool LuaInterface::isScriptThread() const
{
    const uint32_t self = stdext::get_thread_id();
    if (g_scriptThread.isRecorded())
        return g_scriptThread.id() == self;
    return m_openingThread.load(std::memory_order_relaxed) == self;
}

void LuaInterface::releaseFieldsTable(int ref, uint32_t stateId)
{
    if (ref < 0 || stateId == 0 || stateId != m_stateId || !m_currentState)
        return;
    luaL_unref(m_currentState, LUA_REGISTRYINDEX, ref);
    bumpFieldsEpoch();
}

void LuaInterface::createLuaState()
{
    m_classMetatables.clear();
    m_lastClass = {};
    m_bindings.clear();

#ifdef QEN_SCRIPT_HEAP_CHECKED
    m_currentState = lua_newstate(checkedScriptAlloc, nullptr);
#else
    m_currentState = luaL_newstate();
#endif
    if (!m_currentState) {
        fatal("Unable to create lua state");
        return;
    }
    lua_atpanic(m_currentState, &LuaInterface::luaPanic);

    luaL_openlibs(m_currentState);

    newTable();
    newTable();
    pushString("v");
    setField("__mode");
    setMetatable();
    m_weakTableRef = ref();

    createIndexSupport();
    installScriptLoaders();
}

void LuaInterface::closeLuaState()
{
    if (!m_currentState)
        return;
    lua_close(m_currentState);
    m_currentState = nullptr;
    m_fieldsOfRef = 0;
    m_plainNamesRef = 0;
    m_installedIndexRef = 0;
    m_classMetatables.clear();
    m_lastClass = {};
}

void LuaInterface::fatal(std::string_view message)
{
    if (m_fatalHandler)
        m_fatalHandler(message);
    else
        g_logger.fatal(message);
}

void LuaInterface::collectGarbage()
{
    if (g_collectingGarbage)
        return;
    g_collectingGarbage = true;
    lua_gc(m_currentState, LUA_GCCOLLECT, 0);
    lua_gc(m_currentState, LUA_GCCOLLECT, 0);
    g_collectingGarbage = false;
}

int LuaInterface::ref()
{
    return luaL_ref(m_currentState, LUA_REGISTRYINDEX);
}

void LuaInterface::unref(int ref)
{
    if (ref >= 0 && m_currentState)
        luaL_unref(m_currentState, LUA_REGISTRYINDEX, ref);
}

void LuaInterface::getRef(int ref)
{
    lua_rawgeti(m_currentState, LUA_REGISTRYINDEX, ref);
}

// Counting by one never reaches 2^53, where numbers as keys stop being exact.
int64_t LuaInterface::nextWeakRefId(int64_t id)
{
    return id + 1;
}

int64_t LuaInterface::weakRef()
{
    g_weakRefCounter = nextWeakRefId(g_weakRefCounter);
    getRef(m_weakTableRef);
    insert(-2);
    pushNumber(static_cast<double>(g_weakRefCounter));
    insert(-2);
    rawSet();
    pop();
    return g_weakRefCounter;
}

void LuaInterface::getWeakRef(int64_t weakRef)
{
    getRef(m_weakTableRef);
    pushNumber(static_cast<double>(weakRef));
    rawGet();
    remove(-2);
}

std::string LuaInterface::getCurrentSourcePath(int level)
{
    if (!m_currentState)
        return {};

    if (g_scriptThread.isOtherThread()) {
        g_logger.warning("GetCurrentSourcePath is being called outside the context of the lua call.");
        return {};
    }

    for (int n = level;; ++n) {
        getStackFunction(n);
        if (isNil()) {
            pop();
            return {};
        }
        if (isFunction() && !isCFunction())
            break;
        pop();
    }
    return getFunctionSourcePath();
}

std::string LuaInterface::getFunctionSourcePath()
{
    if (!isFunction()) {
        pop();
        return {};
    }
    lua_Debug ar{};
    lua_getinfo(m_currentState, ">Sn", &ar);

    const std::string_view source = ar.source ? ar.source : "";
    if (source.empty() || source.front() != '@')
        return {};

    std::string_view path = source.substr(1);
    if (const auto slash = path.rfind('/'); slash != std::string_view::npos)
        path = path.substr(0, slash);
    if (const auto colon = path.rfind(':'); colon != std::string_view::npos)
        path = path.substr(0, colon);
    return std::string(path);
}

std::string LuaInterface::getSource(int level)
{
    lua_Debug ar{};
    // A level past the stack leaves the record empty: ":0".
    if (lua_getstack(m_currentState, level, &ar) == 1)
        lua_getinfo(m_currentState, "Sl", &ar);
    return stdext::format("{}:{}", ar.short_src, ar.currentline);
}

void LuaInterface::registerClass(std::string_view className, std::string_view baseClass)
{
    const std::string name(className);
    const std::string base(baseClass);
    recordBinding({ name, {}, base, {}, LuaBinding::Kind::Class });

    newTable();
    pushValue();
    setGlobal(name);
    const int klass = stackSize();
    pushString(name);
    setField("__name", klass);
    pushString(base);
    setField("__baseName", klass);

    newTable();
    pushValue();
    setGlobal(name + "_fieldmethods");
    const int klassFieldMethods = stackSize();
    pushString(name);
    setField("__name", klassFieldMethods);
    pushString(base);
    setField("__baseName", klassFieldMethods);

    newTable();
    pushValue();
    setGlobal(name + "_mt");
    const int klassMt = stackSize();
    pushString(name);
    setField("__name", klassMt);
    pushString(base);
    setField("__baseName", klassMt);

    newTable();
    const int plainNames = stackSize();
    pushValue(plainNames);
    setField("plainnames", klassMt);
    pushIndexFunction(klass, klassFieldMethods, plainNames);
    lua_rawgeti(m_currentState, LUA_REGISTRYINDEX, m_installedIndexRef);
    pushValue(klassMt);
    pushValue(-3);
    rawSet(-3);
    pop();
    setField("__index", klassMt);
    pop();
    pushCFunction(&LuaInterface::onNewIndex);
    setField("__newindex", klassMt);
    pushCppFunction(&LuaInterface::onEqual);
    setField("__eq", klassMt);
    pushCppFunction(&LuaInterface::onCollect);
    setField("__gc", klassMt);
    pushValue(klass);
    setField("methods", klassMt);
    pushValue(klassFieldMethods);
    setField("fieldmethods", klassMt);

    if (!name.empty() && name != "LuaObject") {
        newTable();
        getGlobal(base);
        setField("__index");
        setMetatable(klass);

        // The accessor table's metatable has its "__newindex" already.
        getMetatable(klassFieldMethods);
        getGlobal(base + "_fieldmethods");
        setField("__index");
        pop();
    }

    pop(3);
}

void LuaInterface::registerSingletonClass(std::string_view globalName)
{
    recordBinding({ std::string(globalName), {}, {}, {}, LuaBinding::Kind::Table });
    newTable();
    setGlobal(globalName);
}

void LuaInterface::pushBindingTable(std::string_view table, std::string_view name)
{
    getGlobal(table);
    if (isTable())
        return;
    pop();
    fatal(stdext::format("Cannot bind '{}' into '{}': the table is not registered", name, table));
    // Only reached under a handler that returns: the store goes nowhere.
    newTable();
}

void LuaInterface::bindClassMemberFunction(std::string_view className, std::string_view functionName, const LuaCppFunction& function)
{
    recordBinding({ std::string(className), std::string(functionName), {}, {} });
    pushBindingTable(className, functionName);
    pushCppFunction(function);
    setField(functionName);
    pop();
}

void LuaInterface::bindSingletonFunction(std::string_view globalName, std::string_view functionName, const LuaCppFunction& function)
{
    // A singleton's table takes its functions as a class's table does.
    bindClassMemberFunction(globalName, functionName, function);
}

void LuaInterface::bindGlobalFunction(std::string_view functionName, const LuaCppFunction& function)
{
    recordBinding({ {}, std::string(functionName), {}, {} });
    pushCppFunction(function);
    setGlobal(functionName);
}

void LuaInterface::bindClassMemberField(std::string_view className, std::string_view field,
                                        const LuaCppFunction& getFunction, const LuaCppFunction& setFunction)
{
    getGlobal(stdext::format("{}_fieldmethods", className));
    if (getFunction) {
        pushCppFunction(getFunction);
        setField(stdext::format("get_{}", field));
    }
    if (setFunction) {
        pushCppFunction(setFunction);
        setField(stdext::format("set_{}", field));
    }
    pop();
}

int LuaInterface::safeCall(int numArgs, int numRets)
{
    // Taken at once: calls made inside this one empty their frame as usual.
    const bool keepStack = std::exchange(g_signalKeepsStack, false);
    const int previousStackSize = stackSize();
    const int errorFuncIndex = previousStackSize - numArgs;

    pushCFunction(&LuaInterface::luaErrorHandler);
    insert(errorFuncIndex);

    const int status = pcall(numArgs, LUA_MULTRET, errorFuncIndex);

    remove(errorFuncIndex);

    if (status != 0) {
        const std::string error = popString();
        g_logger.error("Lua exception: {}", error);
        // The failed call took its function and arguments: for a signal the
        // stack is already where the call began.
        if (keepStack)
            throw LuaException(error, -1, LuaException::KeepStack());
        throw LuaException(error, -1);
    }

    int rets = stackSize() + numArgs + 1 - previousStackSize;
    if (numRets == -1)
        return rets;
    for (; rets < numRets; ++rets)
        pushNil();
    if (rets > numRets)
        pop(rets - numRets);
    return numRets;
}

int LuaInterface::signalCall(int numArgs, int numRets)
{
    int rets = 0;
    const int funcIndex = -numArgs - 1;
    // Where the stack goes back to on a failure: the values below the call
    // belong to its caller.
    const int base = stackSize() - numArgs - 1;
    const LuaException::KeepStack keep;

    try {
        if (isFunction(funcIndex)) {
            g_signalKeepsStack = true;
            rets = safeCall(numArgs, -1);
            if (numRets != -1 && rets != numRets)
                throw LuaException("function call didn't return the expected number of results", 0, keep);
        } else if (isTable(funcIndex)) {
            bool done = false;
            pushNil();
            while (next(-numArgs - 2)) {
                if (!isFunction())
                    throw LuaException("attempt to call a non function", 0, keep);
                for (int i = 0; i < numArgs; ++i)
                    pushValue(-numArgs - 2);
                g_signalKeepsStack = true;
                const int slotRets = safeCall(numArgs, -1);
                if (slotRets == 1) {
                    if (popBoolean()) {
                        pop();
                        done = true;
                        break;
                    }
                } else if (slotRets != 0) {
                    throw LuaException("function call didn't return the expected number of results", 0, keep);
                }
            }
            pop(numArgs + 1);
            if (numRets == 1 || numRets == -1) {
                pushBoolean(done);
                rets = 1;
            }
        } else if (isNil(funcIndex)) {
            pop(numArgs + 1);
        } else {
            throw LuaException("attempt to call a non function value", 0, keep);
        }
    } catch (const stdext::exception& e) {
        g_logger.error("Protected lua call failed: {}", e.what());
        if (stackSize() > base)
            lua_settop(m_currentState, std::max(base, 0));
        rets = 0;
    }

    if (numRets != -1) {
        for (; rets < numRets; ++rets)
            pushNil();
        return numRets;
    }
    return rets;
}

std::string LuaInterface::traceback(std::string_view message, int level)
{
    getGlobal("debug");
    if (!isTable()) {
        pop();
        return std::string(message);
    }
    getField("traceback");
    remove(-2);
    if (!isFunction()) {
        pop();
        return std::string(message);
    }
    pushString(message);
    pushInteger(level);
    call(2, 1);
    return popString();
}

void LuaInterface::raiseError(std::string_view message)
{
    if (m_callbackDepth == 0)
        throw stdext::exception(message);
    pushString(message);
    error();
}

void LuaInterface::pushCppFunction(const LuaCppFunction& function)
{
    pushNativeHolder({ &CppFunctionKind, new LuaCppFunction(function), nullptr }, &LuaInterface::luaCppFunctionCallback,
                     &LuaInterface::luaCollectCppFunction);
}

void LuaInterface::pushAdapterHolder(const PendingAdapter& adapter)
{
    pushNativeHolder(adapter.holder, adapter.call, &LuaInterface::luaCollectAdapter);
}

void LuaInterface::storeAdapter(const AdapterStore& store, const PendingAdapter& adapter)
{
    LuaBinding binding;
    binding.table = store.tableClass ? stdext::demangle_type(store.tableClass->name()) : std::string(store.table);
    binding.name = store.name;
    if (store.declaringClass)
        binding.declaringClass = stdext::demangle_type(store.declaringClass->name());
    binding.type = store.signature.text();
    binding.member = store.member;
    recordBinding(std::move(binding));
    // Nothing below records another binding: the stored texts stay in place.
    const std::string& table = m_bindings.back().table;
    const std::string& name = m_bindings.back().name;
    if (store.global) {
        pushAdapterHolder(adapter);
        setGlobal(name);
        return;
    }
    try {
        pushBindingTable(table, name);
    } catch (...) {
        adapter.holder.destroy(adapter.holder.target);
        throw;
    }
    pushAdapterHolder(adapter);
    setField(name);
    pop();
}

int LuaInterface::luaErrorHandler(lua_State* L)
{
    CurrentStateScope scope(g_lua.m_currentState, L);
    const std::string error = g_lua.popString();
    if (error.find("stack traceback:") != std::string::npos)
        g_lua.pushString(error);
    else
        g_lua.pushString(g_lua.traceback(error, 1));
    return 1;
}

// An error outside any protected call, with no handler on the C++ stack
// either. It must not end the program: log it and hand it to the nearest
// engine boundary as an engine exception. The message stays on the stack,
// where the unwinding expects the error value.
int LuaInterface::luaPanic(lua_State* L)
{
    const char* text = lua_tostring(L, -1);
    std::string message = text ? text : "unknown error";
    luaL_traceback(L, L, message.c_str(), 1);
    message = lua_tostring(L, -1);
    lua_pop(L, 1);
    g_logger.error("LUA ERROR: {}", message);
    throw stdext::exception(stdext::format("LUA ERROR: {}", message));
}

int LuaInterface::luaCppFunctionCallback(lua_State* L)
{
    LuaInterface& lua = g_lua;
    const auto* holder = static_cast<const NativeHolder*>(lua_touserdata(L, lua_upvalueindex(1)));
    lua_State* const previous = lua.enterNativeCall(L);
    CallFailure failure;
    try {
        if (!holder || !holder->target)
            throw std::bad_function_call();
        const int rets = (*static_cast<const LuaCppFunction*>(holder->target))(&lua);
        lua.leaveNativeCall(previous);
        return rets;
    } catch (...) {
        failure = lua.describeCallFailure(previous);
    }
    return lua.raiseCallFailure(L, failure, previous);
}

int LuaInterface::luaCollectAdapter(lua_State* L)
{
    if (NativeHolder* holder = liveHolderAt(L, 1, lua_touserdata(L, lua_upvalueindex(1)))) {
        void* adapter = holder->target;
        holder->target = nullptr;
        holder->destroy(adapter);
        --g_lua.m_liveFunctions;
    }
    return 0;
}

LuaInterface::CallFailure LuaInterface::describeCallFailure(lua_State* previous)
{
    try {
        throw;
    } catch (const stdext::exception& e) {
        return { CallFailure::Engine, e.what() };
    } catch (const std::exception& e) {
        return { CallFailure::Standard, e.what() };
    } catch (...) {
        // Lua's own errors unwind through native calls: let them pass.
        if (isLuaError()) {
            leaveNativeCall(previous);
            throw;
        }
    }
    return { CallFailure::Unknown, {} };
}

// Out of the handler: Lua may be called, and raise, from here on.
int LuaInterface::raiseCallFailure(lua_State* L, const CallFailure& failure, lua_State* previous)
{
    // The traceback may raise too: the previous state comes back either way.
    struct Restore
    {
        lua_State*& current;
        lua_State* previous;
        ~Restore() { current = previous; }
    } restore{ m_currentState, previous };
    --m_callbackDepth;
    clearStack();
    switch (failure.kind) {
    case CallFailure::Engine: pushString(stdext::format("C++ call failed: {}", traceback(failure.what, 0))); break;
    case CallFailure::Standard: pushString(stdext::format("C++ std::exception: {}", traceback(failure.what, 0))); break;
    case CallFailure::Unknown: pushString(traceback("Unknown C++ exception", 0)); break;
    }
    return lua_error(L);
}

void LuaInterface::pushNativeHolder(const NativeHolder& holder, LuaCFunction call, LuaCFunction collect)
{
    // Set before anything below can raise, so the finaliser owns the target.
    *static_cast<NativeHolder*>(newUserdata(sizeof(NativeHolder))) = holder;
    ++m_liveFunctions;
    newTable();
    pushLightUserdata(const_cast<void*>(holder.kind));
    pushCFunction(collect, 1);
    setField("__gc");
    // getmetatable() gives scripts no way to the finaliser.
    pushBoolean(false);
    setField("__metatable");
    setMetatable();
    pushCFunction(call, 1);
}

LuaInterface::NativeHolder* LuaInterface::liveHolderAt(lua_State* L, int index, const void* kind)
{
    if (lua_type(L, index) != LUA_TUSERDATA || lua_objlen(L, index) != sizeof(NativeHolder))
        return nullptr;
    auto* holder = static_cast<NativeHolder*>(lua_touserdata(L, index));
    return holder->kind == kind && holder->target ? holder : nullptr;
}

int LuaInterface::luaCollectCppFunction(lua_State* L)
{
    CurrentStateScope scope(g_lua.m_currentState, L);
    if (NativeHolder* holder = liveHolderAt(L, 1, &CppFunctionKind)) {
        auto* function = static_cast<LuaCppFunction*>(holder->target);
        holder->target = nullptr;
        delete function;
        --g_lua.m_liveFunctions;
    }
    return 0;
}

bool LuaInterface::isObjectUserdata(int index)
{
    return luaobject::userdataAt(m_currentState, index) != nullptr;
}

int LuaInterface::getClassMetatableRef(const LuaObject& object)
{
    const std::type_info& info = typeid(object);
    if (m_lastClass.type == &info)
        return m_lastClass.mtRef;
    const std::type_index type(info);
    if (auto it = m_classMetatables.find(type); it != m_classMetatables.end()) {
        rememberClass(info, it->second);
        return it->second;
    }

    const std::string className = stdext::demangle_type(type.name());
    getGlobal(className + "_mt");
    if (!isTable()) {
        pop();
        fatal(stdext::format("Metatable for class '{}' not found, did you bind the C++ class?", className));
        return -1;
    }
    const int mtRef = ref();
    m_classMetatables.emplace(type, mtRef);
    rememberClass(info, mtRef);
    return mtRef;
}

void LuaInterface::rememberClass(const std::type_info& type, int mtRef)
{
    m_lastClass = { &type, mtRef, nullptr };
    if (m_installedIndexRef <= 0)
        return;
    lua_State* L = m_currentState;
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_installedIndexRef);
    lua_rawgeti(L, LUA_REGISTRYINDEX, mtRef);
    lua_rawget(L, -2);
    // The table keeps the function alive: its address names it.
    if (lua_isfunction(L, -1))
        m_lastClass.installedIndex = lua_topointer(L, -1);
    lua_pop(L, 2);
}

void LuaInterface::pushObject(const LuaObjectPtr& object)
{
    if (!object) {
        pushNil();
        return;
    }
    // Only when the fatal handler returns (it never does in the program).
    const int mtRef = getClassMetatableRef(*object);
    if (mtRef < 0) {
        pushNil();
        return;
    }
    new (newUserdata(sizeof(luaobject::Userdata))) luaobject::Userdata{ &luaobject::UserdataTag, object };
    ++m_liveObjects;
    getRef(mtRef);
    setMetatable();
}

void LuaInterface::pushObjectField(const LuaObjectPtr& object, std::string_view key)
{
    if (!object) {
        pushNil();
        return;
    }
    if (m_installedIndexRef > 0) {
        // Only when the fatal handler returns, as in pushObject.
        const int mtRef = getClassMetatableRef(*object);
        if (mtRef < 0) {
            pushNil();
            return;
        }
        lua_State* L = m_currentState;
        const int base = lua_gettop(L);
        const int mt = base + 1;
        lua_rawgeti(L, LUA_REGISTRYINDEX, mtRef);
        lua_rawgeti(L, LUA_REGISTRYINDEX, m_indexKeyRef);
        lua_rawget(L, mt);
        const bool installed = m_lastClass.mtRef == mtRef && m_lastClass.installedIndex &&
                               lua_topointer(L, -1) == m_lastClass.installedIndex;
        lua_pop(L, 1);
        if (installed) {
            lua_pushlstring(L, key.data(), key.size());
            if (pushFieldRead(L, mt, mt + 1, object.get(), 0) == FieldRead::Value) {
                lua_replace(L, mt);
                lua_settop(L, mt);
                return;
            }
        }
        lua_settop(L, base);
    }
    // An accessor, or an "__index" a script replaced: read through a
    // userdata of the object.
    pushObject(object);
    getField(key, -1);
    remove(-2);
}

LuaObjectPtr LuaInterface::toObject(int index)
{
    const luaobject::Userdata* data = luaobject::userdataAt(m_currentState, index);
    return data ? data->object : nullptr;
}

LuaObjectPtr LuaInterface::popObject()
{
    LuaObjectPtr object = toObject(-1);
    pop();
    return object;
}

// Method lookups stay in the interpreter: plain-table reads that the
// compiler follows. The native step records per userdata its field table
// (or false) in a weak table that is replaced whenever a field table is made
// or released, and per class the names it found to be no accessor (cleared
// when one is added). Anything else takes the native step: keys that are no
// strings or may name an accessor, userdata not seen since the last change.
static constexpr const char* IndexFactory = R"(
local methods, plain, fieldsOf, slowIndex = ...
return function(object, key)
    local fields = fieldsOf[1][object]
    if fields == nil or not plain[key] then
        return slowIndex(object, key)
    end
    if fields then
        local value = fields[key]
        if value ~= nil then
            return value
        end
    end
    return methods[key]
end
)";

// Every accessor table tells when a name is added to it: such a name may
// have been recorded as no accessor.
static constexpr const char* AccessorAdded = R"(
local forget = ...
local rawset = rawset
return function(t, k, v)
    rawset(t, k, v)
    forget()
end
)";

void LuaInterface::createIndexSupport()
{
    lua_State* L = m_currentState;
    // key -> "get_" .. key, and "set_", made once per name.
    for (int* ref : { &m_getNamesRef, &m_setNamesRef }) {
        lua_newtable(L);
        lua_newtable(L);
        luaL_loadstring(L, ref == &m_getNamesRef ? "local t, k = ... local n = 'get_' .. k rawset(t, k, n) return n"
                                                 : "local t, k = ... local n = 'set_' .. k rawset(t, k, n) return n");
        lua_setfield(L, -2, "__index");
        lua_setmetatable(L, -2);
        *ref = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    lua_createtable(L, 1, 0);
    m_fieldsOfRef = luaL_ref(L, LUA_REGISTRYINDEX);
    bumpFieldsEpoch();
    lua_newtable(L);
    m_plainNamesRef = luaL_ref(L, LUA_REGISTRYINDEX);
    luaL_loadstring(L, IndexFactory);
    m_indexFactoryRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_newtable(L);
    m_installedIndexRef = luaL_ref(L, LUA_REGISTRYINDEX);
    const std::pair<int*, const char*> keys[] = {
        { &m_indexKeyRef, "__index" },
        { &m_methodsKeyRef, "methods" },
        { &m_fieldMethodsKeyRef, "fieldmethods" },
        { &m_plainNamesKeyRef, "plainnames" },
    };
    for (const auto& [ref, text] : keys) {
        lua_pushstring(L, text);
        *ref = luaL_ref(L, LUA_REGISTRYINDEX);
    }
}

void LuaInterface::pushIndexFunction(int methods, int fieldMethods, int plainNames)
{
    lua_State* L = m_currentState;
    // The class's accessor table reports names added to it.
    if (!lua_getmetatable(L, fieldMethods)) {
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setmetatable(L, fieldMethods);
    }
    luaL_loadstring(L, AccessorAdded);
    lua_pushcfunction(L, [](lua_State* state) {
        CurrentStateScope scope(g_lua.m_currentState, state);
        g_lua.forgetPlainNames();
        return 0;
    });
    lua_call(L, 1, 1);
    lua_setfield(L, -2, "__newindex");
    lua_pop(L, 1);

    lua_rawgeti(L, LUA_REGISTRYINDEX, m_plainNamesRef);
    lua_pushvalue(L, plainNames);
    lua_rawseti(L, -2, static_cast<int>(lua_objlen(L, -2)) + 1);
    lua_pop(L, 1);

    lua_rawgeti(L, LUA_REGISTRYINDEX, m_indexFactoryRef);
    lua_pushvalue(L, methods);
    lua_pushvalue(L, plainNames);
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_fieldsOfRef);
    lua_pushcfunction(L, &LuaInterface::onIndex);
    lua_call(L, 4, 1);
}

void LuaInterface::bumpFieldsEpoch()
{
    if (!m_currentState || m_fieldsOfRef <= 0)
        return;
    lua_State* L = m_currentState;
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_fieldsOfRef);
    lua_newtable(L);
    lua_newtable(L);
    lua_pushliteral(L, "k");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_rawseti(L, -2, 1);
    lua_pop(L, 1);
}

void LuaInterface::forgetPlainNames()
{
    if (!m_currentState || m_plainNamesRef <= 0)
        return;
    lua_State* L = m_currentState;
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_plainNamesRef);
    const int count = static_cast<int>(lua_objlen(L, -1));
    for (int i = 1; i <= count; ++i) {
        lua_rawgeti(L, -1, i);
        clearTable(-1);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

namespace {

// The state and depth of a native metamethod, put back on every way out.
class NativeCallScope
{
public:
    NativeCallScope(lua_State*& current, int& depth, lua_State* state) : m_current(current), m_previous(current), m_depth(depth)
    {
        m_current = state;
        ++m_depth;
    }
    ~NativeCallScope()
    {
        m_current = m_previous;
        --m_depth;
    }
    NativeCallScope(const NativeCallScope&) = delete;
    NativeCallScope& operator=(const NativeCallScope&) = delete;

private:
    lua_State*& m_current;
    lua_State* m_previous;
    int& m_depth;
};

// Pushes the class table (methods, accessors, plain names) that the
// metatable holds under the key text of the registry reference.
void pushClassTable(lua_State* L, int metatable, int keyRef)
{
    lua_rawgeti(L, LUA_REGISTRYINDEX, keyRef);
    lua_gettable(L, metatable);
}

// Replaces the accessor table on the top with its accessor of the key text
// at `key` ("get_" or "set_" and the key, by the names table), or nil.
void lookUpAccessor(lua_State* L, int key, int namesRef)
{
    lua_rawgeti(L, LUA_REGISTRYINDEX, namesRef);
    lua_pushvalue(L, key);
    lua_gettable(L, -2);
    lua_replace(L, -2);
    lua_gettable(L, -2);
    lua_replace(L, -2);
}

// Numbers become their text in place; other values that are no strings the
// empty text.
std::string_view keyAsText(lua_State* L, int index)
{
    const int type = lua_type(L, index);
    if (type != LUA_TSTRING && type != LUA_TNUMBER) {
        lua_pushliteral(L, "");
        lua_replace(L, index);
    }
    size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    return { text, length };
}

}

// Reading object[key], in its one order: an accessor "get_" and the key in
// the class's accessor table or a base's, then the object's own field, then
// a method of the class or a base. Stack: the class metatable at
// `metatable`, the key text at `key`. Pushes what it found on the top, the
// value or the accessor, which the caller calls with the object; values of
// the lookup may stay below it, for the caller to clear. `userdata` is the
// object userdata being read, whose field table is recorded for the
// interpreted lookup; 0 for the engine's read, which has none: that read
// takes names recorded as no accessor at their word, and leaves class tables
// a script replaced with other values to the script's own lookup.
LuaInterface::FieldRead LuaInterface::pushFieldRead(lua_State* L, int metatable, int key, const LuaObject* object, int userdata)
{
    const bool engineRead = userdata == 0;
    // The plain names table, pushed only where it is read: the engine's
    // read asks it first; a script's read only marks a name it missed.
    const auto pushPlainNames = [&] {
        const int at = lua_gettop(L) + 1;
        pushClassTable(L, metatable, m_plainNamesKeyRef);
        return lua_istable(L, at) ? at : 0;
    };
    int plain = 0;
    bool known = false;
    if (engineRead)
        plain = pushPlainNames();
    if (plain != 0) {
        lua_pushvalue(L, key);
        lua_rawget(L, plain);
        known = lua_toboolean(L, -1) != 0;
    }
    if (!known) {
        pushClassTable(L, metatable, m_fieldMethodsKeyRef);
        if (engineRead && !lua_istable(L, -1))
            return FieldRead::ScriptLookup;
        lookUpAccessor(L, key, m_getNamesRef);
        if (!lua_isnil(L, -1))
            return FieldRead::Accessor;
        // The name is no accessor of the class until one is added.
        if (!engineRead)
            plain = pushPlainNames();
        if (plain != 0) {
            lua_pushvalue(L, key);
            lua_pushboolean(L, 1);
            lua_rawset(L, plain);
        }
    }

    const int fieldsRef = object ? object->getFieldsTableRef(m_stateId) : -1;
    if (!engineRead) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, m_fieldsOfRef);
        lua_rawgeti(L, -1, 1);
        lua_pushvalue(L, userdata);
        if (fieldsRef >= 0)
            lua_rawgeti(L, LUA_REGISTRYINDEX, fieldsRef);
        else
            lua_pushboolean(L, 0);
        lua_rawset(L, -3);
    }
    if (fieldsRef >= 0) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, fieldsRef);
        lua_pushvalue(L, key);
        lua_gettable(L, -2);
        if (!lua_isnil(L, -1))
            return FieldRead::Value;
    }
    pushClassTable(L, metatable, m_methodsKeyRef);
    if (engineRead && !lua_istable(L, -1))
        return FieldRead::ScriptLookup;
    lua_pushvalue(L, key);
    lua_gettable(L, -2);
    return FieldRead::Value;
}

// The native step of reading object[key]: stack (object, key).
int LuaInterface::onIndex(lua_State* L)
{
    LuaInterface& lua = g_lua;
    NativeCallScope scope(lua.m_currentState, lua.m_callbackDepth, L);
    lua_settop(L, 2);
    const luaobject::Userdata* data = luaobject::userdataAt(L, 1);
    if (!data) {
        lua_pushnil(L);
        return 1;
    }
    // Kept for the call: an accessor may drop the script's last reference.
    const LuaObjectPtr object = data->object;
    keyAsText(L, 2);
    lua_getmetatable(L, 1); // 3
    if (lua.pushFieldRead(L, 3, 2, object.get(), 1) == FieldRead::Accessor) {
        lua_pushvalue(L, 1);
        lua.signalCall(1, 1);
    }
    return 1;
}

// Writing object[key] = value: stack (object, key, value).
int LuaInterface::onNewIndex(lua_State* L)
{
    LuaInterface& lua = g_lua;
    NativeCallScope scope(lua.m_currentState, lua.m_callbackDepth, L);
    lua_settop(L, 3);
    const luaobject::Userdata* data = luaobject::userdataAt(L, 1);
    if (!data)
        return 0;
    const LuaObjectPtr object = data->object;
    const std::string_view key = keyAsText(L, 2);
    if (object && key.size() >= 2 && key.starts_with("on"))
        object->setEventField(key, true);

    lua_getmetatable(L, 1); // 4
    pushClassTable(L, 4, lua.m_fieldMethodsKeyRef);
    lookUpAccessor(L, 2, lua.m_setNamesRef); // 5
    if (!lua_isnil(L, 5)) {
        lua_pushvalue(L, 1);
        lua_pushvalue(L, 3);
        lua.signalCall(2, 0);
        return 0;
    }
    lua_pop(L, 2);

    if (object) {
        lua_pushvalue(L, 3);
        luaSetField(*object, key);
    }
    return 0;
}

int LuaInterface::onEqual(LuaInterface* lua)
{
    bool equal = false;
    lua_State* L = lua->m_currentState;
    if (lua->isUserdata(1) && lua->isUserdata(2)) {
        const luaobject::Userdata* a = luaobject::userdataAt(L, 1);
        const luaobject::Userdata* b = luaobject::userdataAt(L, 2);
        equal = (a ? a->object.get() : nullptr) == (b ? b->object.get() : nullptr);
    }
    lua->clearStack();
    lua->pushBoolean(equal);
    return 1;
}

int LuaInterface::onCollect(LuaInterface* lua)
{
    if (!lua->isObjectUserdata(-1)) {
        lua->pop();
        return 0;
    }
    auto* data = static_cast<luaobject::Userdata*>(lua->popUserdata());
    if (data->object) {
        data->object.reset();
        --lua->m_liveObjects;
    }
    return 0;
}

// A dot call (no self) gives the nil-object warning of the other object
// functions; a value that is no object has no fields table.
int LuaInterface::getFieldsTable(LuaInterface* lua)
{
    lua_State* L = lua->m_currentState;
    lua_settop(L, 1);
    const luaobject::Userdata* data = luaobject::userdataAt(L, 1);
    const LuaObjectPtr object = data ? data->object : nullptr;
    const bool missing = lua_isnil(L, 1) || (data && !object);
    lua_settop(L, 0);
    if (object)
        getLuaFieldsTable(*object);
    else
        lua_pushnil(L);
    if (missing)
        g_logger.warning(luabinder::NilObjectWarning);
    return 1;
}

int LuaInterface::stringToIp(LuaInterface* lua)
{
    if (lua->stackSize() == 0)
        lua->pushNil();
    lua->pop(lua->stackSize() - 1);
    const uint32_t address = stdext::string_to_ip(lua->popString());
    lua->pushNumber(address);
    return 1;
}

// ---- stack interface ----

int LuaInterface::stackSize() { return lua_gettop(m_currentState); }

void LuaInterface::pop(int n)
{
    if (n > 0)
        lua_settop(m_currentState, -n - 1);
}

void LuaInterface::clearStack() { lua_settop(m_currentState, 0); }
void LuaInterface::insert(int index) { lua_insert(m_currentState, index); }
void LuaInterface::remove(int index) { lua_remove(m_currentState, index); }
void LuaInterface::pushValue(int index) { lua_pushvalue(m_currentState, index); }
bool LuaInterface::next(int index) { return lua_next(m_currentState, index) != 0; }

int LuaInterface::pcall(int numArgs, int numRets, int errorFuncIndex)
{
    return lua_pcall(m_currentState, numArgs, numRets, errorFuncIndex);
}

void LuaInterface::call(int numArgs, int numRets) { lua_call(m_currentState, numArgs, numRets); }

void LuaInterface::error()
{
    lua_error(m_currentState);
    std::terminate(); // lua_error never returns
}

void LuaInterface::getStackFunction(int level)
{
    lua_Debug ar;
    if (lua_getstack(m_currentState, level, &ar) == 1)
        lua_getinfo(m_currentState, "f", &ar);
    else
        pushNil();
}

void LuaInterface::newTable() { lua_newtable(m_currentState); }
void LuaInterface::createTable(int narr, int nrec) { lua_createtable(m_currentState, narr, nrec); }

void LuaInterface::getField(std::string_view key, int index)
{
    // The key is pushed, not built as a C string: no copy for any length.
    if (index < 0 && index > LUA_REGISTRYINDEX)
        --index;
    lua_pushlstring(m_currentState, key.data(), key.size());
    lua_gettable(m_currentState, index);
}

void LuaInterface::setField(std::string_view key, int index)
{
    if (index < 0 && index > LUA_REGISTRYINDEX)
        --index;
    lua_pushlstring(m_currentState, key.data(), key.size());
    lua_insert(m_currentState, -2);
    lua_settable(m_currentState, index);
}

void LuaInterface::getTable(int index) { lua_gettable(m_currentState, index); }
void LuaInterface::setTable(int index) { lua_settable(m_currentState, index); }
void LuaInterface::rawGet(int index) { lua_rawget(m_currentState, index); }
void LuaInterface::rawGeti(int n, int index) { lua_rawgeti(m_currentState, index, n); }
void LuaInterface::rawSet(int index) { lua_rawset(m_currentState, index); }
void LuaInterface::rawSeti(int n, int index) { lua_rawseti(m_currentState, index, n); }

void LuaInterface::getGlobal(std::string_view name) { getField(name, LUA_GLOBALSINDEX); }
void LuaInterface::setGlobal(std::string_view name) { setField(name, LUA_GLOBALSINDEX); }

void LuaInterface::getGlobalField(std::string_view globalName, std::string_view fieldName)
{
    getGlobal(globalName);
    if (!isNil()) {
        getField(fieldName);
        remove(-2);
    }
}

void LuaInterface::setMetatable(int index) { lua_setmetatable(m_currentState, index); }
bool LuaInterface::getMetatable(int index) { return lua_getmetatable(m_currentState, index) != 0; }
void LuaInterface::getEnv(int index) { lua_getfenv(m_currentState, index); }
bool LuaInterface::setEnv(int index) { return lua_setfenv(m_currentState, index) != 0; }

void LuaInterface::newGlobalTable(std::string_view name)
{
    newTable();
    setGlobal(name);
}

void LuaInterface::setTableCFunction(std::string_view tableName, std::string_view functionName, LuaCFunction function)
{
    getGlobal(tableName);
    pushCFunction(function);
    setField(functionName);
    pop();
}

void LuaInterface::pushNil() { lua_pushnil(m_currentState); }
void LuaInterface::pushInteger(int value) { lua_pushinteger(m_currentState, value); }
void LuaInterface::pushNumber(double value) { lua_pushnumber(m_currentState, value); }
void LuaInterface::pushBoolean(bool value) { lua_pushboolean(m_currentState, value ? 1 : 0); }
void LuaInterface::pushString(std::string_view value) { lua_pushlstring(m_currentState, value.data(), value.size()); }
void LuaInterface::pushLightUserdata(void* pointer) { lua_pushlightuserdata(m_currentState, pointer); }
bool LuaInterface::pushThread() { return lua_pushthread(m_currentState) == 1; }
void LuaInterface::pushCFunction(LuaCFunction function, int numUpvalues) { lua_pushcclosure(m_currentState, function, numUpvalues); }
void* LuaInterface::newUserdata(int size) { return lua_newuserdata(m_currentState, static_cast<size_t>(size)); }

bool LuaInterface::isNil(int index) { return lua_isnil(m_currentState, index); }
bool LuaInterface::isBoolean(int index) { return lua_isboolean(m_currentState, index); }
bool LuaInterface::isNumber(int index) { return lua_isnumber(m_currentState, index) != 0; }
bool LuaInterface::isString(int index) { return lua_isstring(m_currentState, index) != 0; }
bool LuaInterface::isTable(int index) { return lua_istable(m_currentState, index); }
bool LuaInterface::isFunction(int index) { return lua_isfunction(m_currentState, index); }
bool LuaInterface::isCFunction(int index) { return lua_iscfunction(m_currentState, index) != 0; }
bool LuaInterface::isUserdata(int index) { return lua_isuserdata(m_currentState, index) != 0; }
std::string_view LuaInterface::typeName(int index) { return lua_typename(m_currentState, lua_type(m_currentState, index)); }
bool LuaInterface::toBoolean(int index) { return lua_toboolean(m_currentState, index) != 0; }
int LuaInterface::toInteger(int index) { return static_cast<int>(lua_tointeger(m_currentState, index)); }
double LuaInterface::toNumber(int index) { return lua_tonumber(m_currentState, index); }

std::string_view LuaInterface::toStringView(int index)
{
    const char* text = lua_tostring(m_currentState, index);
    return text ? std::string_view(text) : std::string_view();
}

std::string LuaInterface::toString(int index)
{
    size_t length = 0;
    const char* text = lua_tolstring(m_currentState, index, &length);
    return text ? std::string(text, length) : std::string();
}

void* LuaInterface::toUserdata(int index) { return lua_touserdata(m_currentState, index); }
void* LuaInterface::getUpvalueUserdata() { return lua_touserdata(m_currentState, lua_upvalueindex(1)); }


int LuaInterface::popInteger()
{
    const int value = toInteger();
    pop();
    return value;
}

double LuaInterface::popNumber()
{
    const double value = toNumber();
    pop();
    return value;
}

bool LuaInterface::popBoolean()
{
    const bool value = toBoolean();
    pop();
    return value;
}

std::string LuaInterface::popString()
{
    std::string value = toString();
    pop();
    return value;
}

void* LuaInterface::popUserdata()
{
    void* value = toUserdata();
    pop();
    return value;
}
