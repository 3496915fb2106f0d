#pragma once

#include "game/session/game.h"
#include "script/luadeepequal.h"
#include "script/luatest.h"
#include "script/luavaluecasts.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

// Golden script tables of game records: each row pushes one record and
// names the table a module must find, compared key by key.
struct RecordRow
{
    std::string name;
    // Answers what the push answered: one value pushed.
    std::function<int()> push;
    std::string expected;
};

// A row's push of its own copy of the record.
template<typename T>
std::function<int()> pushing(T value)
{
    return [value = std::move(value)] { return push_luavalue(value); };
}

class RecordTableTest : public LuaTest
{
protected:
    void TearDown() override
    {
        g_game = Game();
        LuaTest::TearDown();
    }

    static void expectRows(const std::vector<RecordRow>& rows)
    {
        lua_State* L = g_lua.getCurrentState();
        for (const RecordRow& row : rows) {
            const int top = lua_gettop(L);
            EXPECT_EQ(row.push(), 1) << row.name;
            ASSERT_EQ(lua_gettop(L), top + 1) << row.name;
            EXPECT_TRUE(luaDeepEqual(L, -1, row.expected)) << row.name;
            lua_settop(L, top);
        }
    }
};
