#include "script/luainterface.h"

#include "app/core/eventdispatcher.h"
#include "app/core/logger.h"
#include "app/core/luafieldsreleaser.h"
#include "app/stdext/demangle.h"
#include "app/stdext/format.h"
#include "app/stdext/net.h"
#include "app/stdext/thread.h"
#include "script/luabinder.h"

#include <lua.hpp>

#include <exception>
#include <functional>
#include <new>
#include <typeinfo>

LuaInterface g_lua;
std::atomic<int16_t> g_luaThreadId{ -1 };

namespace {

int64_t g_weakRefCounter = 0;
bool g_collectingGarbage = false;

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
    const int scriptThread = g_luaThreadId.load(std::memory_order_relaxed);
    if (scriptThread >= 0 && scriptThread != static_cast<int16_t>(stdext::get_thread_id()))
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
    const int scriptThread = g_luaThreadId.load(std::memory_order_relaxed);
    const int self = static_cast<int16_t>(stdext::get_thread_id());
    if (scriptThread >= 0)
        return scriptThread == self;
    return m_openingThread.load(std::memory_order_relaxed) == stdext::get_thread_id();
}

void LuaInterface::releaseFieldsTable(int ref, uint32_t stateId)
{
    if (ref < 0 || stateId == 0 || stateId != m_stateId || !m_currentState)
        return;
    luaL_unref(m_currentState, LUA_REGISTRYINDEX, ref);
}

void LuaInterface::createLuaState()
{
    m_classMetatables.clear();
    m_objectMetatables.clear();
    m_bindings.clear();

    m_currentState = luaL_newstate();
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

    installScriptLoaders();
}

void LuaInterface::closeLuaState()
{
    if (!m_currentState)
        return;
    lua_close(m_currentState);
    m_currentState = nullptr;
    m_classMetatables.clear();
    m_objectMetatables.clear();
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

    const int scriptThread = g_luaThreadId.load(std::memory_order_relaxed);
    if (scriptThread >= 0 && scriptThread != static_cast<int16_t>(stdext::get_thread_id())) {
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
    m_objectMetatables.insert(lua_topointer(m_currentState, klassMt));

    pushCppFunction(&LuaInterface::onIndex);
    setField("__index", klassMt);
    pushCppFunction(&LuaInterface::onNewIndex);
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

        newTable();
        getGlobal(base + "_fieldmethods");
        setField("__index");
        setMetatable(klassFieldMethods);
    }

    pop(3);
}

void LuaInterface::registerSingletonClass(std::string_view globalName)
{
    newTable();
    setGlobal(globalName);
}

void LuaInterface::bindClassMemberFunction(std::string_view className, std::string_view functionName, const LuaCppFunction& function)
{
    getGlobal(className);
    pushCppFunction(function);
    setField(functionName);
    pop();
}

void LuaInterface::bindSingletonFunction(std::string_view globalName, std::string_view functionName, const LuaCppFunction& function)
{
    getGlobal(globalName);
    pushCppFunction(function);
    setField(functionName);
    pop();
}

void LuaInterface::bindGlobalFunction(std::string_view functionName, const LuaCppFunction& function)
{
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
    const int previousStackSize = stackSize();
    const int errorFuncIndex = previousStackSize - numArgs;

    pushCFunction(&LuaInterface::luaErrorHandler);
    insert(errorFuncIndex);

    const int status = pcall(numArgs, LUA_MULTRET, errorFuncIndex);

    remove(errorFuncIndex);

    if (status != 0) {
        const std::string error = popString();
        g_logger.error("Lua exception: {}", error);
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

    try {
        if (isFunction(funcIndex)) {
            rets = safeCall(numArgs, -1);
            if (numRets != -1 && rets != numRets)
                throw LuaException("function call didn't return the expected number of results", 0);
        } else if (isTable(funcIndex)) {
            bool done = false;
            pushNil();
            while (next(-numArgs - 2)) {
                if (!isFunction())
                    throw LuaException("attempt to call a non function", 0);
                for (int i = 0; i < numArgs; ++i)
                    pushValue(-numArgs - 2);
                const int slotRets = safeCall(numArgs, -1);
                if (slotRets == 1) {
                    if (popBoolean()) {
                        pop();
                        done = true;
                        break;
                    }
                } else if (slotRets != 0) {
                    throw LuaException("function call didn't return the expected number of results", 0);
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
            throw LuaException("attempt to call a non function value", 0);
        }
    } catch (const stdext::exception& e) {
        g_logger.error("Protected lua call failed: {}", e.what());
        // Only what the panic handler throws has left values behind.
        clearStack();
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
    auto** slot = static_cast<LuaCppFunction**>(newUserdata(sizeof(LuaCppFunction*)));
    *slot = nullptr;
    newTable();
    pushCFunction(&LuaInterface::luaCollectCppFunction);
    setField("__gc");
    *slot = new LuaCppFunction(function);
    ++m_liveFunctions;
    setMetatable();
    pushCFunction(&LuaInterface::luaCppFunctionCallback, 1);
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
    lua_State* const previousState = lua.m_currentState;
    // Lua errors unwind through here too, and C++ destructors run on the way.
    CurrentStateScope scope(lua.m_currentState, L);

    auto* const* slot = static_cast<LuaCppFunction* const*>(lua.getUpvalueUserdata());
    ++lua.m_callbackDepth;

    enum class Failure { Engine, Standard, Unknown } failure = Failure::Unknown;
    std::string what;
    try {
        if (!slot || !*slot)
            throw std::bad_function_call();
        const int rets = (**slot)(&lua);
        --lua.m_callbackDepth;
        return rets;
    } catch (const stdext::exception& e) {
        failure = Failure::Engine;
        what = e.what();
    } catch (const std::exception& e) {
        failure = Failure::Standard;
        what = e.what();
    } catch (...) {
        if (isLuaError()) {
            --lua.m_callbackDepth;
            throw;
        }
    }

    // Out of the handler: Lua may be called, and raise, from here on.
    --lua.m_callbackDepth;
    lua.clearStack();
    switch (failure) {
    case Failure::Engine: lua.pushString(stdext::format("C++ call failed: {}", lua.traceback(what, 0))); break;
    case Failure::Standard: lua.pushString(stdext::format("C++ std::exception: {}", lua.traceback(what, 0))); break;
    case Failure::Unknown: lua.pushString(lua.traceback("Unknown C++ exception", 0)); break;
    }
    lua.m_currentState = previousState;
    return lua_error(L);
}

int LuaInterface::luaCollectCppFunction(lua_State* L)
{
    CurrentStateScope scope(g_lua.m_currentState, L);
    if (lua_type(L, -1) != LUA_TUSERDATA || lua_objlen(L, -1) != sizeof(LuaCppFunction*))
        return 0;
    auto** slot = static_cast<LuaCppFunction**>(g_lua.popUserdata());
    if (LuaCppFunction* function = *slot) {
        *slot = nullptr;
        delete function;
        --g_lua.m_liveFunctions;
    }
    return 0;
}

bool LuaInterface::isObjectUserdata(int index)
{
    if (lua_type(m_currentState, index) != LUA_TUSERDATA || lua_objlen(m_currentState, index) != sizeof(LuaObjectPtr))
        return false;
    if (!getMetatable(index))
        return false;
    const bool isObject = m_objectMetatables.contains(lua_topointer(m_currentState, -1));
    pop();
    return isObject;
}

int LuaInterface::getClassMetatableRef(const LuaObject& object)
{
    const std::type_index type(typeid(object));
    if (auto it = m_classMetatables.find(type); it != m_classMetatables.end())
        return it->second;

    const std::string className = stdext::demangle_type(type.name());
    getGlobal(className + "_mt");
    if (!isTable()) {
        pop();
        fatal(stdext::format("Metatable for class '{}' not found, did you bind the C++ class?", className));
        return -1;
    }
    const int mtRef = ref();
    m_classMetatables.emplace(type, mtRef);
    return mtRef;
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
    new (newUserdata(sizeof(LuaObjectPtr))) LuaObjectPtr(object);
    ++m_liveObjects;
    getRef(mtRef);
    setMetatable();
}

LuaObjectPtr LuaInterface::toObject(int index)
{
    if (!isObjectUserdata(index))
        return nullptr;
    return *static_cast<LuaObjectPtr*>(toUserdata(index));
}

LuaObjectPtr LuaInterface::popObject()
{
    LuaObjectPtr object = toObject(-1);
    pop();
    return object;
}

int LuaInterface::onIndex(LuaInterface* lua)
{
    lua_settop(lua->m_currentState, 2);
    const LuaObjectPtr object = lua->toObject(1);
    const std::string key = lua->toString(2);
    lua->pop();

    if (!lua->isObjectUserdata(1)) {
        lua->pushNil();
        return 1;
    }
    lua->getMetatable(1);
    lua->getField("fieldmethods");
    lua->getField("get_" + key);
    lua->remove(-2);
    if (!lua->isNil()) {
        lua->remove(-2);
        lua->pushValue(1);
        lua->signalCall(1, 1);
        return 1;
    }
    lua->pop();

    if (object) {
        getLuaField(*object, key);
        if (!lua->isNil()) {
            lua->remove(-2);
            return 1;
        }
        lua->pop();
    }

    lua->getField("methods");
    lua->getField(key);
    lua->remove(-2);
    lua->remove(-2);
    return 1;
}

int LuaInterface::onNewIndex(LuaInterface* lua)
{
    lua_settop(lua->m_currentState, 3);
    const LuaObjectPtr object = lua->toObject(1);
    const std::string key = lua->toString(2);

    if (object && key.size() >= 2 && key.starts_with("on"))
        object->setEventField(key, true);

    if (!lua->isObjectUserdata(1))
        return 0;
    lua->getMetatable(1);
    lua->getField("fieldmethods");
    lua->getField("set_" + key);
    lua->remove(-2);
    lua->remove(-2);
    if (!lua->isNil()) {
        lua->pushValue(1);
        lua->pushValue(3);
        lua->signalCall(2, 0);
        return 0;
    }
    lua->pop();

    if (object) {
        lua->pushValue(3);
        luaSetField(*object, key);
    }
    return 0;
}

int LuaInterface::onEqual(LuaInterface* lua)
{
    bool equal = false;
    if (lua->isUserdata(1) && lua->isUserdata(2))
        equal = lua->toObject(1).get() == lua->toObject(2).get();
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
    auto* object = static_cast<LuaObjectPtr*>(lua->popUserdata());
    if (*object) {
        object->reset();
        --lua->m_liveObjects;
    }
    return 0;
}

int LuaInterface::getFieldsTable(LuaInterface* lua)
{
    const LuaObjectPtr object = lua->popObject();
    if (object)
        getLuaFieldsTable(*object);
    else
        lua->pushNil();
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
    lua_getfield(m_currentState, index, std::string(key).c_str());
}

void LuaInterface::setField(std::string_view key, int index)
{
    lua_setfield(m_currentState, index, std::string(key).c_str());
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
