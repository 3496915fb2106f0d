#pragma once

#include "script/luainterface.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>
#include <string_view>

inline bool contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

// A fresh script state per test.
class LuaTest : public ::testing::Test
{
protected:
    void SetUp() override { g_lua.init(); }
    void TearDown() override
    {
        g_scriptThread.clear();
        g_lua.setFatalHandler(nullptr);
        g_lua.terminate();
    }

    // Compiles the code under the chunk name and pushes the chunk.
    static void load(std::string_view code, const char* chunkName = "=test")
    {
        ASSERT_EQ(luaL_loadbuffer(g_lua.getCurrentState(), code.data(), code.size(), chunkName), 0) << g_lua.popString();
    }

    // Runs the code protected and leaves all its results.
    static int run(std::string_view code, const char* chunkName = "=test")
    {
        load(code, chunkName);
        return g_lua.safeCall(0, -1);
    }

    static std::string runString(std::string_view code)
    {
        run(code);
        return g_lua.popString();
    }

    // A new state whose registry already holds values at the first numbers,
    // where a reference kept from the last state would point.
    static void restartWithFilledRegistry()
    {
        g_lua.terminate();
        g_lua.init();
        lua_State* L = g_lua.getCurrentState();
        for (int i = 0; i < 8; ++i) {
            lua_pushinteger(L, i);
            luaL_ref(L, LUA_REGISTRYINDEX);
        }
    }
};

// Captures what the logger writes while it lives.
class LogCapture
{
public:
    LogCapture() { ::testing::internal::CaptureStdout(); }
    ~LogCapture() { text(); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::string& text()
    {
        if (!m_done) {
            m_text = ::testing::internal::GetCapturedStdout();
            m_done = true;
        }
        return m_text;
    }

private:
    std::string m_text;
    bool m_done{ false };
};
