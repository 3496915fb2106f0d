#pragma once

#include "game/game.h"
#include "game/gameconfig.h"
#include "script/luadeepequal.h"
#include "script/luatest.h"
#include "script/luavaluecasts.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Golden tables of game records: a record pushed, compared key by key with
// a Lua literal.
class RecordTableTest : public LuaTest
{
protected:
    void TearDown() override
    {
        setClientVersion(0);
        g_gameConfig.setLastSupportedVersion(m_lastSupported);
        LuaTest::TearDown();
    }

    // The store forms read the running game's version.
    void setClientVersion(uint16_t version)
    {
        g_gameConfig.setLastSupportedVersion(std::max<uint16_t>(m_lastSupported, 1400));
        g_game.setClientVersion(version);
    }

    // One push: it must answer 1, add exactly one value and match the literal.
    template<typename Record>
    static ::testing::AssertionResult pushes(const Record& record, std::string_view literal)
    {
        return pushedBy([&] { return push_luavalue(record); }, literal);
    }

    static ::testing::AssertionResult pushedBy(const std::function<int()>& push, std::string_view literal)
    {
        lua_State* L = g_lua.getCurrentState();
        const int top = lua_gettop(L);
        const int answered = push();
        const int added = lua_gettop(L) - top;
        if (answered != 1 || added != 1) {
            lua_settop(L, top);
            return ::testing::AssertionFailure() << "answered " << answered << " and pushed " << added << " values";
        }
        ::testing::AssertionResult result = luaDeepEqual(L, -1, literal);
        lua_settop(L, top);
        return result;
    }

    // A row of a golden table: what it shows, the push, the expected literal.
    struct Row
    {
        std::string name;
        std::function<int()> push;
        std::string literal;
    };

    static void expectRows(const std::vector<Row>& rows)
    {
        for (const Row& row : rows)
            EXPECT_TRUE(pushedBy(row.push, row.literal)) << row.name;
    }

    template<typename Record>
    static Row row(std::string name, Record record, std::string literal)
    {
        return { std::move(name), [record = std::move(record)] { return push_luavalue(record); }, std::move(literal) };
    }

private:
    uint16_t m_lastSupported{ g_gameConfig.getLastSupportedVersion() };
};
