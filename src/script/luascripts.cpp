// LuaInterface: loading and running scripts, the script-side file functions
// and the module environments.

#include "script/luainterface.h"

#include "script/dialectloader.h"

#include "app/core/logger.h"
#include "app/stdext/format.h"
#include "resources/resourcemanager.h"

#include <lua.hpp>

#include <exception>
#include <optional>
#include <string>

namespace {

// Makes the calling state current for the script-side functions and puts
// the previous one back, also when a Lua error unwinds through them.
class CallingStateScope
{
public:
    CallingStateScope(lua_State*& current, lua_State* state) : m_current(current), m_previous(current) { m_current = state; }
    ~CallingStateScope() { restore(); }
    CallingStateScope(const CallingStateScope&) = delete;
    CallingStateScope& operator=(const CallingStateScope&) = delete;

    void restore() { m_current = m_previous; }

private:
    lua_State*& m_current;
    lua_State* m_previous;
};

// Raises the engine failure as a script error of the calling state. Lua is
// called here, after the catch handler, never inside one.
int raiseScriptError(lua_State* L, CallingStateScope& scope, const std::string& message)
{
    lua_settop(L, 0);
    lua_pushlstring(L, message.data(), message.size());
    scope.restore();
    return lua_error(L);
}

// The top value as text (empty for what is no string or number), popped.
// A call without arguments reads as the empty name.
std::string popName()
{
    if (g_lua.stackSize() == 0)
        return {};
    return g_lua.popString();
}

// Loads the script named by the top value onto the stack; the failure's
// text when it does not load.
// Set while a script's own dofile, loadfile or require loads a file: those
// refuse precompiled dumps, which the engine's loads of the archive may use.
bool g_loadingForScript = false;

class ScriptOriginScope
{
public:
    ScriptOriginScope() : m_previous(g_loadingForScript) { g_loadingForScript = true; }
    ~ScriptOriginScope() { g_loadingForScript = m_previous; }
    ScriptOriginScope(const ScriptOriginScope&) = delete;
    ScriptOriginScope& operator=(const ScriptOriginScope&) = delete;

private:
    bool m_previous;
};

std::optional<std::string> loadNamedScript()
{
    try {
        ScriptOriginScope origin;
        g_lua.loadScript(popName());
        return std::nullopt;
    } catch (const std::exception& e) {
        return std::string(e.what());
    }
}

}

void LuaInterface::installScriptLoaders()
{
    getGlobal("package");
    getField("loaders");
    pushCFunction(&LuaInterface::loadModuleScript);
    rawSeti(5);
    pop(2);

    pushCFunction(&LuaInterface::luaDoFile);
    setGlobal("dofile");
    pushCFunction(&LuaInterface::luaDoFiles);
    setGlobal("dofiles");
    pushCFunction(&LuaInterface::luaLoadFile);
    setGlobal("loadfile");

    // Relative resource names follow the running script.
    g_resources.setSourcePathHook([] { return g_lua.getCurrentSourcePath(); });

    dialectloader::install(m_currentState);
}

void LuaInterface::loadScript(const std::string& fileName)
{
    std::string path = fileName;
    if (path.empty() || path.front() != '/')
        path = getCurrentSourcePath(0) + "/" + path;
    path = g_resources.guessFilePath(path, "lua");
    // Downloaded files are data: never run them as code.
    if (g_resources.normalizePath(path).starts_with("downloads/"))
        throw stdext::exception(stdext::format("unable to open file '{}': downloaded files are not scripts", path));

    const std::string code = g_resources.readFileContents(path);
    loadBuffer(code, "@" + path);
}

void LuaInterface::loadBuffer(std::string_view buffer, std::string_view source)
{
    // Every chunk is dialect text; a script may hand over no precompiled dump.
    const std::string chunkName(source);
    const auto origin = g_loadingForScript ? dialectloader::Origin::Script : dialectloader::Origin::Engine;
    if (dialectloader::load(m_currentState, buffer, chunkName.c_str(), nullptr, origin) != 0)
        throw LuaException(popString(), 0);
}

int LuaInterface::runBuffer(std::string_view buffer, std::string_view source)
{
    loadBuffer(buffer, source);
    return safeCall(0, 0);
}

void LuaInterface::runScript(const std::string& fileName)
{
    loadScript(fileName);
    safeCall(0, 0);
}

bool LuaInterface::safeRunScript(const std::string& fileName)
{
    try {
        runScript(fileName);
        return true;
    } catch (const stdext::exception& e) {
        g_logger.error("Failed to load script '{}': {}", fileName, e.what());
        return false;
    }
}

void LuaInterface::loadFunction(std::string_view buffer, std::string_view source)
{
    if (buffer.empty()) {
        pushNil();
        return;
    }

    std::string code;
    if (buffer.size() >= 8 && buffer.starts_with("function"))
        code = stdext::format("__func = {}", buffer);
    else
        code = stdext::format("__func = function(self)\n{}\nend", buffer);

    loadBuffer(code, source);
    safeCall(0, -1);

    getGlobal("__func");
    pushNil();
    setGlobal("__func");
}

void LuaInterface::evaluateExpression(std::string_view expression, std::string_view source)
{
    if (expression.empty()) {
        pushNil();
        return;
    }

    loadBuffer(stdext::format("__exp = ({})", expression), source);
    safeCall(0, -1);

    getGlobal("__exp");
    pushNil();
    setGlobal("__exp");
}

void LuaInterface::loadFiles(const std::string& directory, bool recursive, const std::string& contains)
{
    for (const std::string& name : g_resources.listDirectoryFiles(directory, false, false, false)) {
        const std::string path = directory + "/" + name;
        if (recursive && g_resources.directoryExists(path)) {
            loadFiles(path, true, contains);
            continue;
        }
        if (!g_resources.isFileType(name, "lua"))
            continue;
        if (!contains.empty() && name.find(contains) == std::string::npos)
            continue;
        loadScript(path);
        call(0, 0);
    }
}

int LuaInterface::newSandboxEnv()
{
    newTable();
    newTable();
    getRef(m_globalsRef);
    setField("__index");
    setMetatable();
    return ref();
}

void LuaInterface::setGlobalEnvironment(int env)
{
    pushThread();
    getRef(env);
    setEnv();
    pop();
}

void LuaInterface::clearTable(int index)
{
    if (index < 0 && index > LUA_REGISTRYINDEX)
        index = stackSize() + index + 1;

    pushNil();
    if (!next(index))
        return;
    pop();
    for (;;) {
        // The next key is fetched before the current one goes.
        pushValue(-1);
        if (!next(index)) {
            pushNil();
            rawSet(index);
            return;
        }
        pop();
        pushValue(-2);
        pushNil();
        rawSet(index);
        remove(-2);
    }
}

int LuaInterface::loadModuleScript(lua_State* L)
{
    CallingStateScope scope(g_lua.m_currentState, L);
    // require appends this to its own message.
    if (const auto error = loadNamedScript())
        g_lua.pushString("\n\t" + *error);
    return 1;
}

int LuaInterface::luaDoFile(lua_State* L)
{
    CallingStateScope scope(g_lua.m_currentState, L);
    if (const auto error = loadNamedScript())
        return raiseScriptError(L, scope, *error);

    // Errors of the file travel on to the caller unchanged.
    g_lua.call(0, LUA_MULTRET);
    return g_lua.stackSize();
}

int LuaInterface::luaDoFiles(lua_State* L)
{
    CallingStateScope scope(g_lua.m_currentState, L);
    std::string contains;
    bool recursive = false;
    if (g_lua.stackSize() > 2)
        contains = g_lua.popString();
    if (g_lua.stackSize() >= 2)
        recursive = g_lua.popBoolean();
    const std::string directory = popName();

    std::string error;
    try {
        g_lua.loadFiles(directory, recursive, contains);
        return 0;
    } catch (const std::exception& e) {
        error = e.what();
    }
    return raiseScriptError(L, scope, error);
}

int LuaInterface::luaLoadFile(lua_State* L)
{
    CallingStateScope scope(g_lua.m_currentState, L);
    if (const auto error = loadNamedScript())
        return raiseScriptError(L, scope, *error);
    return 1;
}
