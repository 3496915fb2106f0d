#include "luatest.h"

#include "app/core/logger.h"
#include "script/luaobjectfield.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// Raises a script event from its own constructor, before any owner exists.
class EagerObject : public LuaObject
{
public:
    EagerObject() { answer = luaCallLuaField("onCreate"); }
    int answer{ 0 };
};

namespace {

bool lastLineIs(const std::string& text)
{
    const auto& lines = g_logger.getLastMessages();
    return !lines.empty() && lines.back().message.find(text) != std::string::npos;
}

}

TEST_F(LuaTest, CallLuaFieldDuringConstructionWarnsAndAnswersMinusOne)
{
    EagerObject object;
    EXPECT_EQ(object.answer, -1);
    EXPECT_TRUE(lastLineIs("(EagerObject):luaCallLuaField: Calling lua during object construction is not allowed."));
}

TEST_F(LuaTest, CallLuaFieldPassesTheObjectAndValues)
{
    auto object = std::make_shared<LuaObject>();
    EXPECT_EQ(object->luaCallLuaField("onMissing", 1), -1);

    g_lua.pushObject(object);
    g_lua.setGlobal("object");
    ASSERT_EQ(g_lua.runBuffer("object.onEvent = function(self, text, n) return self == object, text .. n end", "test"), 0);
    const int results = object->luaCallLuaField("onEvent", std::string("x"), 5);
    ASSERT_EQ(results, 2);
    EXPECT_TRUE(g_lua.toBoolean(-2));
    EXPECT_EQ(g_lua.toString(-1), "x5");
    g_lua.pop(results);
}
