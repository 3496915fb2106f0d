#pragma once

#include "game/kit/gamescript.h"
#include "game/kit/gametest.h"

#include "script/luadeepequal.h"
#include "script/luainterface.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <optional>
#include <string>
#include <string_view>

// A script call and what it must give: a literal, or a text to find.
struct ScriptCase
{
    const char* call;
    const char* expected;
};

// Both registrations over fixture types: items 100 (plain) and 101 (a wall
// that blocks projectiles), one creature type.
class GameScriptTest : public qentest::GameTest
{
public:
    // What a protected call ended in: its error text ("" on success) and the
    // number of its results.
    struct ScriptOutcome
    {
        std::string error;
        int results = 0;
    };

protected:
    void SetUp() override
    {
        GameTest::SetUp();
        qentest::FixtureTypes types;
        types.items = { qentest::FixtureType(), qentest::FixtureType().flag(ThingAttrBlockProjectile) };
        types.creatures.push_back(qentest::FixtureType());
        loadTypes(types);
        m_script.emplace();
    }
    void TearDown() override
    {
        m_script.reset();
        GameTest::TearDown();
    }

    static void setGlobal(const char* name, const LuaObjectPtr& object)
    {
        g_lua.pushObject(object);
        g_lua.setGlobal(name);
    }

    // Runs "return <expression>" and compares its results, packed into one
    // table when there are several, with the literal.
    static ::testing::AssertionResult returns(const std::string& expression, const std::string& literal, bool packed = false)
    {
        lua_State* L = g_lua.getCurrentState();
        const std::string chunk = packed ? "return { n = select('#', " + expression + "), " + expression + " }" : "return " + expression;
        if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "=test") != 0 || lua_pcall(L, 0, 1, 0) != 0) {
            const std::string error = lua_tostring(L, -1);
            lua_settop(L, 0);
            return ::testing::AssertionFailure() << error;
        }
        auto result = luaDeepEqual(L, -1, literal);
        lua_settop(L, 0);
        return result;
    }

    std::string eval(const std::string& expression) { return m_script->eval(expression); }

    static size_t occurrences(const std::string& text, std::string_view part)
    {
        size_t found = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
            ++found;
        return found;
    }

    std::optional<qentest::GameScript> m_script;
};
