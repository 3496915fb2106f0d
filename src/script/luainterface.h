#pragma once

#include "script/declarations.h"
#include "script/luabinding.h"
#include "script/luaexception.h"
#include "script/luaobject.h"
#include "script/scriptthread.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct lua_State;
namespace luabinder {
struct SignatureText;
}
using LuaCFunction = int (*)(lua_State*);

// The one embedded script state and the operations the engine uses on it.
// Every operation acts on the current state: the main state, or while an
// engine function runs for a script, the state (maybe a coroutine) that
// called it.
class LuaInterface
{
public:
    using FatalHandler = std::function<void(std::string_view)>;

    void init();
    void terminate();

    // Two full collection cycles; a request while one runs returns at once.
    void collectGarbage();

    // Registry references (-1 for nil; negative ones are never released).
    int ref();
    void unref(int ref);
    void getRef(int ref);
    // Ids of the weak-valued table: the value goes when the collector frees it.
    // 64-bit and never reused, so an old id never reaches a newer value.
    int64_t weakRef();
    void getWeakRef(int64_t weakRef);
    static int64_t nextWeakRefId(int64_t id);

    std::string getCurrentSourcePath(int level = 0);
    std::string getFunctionSourcePath();
    std::string getSource(int level);

    // Classes, singletons and bound functions.
    void registerClass(std::string_view className, std::string_view baseClass = "LuaObject");
    void registerSingletonClass(std::string_view globalName);
    void bindClassMemberFunction(std::string_view className, std::string_view functionName, const LuaCppFunction& function);
    void bindSingletonFunction(std::string_view globalName, std::string_view functionName, const LuaCppFunction& function);
    void bindGlobalFunction(std::string_view functionName, const LuaCppFunction& function);
    void bindClassMemberField(std::string_view className, std::string_view field,
                              const LuaCppFunction& getFunction, const LuaCppFunction& setFunction);

    // Loading and running scripts of the virtual file system. A name that
    // does not begin with "/" is relative to the folder of the running
    // script; ".lua" is added when missing. Chunks are named "@" and the path.
    void loadScript(const std::string& fileName);
    void loadBuffer(std::string_view buffer, std::string_view source);
    int runBuffer(std::string_view buffer, std::string_view source);
    void runScript(const std::string& fileName);
    // Never throws: a failure is logged and gives false.
    bool safeRunScript(const std::string& fileName);
    // Pushes handler code compiled as a function (the body of one taking
    // self unless it is a function expression itself); nil for empty code.
    void loadFunction(std::string_view buffer, std::string_view source = "lua function buffer");
    // Pushes the value of the expression; nil for empty text.
    void evaluateExpression(std::string_view expression, std::string_view source = "lua expression");
    // Runs the script files of a folder whose names contain the filter.
    void loadFiles(const std::string& directory, bool recursive = false, const std::string& contains = "");

    // Module environments: a table whose reads fall through to the globals.
    int newSandboxEnv();
    void setGlobalEnvironment(int env);
    // Sets every key of the table at the index to nil.
    void clearTable(int index = -1);

    // Typed binding forms (script/luabinder.h), the function type written
    // out: bindClassMemberFunction<Item, unsigned int() const>("getId", &Item::getId).
    // The member may be declared in a base of T; the adapter then reads the
    // object as that base.
    template<typename T, typename Sig, typename D>
    void bindClassMemberFunction(std::string_view functionName, std::type_identity_t<Sig> D::*member);
    template<typename T>
    void bindClassMemberFunction(std::string_view functionName, const LuaCppFunction& function);
    template<typename Sig, typename D>
    void bindSingletonFunction(std::string_view globalName, std::string_view functionName,
                               std::type_identity_t<Sig> D::*member, std::type_identity_t<D>* object);
    template<typename Sig>
    void bindGlobalFunction(std::string_view functionName, std::type_identity_t<Sig>* function);
    // A static function (or factory) called without an object: in the class
    // table of T, or in a singleton table with D as its declaring class.
    template<typename T, typename Sig>
    void bindClassStaticFunction(std::string_view functionName, std::type_identity_t<Sig>* function);
    template<typename Sig, typename D>
    void bindSingletonFunction(std::string_view globalName, std::string_view functionName, std::type_identity_t<Sig>* function);

    // Every table and class made and every function stored since the state
    // was made, in order.
    const std::vector<LuaBinding>& getBindings() const { return m_bindings; }

    // Script hooks (script/luaglobalfield.h). While a script thread is set, a
    // call from another thread only warns; the result form then gives R().
    template<typename... T>
    void callGlobalField(std::string_view global, std::string_view field, const T&... values);
    template<typename R>
    R callGlobalField(std::string_view global, std::string_view field);
    // Reads the top as T and pops it; a value that is no T stays and raises.
    template<typename T>
    T popValue();

    // Calls with error handling.
    int safeCall(int numArgs = 0, int numRets = -1);
    int signalCall(int numArgs = 0, int numRets = -1);
    std::string traceback(std::string_view message = "", int level = 0);
    // For the logger: the traceback while an engine function runs for a
    // script on the script thread, otherwise empty.
    std::string runningScriptTraceback();
    void raiseError(std::string_view message);
    void pushCppFunction(const LuaCppFunction& function);
    // Pushes a native closure that calls the adapter (a callable of
    // LuaInterface* giving the result count) with no std::function between;
    // the typed binding forms use it.
    template<typename Adapter>
    void pushAdapter(Adapter adapter);

    // Objects.
    void pushObject(const LuaObjectPtr& object);
    // Pushes object[key] as a script reads it. A key that names no accessor
    // of a class whose own "__index" is in place is read from the tables
    // directly, with no userdata made for the object.
    void pushObjectField(const LuaObjectPtr& object, std::string_view key);
    LuaObjectPtr toObject(int index = -1);
    LuaObjectPtr popObject();
    // True for the userdata that pushObject made (also once collected).
    bool isObjectUserdata(int index);

    // Stack and calls.
    int stackSize();
    void pop(int n = 1);
    void clearStack();
    void insert(int index);
    void remove(int index);
    void pushValue(int index = -1);
    bool next(int index = -2);
    int pcall(int numArgs = 0, int numRets = 0, int errorFuncIndex = 0);
    void call(int numArgs = 0, int numRets = 0);
    [[noreturn]] void error();
    void getStackFunction(int level = 0);

    // Tables, globals, metatables and environments.
    void newTable();
    void createTable(int narr, int nrec);
    void getField(std::string_view key, int index = -1);
    void setField(std::string_view key, int index = -2);
    void getTable(int index = -2);
    void setTable(int index = -3);
    void rawGet(int index = -2);
    void rawGeti(int n, int index = -1);
    void rawSet(int index = -3);
    void rawSeti(int n, int index = -2);
    void getGlobal(std::string_view name);
    void setGlobal(std::string_view name);
    void getGlobalField(std::string_view globalName, std::string_view fieldName);
    void setMetatable(int index = -2);
    bool getMetatable(int index = -1);
    void getEnv(int index = -1);
    bool setEnv(int index = -2);
    void newGlobalTable(std::string_view name);
    void setTableCFunction(std::string_view tableName, std::string_view functionName, LuaCFunction function);

    // Pushing values.
    void pushNil();
    void pushInteger(int value);
    void pushNumber(double value);
    void pushBoolean(bool value);
    void pushString(std::string_view value);
    void pushLightUserdata(void* pointer);
    bool pushThread();
    void pushCFunction(LuaCFunction function, int numUpvalues = 0);
    void* newUserdata(int size);

    // Testing and reading values; nothing is popped.
    bool isNil(int index = -1);
    bool isBoolean(int index = -1);
    bool isNumber(int index = -1);
    bool isString(int index = -1);
    bool isTable(int index = -1);
    bool isFunction(int index = -1);
    bool isCFunction(int index = -1);
    bool isUserdata(int index = -1);
    std::string_view typeName(int index = -1);
    bool toBoolean(int index = -1);
    int toInteger(int index = -1);
    double toNumber(int index = -1);
    std::string_view toStringView(int index = -1);
    std::string toString(int index = -1);
    void* toUserdata(int index = -1);
    void* getUpvalueUserdata();

    // The value at the index read as T (luavalue_cast, defined with the
    // conversions in luavaluecasts.h); the stack keeps its height. Throws
    // LuaBadValueCastException when the value cannot be read as T.
    template<typename T>
    T castValue(int index = -1);

    int popInteger();
    double popNumber();
    bool popBoolean();
    std::string popString();
    void* popUserdata();

    lua_State* getCurrentState() const { return m_currentState; }
    // Names the open state (never 0, never reused within a run); 0 while closed.
    uint32_t getStateId() const { return m_stateId; }
    // The thread that runs scripts: the recorded script thread, else the one
    // that opened the state.
    bool isScriptThread() const;
    // Releases a field table of the state `stateId` at once; a reference of
    // another (closed) state is left alone.
    void releaseFieldsTable(int ref, uint32_t stateId);
    // A field table was made or released: object lookups check again.
    void bumpFieldsEpoch();
    // An accessor was added: lookups check the accessor tables again.
    void forgetPlainNames();
    int getCallbackDepth() const { return m_callbackDepth; }
    int getLiveObjects() const { return m_liveObjects; }
    int getLiveFunctions() const { return m_liveFunctions; }
    int getGlobalsRef() const { return m_globalsRef; }

    // The script global "stringtoip": a dotted IPv4 text to its address.
    static int stringToIp(LuaInterface* lua);

    // Where the fatal lines of the script host go (default: g_logger.fatal).
    void setFatalHandler(FatalHandler handler) { m_fatalHandler = std::move(handler); }

private:
    static constexpr int GlobalFieldStats = 4;

    bool mayCallGlobalField(std::string_view global, std::string_view field);
    template<typename... T>
    int luaCallGlobalField(std::string_view global, std::string_view field, const T&... values);
    void recordBinding(LuaBinding binding) { m_bindings.push_back(std::move(binding)); }
    // Pushes the table a store goes to; a missing one is a fatal start-up fault.
    void pushBindingTable(std::string_view table, std::string_view name);

    void createLuaState();
    void closeLuaState();
    void fatal(std::string_view message);
    int getClassMetatableRef(const LuaObject& object);
    void rememberClass(const std::type_info& type, int mtRef);

    void installScriptLoaders();
    static int loadModuleScript(lua_State* L);
    static int luaDoFile(lua_State* L);
    static int luaDoFiles(lua_State* L);
    static int luaLoadFile(lua_State* L);

    static int luaErrorHandler(lua_State* L);
    static int luaPanic(lua_State* L);
    static int luaCppFunctionCallback(lua_State* L);

    struct CallFailure
    {
        enum Kind { Engine, Standard, Unknown } kind{ Unknown };
        std::string what;
    };
    lua_State* enterNativeCall(lua_State* L)
    {
        lua_State* previous = m_currentState;
        m_currentState = L;
        ++m_callbackDepth;
        return previous;
    }
    void leaveNativeCall(lua_State* previous)
    {
        --m_callbackDepth;
        m_currentState = previous;
    }
    // Inside a catch handler: what failed; Lua's own errors are rethrown.
    CallFailure describeCallFailure(lua_State* previous);
    int raiseCallFailure(lua_State* L, const CallFailure& failure, lua_State* previous);
    // What a native closure holds. The kind comes first and only the host
    // writes it, so a finaliser called by hand on another kind's holder
    // deletes nothing through the wrong type.
    // An adapter's holder also carries its typed delete, so that one
    // finaliser serves every adapter type; the finaliser holds the kind it
    // may delete as its upvalue.
    using AdapterDestroy = void (*)(void* adapter);
    struct NativeHolder
    {
        const void* kind;
        void* target;
        AdapterDestroy destroy;
    };
    // A new copy of an adapter with its native function, before it is pushed.
    struct PendingAdapter
    {
        NativeHolder holder;
        LuaCFunction call;
    };
    template<typename Adapter>
    static constexpr char AdapterKind{};
    // The holder of the kind at the index with its callable, or null.
    static NativeHolder* liveHolderAt(lua_State* L, int index, const void* kind);
    void pushNativeHolder(const NativeHolder& holder, LuaCFunction call, LuaCFunction collect);
    // The store below and the push take the adapter over, so each adapter
    // type adds only its call and its delete to the binding code.
    template<typename Adapter>
    static PendingAdapter makeAdapterHolder(Adapter adapter);
    void pushAdapterHolder(const PendingAdapter& adapter);
    // Where a typed binding goes and what it records: a class's table (by
    // its type) or a named one, or the global environment.
    struct AdapterStore
    {
        const std::type_info* tableClass;
        std::string_view table;
        std::string_view name;
        const std::type_info* declaringClass;
        const luabinder::SignatureText& signature;
        bool member;
        bool global;
    };
    void storeAdapter(const AdapterStore& store, const PendingAdapter& adapter);
    // The adapter's call stays inline in its own native function: the
    // hottest script calls are one native call deep.
    template<typename Adapter>
    static int callAdapter(lua_State* L);
    template<typename Adapter>
    static void destroyAdapter(void* adapter);
    static int luaCollectAdapter(lua_State* L);
    static int luaCollectCppFunction(lua_State* L);

    void createIndexSupport();
    // Pushes the "__index" of a class over its methods, accessor and plain-name tables.
    void pushIndexFunction(int methods, int fieldMethods, int plainNames);
    // What a read of object[key] pushed: the value, the accessor to call
    // with the object, or nothing (the engine's read goes through a userdata).
    enum class FieldRead { Value, Accessor, ScriptLookup };
    FieldRead pushFieldRead(lua_State* L, int metatable, int key, const LuaObject* object, int userdata);
    static int onIndex(lua_State* L);
    static int onNewIndex(lua_State* L);
    static int onEqual(LuaInterface* lua);
    static int onCollect(LuaInterface* lua);
    static int getFieldsTable(LuaInterface* lua);

    lua_State* m_currentState{ nullptr };
    uint32_t m_stateId{ 0 };
    int m_getNamesRef{ 0 };
    int m_setNamesRef{ 0 };
    // { userdata -> its field table, or false for none }, replaced whenever
    // a field table is made or released.
    int m_fieldsOfRef{ 0 };
    // The classes' tables of names known to be no accessor.
    int m_plainNamesRef{ 0 };
    int m_indexFactoryRef{ 0 };
    // { class metatable -> the "__index" it was given }, and the key texts
    // that the direct read looks up in a metatable.
    int m_installedIndexRef{ 0 };
    int m_indexKeyRef{ 0 };
    int m_methodsKeyRef{ 0 };
    int m_fieldMethodsKeyRef{ 0 };
    int m_plainNamesKeyRef{ 0 };
    std::atomic<uint32_t> m_openingThread{ 0 };
    int m_weakTableRef{ 0 };
    int m_callbackDepth{ 0 };
    int m_liveObjects{ 0 };
    int m_liveFunctions{ 0 };
    int m_globalsRef{ 0 };
    FatalHandler m_fatalHandler;
    // Class metatables by dynamic type, looked up once per state.
    std::unordered_map<std::type_index, int> m_classMetatables;
    // The last class asked for, its metatable and the "__index" it was
    // given: objects mostly come in runs of one class.
    struct LastClass
    {
        const std::type_info* type{ nullptr };
        int mtRef{ -1 };
        const void* installedIndex{ nullptr };
    } m_lastClass;
    std::vector<LuaBinding> m_bindings;
};

extern LuaInterface g_lua;
