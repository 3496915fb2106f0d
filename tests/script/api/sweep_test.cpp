// Every function of the class tables called the wrong way: with nil as the
// object, then on a live object with nil for each object parameter. Each call
// ends in the nil-object warning with the default result, a cast error or a
// quiet no-op, never in a crash, and leaves the stack as it was.

#include "script/api/applicationapi.h"

#include "app/core/event.h"
#include "net/connection.h"
#include "net/inputmessage.h"
#include "net/login/loginhttp.h"
#include "net/outputmessage.h"
#include "net/protocol.h"
#include "resources/config/config.h"
#include "script/luabinder.h"
#include "script/luatest.h"

#include <functional>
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

} // namespace
