// Every function of the class tables called the wrong way: with nil as the
// object, then on a live object with nil for each object parameter. Each call
// ends in the nil-object warning with the default result, a cast error or a
// quiet no-op, never in a crash, and leaves the stack as it was.

#include "script/api/framework/applicationapi.h"

#include "app/core/event.h"
#include "app/core/eventdispatcher.h"
#include "app/core/logger.h"
#include "app/core/scheduledevent.h"
#include "net/connection.h"
#include "net/inputmessage.h"
#include "net/login/loginhttp.h"
#include "net/outputmessage.h"
#include "net/protocol.h"
#include "resources/config/config.h"
#include "resources/resourcemanager.h"
#include "script/luabinder.h"
#include "script/luaobjectuserdata.h"
#include "script/luatest.h"
#include "tempkeyfile.h"

#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// The class tables this sweep covers, with a live object of each where one
// can be made without a display.
const std::map<std::string, std::function<LuaObjectPtr()>> Classes = {
    { "Config", [] { return std::make_shared<Config>(); } },
    { "Event", [] { return std::make_shared<Event>("Event", nullptr); } },
    { "ScheduledEvent", nullptr },
    { "Module", nullptr },
    { "LoginHttp", [] { return std::make_shared<LoginHttp>(); } },
    { "ShaderProgram", nullptr },
    { "PainterShaderProgram", nullptr },
    { "Server", nullptr },
    { "Connection", [] { return std::make_shared<Connection>(); } },
    { "Protocol", [] { return std::make_shared<Protocol>(); } },
    { "InputMessage", [] { return std::make_shared<InputMessage>(); } },
    { "OutputMessage", [] { return std::make_shared<OutputMessage>(); } },
};

class ScriptApiSweep : public LuaTest
{
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        script::registerFrameworkApi();
    }
    void TearDown() override
    {
        Connection::poll();
        LuaTest::TearDown();
    }

    // The parameter list of a recorded type, split at its top-level commas.
    static std::vector<std::string> parameters(const std::string& type)
    {
        std::vector<std::string> out;
        const size_t open = type.find('(');
        const size_t close = type.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close == open + 1)
            return out;
        int depth = 0;
        std::string current;
        for (size_t i = open + 1; i < close; ++i) {
            const char c = type[i];
            depth += c == '<' ? 1 : c == '>' ? -1 : 0;
            if (c == ',' && depth == 0) {
                out.push_back(current);
                current.clear();
            } else {
                current += c;
            }
        }
        out.push_back(current);
        return out;
    }

    // Calls Class.name with the arguments pushed by push; answers the error text
    // or "".
    static std::string call(const std::string& className, const std::string& name, const std::function<int()>& push)
    {
        lua_State* L = g_lua.getCurrentState();
        lua_getglobal(L, "pcall");
        lua_getglobal(L, className.c_str());
        lua_getfield(L, -1, name.c_str());
        lua_remove(L, -2);
        const int count = push();
        lua_call(L, count + 1, LUA_MULTRET);
        const bool ok = lua_toboolean(L, 1) != 0;
        const std::string error = ok ? std::string() : std::string(lua_tostring(L, 2) ? lua_tostring(L, 2) : "?");
        lua_settop(L, 0);
        return error;
    }
};

TEST_F(ScriptApiSweep, NilObjectsAndNilObjectArguments)
{
    std::set<std::string> swept;
    for (const auto& record : g_lua.getBindings()) {
        const auto cls = Classes.find(record.table);
        if (cls == Classes.end() || record.kind != LuaBinding::Kind::Function || record.name == "create" || record.type.empty())
            continue;
        SCOPED_TRACE(record.table + "." + record.name + " " + record.type);
        {
            // Arguments are read last first: one that cannot be nil fails before the object is looked at.
            LogCapture log;
            const std::string error = call(record.table, record.name, [] {
                lua_pushnil(g_lua.getCurrentState());
                return 1;
            });
            if (error.empty())
                EXPECT_NE(log.text().find(luabinder::NilObjectWarning), std::string::npos) << log.text();
            else
                EXPECT_NE(error.find("attempt to cast a 'nil' lua value"), std::string::npos) << error;
        }
        swept.insert(record.table);
        const auto params = parameters(record.type);
        bool hasObjectParameter = false;
        for (const auto& p : params)
            hasObjectParameter = hasObjectParameter || p.find("std::shared_ptr<") != std::string::npos;
        if (!hasObjectParameter || !cls->second)
            continue;
        // One object parameter at a time is nil; the others get their defaults.
        for (size_t nilAt = 0; nilAt < params.size(); ++nilAt) {
            if (params[nilAt].find("std::shared_ptr<") == std::string::npos)
                continue;
            const LuaObjectPtr object = cls->second();
            const std::string error = call(record.table, record.name, [&] {
                g_lua.pushObject(object);
                for (size_t i = 0; i < params.size(); ++i)
                    lua_pushnil(g_lua.getCurrentState());
                return static_cast<int>(params.size()) + 1;
            });
            EXPECT_TRUE(error.empty() || error.find("attempt to cast") != std::string::npos) << error;
        }
    }
    // Every class with functions of its own was reached.
    for (const auto& [name, make] : Classes)
        EXPECT_TRUE(name == "ShaderProgram" || swept.contains(name)) << name << " not swept";
    EXPECT_EQ(g_lua.stackSize(), 0);
}

// What a hostile call may end in: a result, or a script error with one of the
// boundary's own texts.
bool isBoundaryError(const std::string& error)
{
    for (const char* text : { "attempt to cast a '", "C++ call failed: ", "C++ std::exception: ", "Unknown C++ exception",
                              "LUA ERROR" })
        if (error.find(text) != std::string::npos)
            return true;
    return false;
}

// Functions this sweep leaves alone: they end or leave the process, write
// outside it, or reach the network; the display's tables need a GL context.
// An ensured module that cannot load is fatal by design; the executable's own
// checksum takes no arguments and reads the whole (large) test binary.
const std::set<std::string> Untouched = {
    "g_app.exit", "g_app.restart", "g_app.doScreenshot", "g_app.doMapScreenshot",
    "g_platform.spawnProcess", "g_platform.killProcess", "g_platform.openUrl", "g_platform.openDir",
    "g_platform.copyFile", "g_platform.removeFile",
    "g_logger.fatal", "g_logger.setLogFile",
    "g_resources.setWriteDir", "g_resources.setupUserWriteDir", "g_resources.makeDir", "g_resources.deleteFile",
    "g_resources.writeFileContents", "g_resources.writeFileContentsToWorkDir", "g_resources.writeDownloadedFile",
    "g_resources.writeDownloadedFileToWorkDir", "g_resources.extractDownloadedArchive",
    "g_resources.extractDownloadedArchiveToWorkDir", "g_resources.extractDownloadedZip", "g_resources.updateFiles",
    "g_resources.updateExecutable", "g_resources.addSearchPath", "g_resources.searchAndAddPackages",
    "g_configs.saveSettings", "g_modules.enableAutoReload", "g_modules.ensureModuleLoaded",
    "g_resources.selfChecksum", "g_qen.secretStore", "g_qen.secretDelete",
    "g_proxy.addProxy", "Connection.connect", "Protocol.connect", "Server.create", "LoginHttp.httpLogin",
};
const std::set<std::string> UntouchedTables = {
    "g_http", "g_window", "g_mouse", "g_graphics", "g_atlas", "g_textures", "g_fonts", "g_shaders", "g_particles",
    "ShaderProgram", "PainterShaderProgram", "ParticleEffectType", "g_ui", "g_html",
};

bool isWidgetTable(const std::string& table) { return table.starts_with("UI"); }

TEST_F(ScriptApiSweep, HostileArgumentListsEndInResultsOrBoundaryErrors)
{
    g_dispatcher.init();
    // As in the program: the file system is up before any script runs.
    g_resources.init("test");
    useTemporaryKeyFile();
    lua_State* L = g_lua.getCurrentState();
    const Fw::LogLevel level = g_logger.getLevel();
    // Each pushes one hostile value.
    const std::pair<const char*, std::function<void()>> values[] = {
        { "nil", [L] { lua_pushnil(L); } },
        { "boolean", [L] { lua_pushboolean(L, 1); } },
        { "NaN", [L] { lua_pushnumber(L, std::numeric_limits<double>::quiet_NaN()); } },
        { "2^31", [L] { lua_pushnumber(L, 2147483648.0); } },
        { "-2^31-1", [L] { lua_pushnumber(L, -2147483649.0); } },
        { "1e300", [L] { lua_pushnumber(L, 1e300); } },
        { "empty string", [L] { lua_pushliteral(L, ""); } },
        { "1 MB string", [L] { lua_getglobal(L, "bigText"); } },
        { "numeric prefix", [L] { lua_pushliteral(L, "12abc\0z"); } },
        { "table", [L] { lua_createtable(L, 0, 1); lua_pushnumber(L, std::numeric_limits<double>::quiet_NaN()); lua_setfield(L, -2, "x"); } },
        { "function", [L] { luaL_loadstring(L, "return 1"); } },
        { "other class's object", [] { g_lua.pushObject(std::make_shared<InputMessage>()); } },
        { "config object", [] { g_lua.pushObject(std::make_shared<Config>()); } },
    };

    // Made once: the interpreter shares one copy between the calls.
    const std::string big(1 << 20, 'x');
    lua_pushlstring(L, big.data(), big.size());
    lua_setglobal(L, "bigText");

    std::set<std::string> swept;
    for (const auto& record : g_lua.getBindings()) {
        const std::string table = record.table;
        const std::string qualified = (table.empty() ? "" : table + ".") + record.name;
        if (record.kind != LuaBinding::Kind::Function || record.type.empty() || Untouched.contains(qualified)
            || UntouchedTables.contains(table) || isWidgetTable(table))
            continue;
        const bool method = !table.starts_with("g_") && !table.empty() && record.name != "create";
        const auto cls = Classes.find(table);
        const size_t count = parameters(record.type).size();
        SCOPED_TRACE(qualified + " " + record.type);
        LogCapture log;
        for (const auto& [what, push] : values) {
            SCOPED_TRACE(what);
            const LuaObjectPtr object = method && cls != Classes.end() && cls->second ? cls->second() : nullptr;
            lua_getglobal(L, "pcall");
            if (table.empty()) {
                lua_getglobal(L, record.name.c_str());
            } else {
                lua_getglobal(L, table.c_str());
                lua_getfield(L, -1, record.name.c_str());
                lua_remove(L, -2);
            }
            ASSERT_TRUE(lua_isfunction(L, -1));
            int pushed = 0;
            if (method) {
                if (object)
                    g_lua.pushObject(object);
                else
                    push();
                ++pushed;
            }
            for (size_t i = 0; i < count; ++i, ++pushed)
                push();
            // The function itself is pcall's first argument.
            lua_call(L, pushed + 1, LUA_MULTRET);
            // Posted events run at the end, scheduled ones never.
            for (int i = 2; i <= lua_gettop(L); ++i) {
                const luaobject::Userdata* data = luaobject::userdataAt(L, i);
                if (auto* event = data ? dynamic_cast<ScheduledEvent*>(data->object.get()) : nullptr)
                    event->cancel();
            }
            const bool ok = lua_toboolean(L, 1) != 0;
            const std::string error = ok ? std::string() : std::string(lua_tostring(L, 2) ? lua_tostring(L, 2) : "?");
            lua_settop(L, 0);
            if (!ok) {
                EXPECT_TRUE(isBoundaryError(error)) << error.substr(0, 300);
            }
            // Without parameters every value is a surplus one: once is enough.
            if (count == 0 && !method)
                break;
        }
        swept.insert(table.empty() ? "(globals)" : table);
        g_logger.setOnLog(nullptr);
        g_logger.setLevel(level);
    }
    {
        LogCapture log;
        g_dispatcher.poll();
    }
    g_resources.terminate();
    for (const char* table : { "(globals)", "g_app", "g_crypt", "g_resources", "g_dispatcher", "OutputMessage", "Config" })
        EXPECT_TRUE(swept.contains(table)) << table << " not swept";
    EXPECT_EQ(g_lua.stackSize(), 0);
}

} // namespace
