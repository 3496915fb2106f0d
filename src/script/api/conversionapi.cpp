#include "script/api/conversionapi.h"

#include "app/stdext/cast.h"
#include "app/stdext/demangle.h"
#include "app/stdext/format.h"
#include "script/luavaluecasts.h"

#include <exception>
#include <string>

namespace script {
namespace {

// One argument: a missing one reads as nil, extra ones are dropped.
void keepOneArgument(LuaInterface* lua)
{
    if (lua->stackSize() == 0)
        lua->pushNil();
    lua->pop(lua->stackSize() - 1);
}

// The argument as text up to its first zero byte; what is no string or
// number gives the empty text. Popped.
std::string popText(LuaInterface* lua)
{
    keepOneArgument(lua);
    std::string text(lua->toStringView(-1));
    lua->pop();
    return text;
}

template<typename T>
int pushParsed(LuaInterface* lua, const T& fallback)
{
    const std::string text = popText(lua);
    T value = fallback;
    if (!stdext::cast(text, value))
        value = fallback;
    return push_luavalue(value);
}

int toColor(LuaInterface* lua)
{
    const std::string text = popText(lua);
    Color color = Color::white;
    try {
        if (!stdext::cast(text, color))
            color = Color::white;
    } catch (const std::exception&) {
        // Malformed numbers inside a colour form.
        color = Color::white;
    }
    return push_luavalue(color);
}

int pointToString(LuaInterface* lua)
{
    keepOneArgument(lua);
    Point point;
    if (!luavalue_cast(-1, point))
        throw LuaBadValueCastException(lua->typeName(-1), stdext::demangle_type<Point>());
    lua->pop();
    return push_luavalue(stdext::format("{} {}", point.x, point.y));
}

}

void registerConversionApi()
{
    g_lua.bindGlobalFunction("tocolor", &toColor);
    g_lua.bindGlobalFunction("torect", [](LuaInterface* lua) { return pushParsed(lua, Rect()); });
    g_lua.bindGlobalFunction("topoint", [](LuaInterface* lua) { return pushParsed(lua, Point(0, 0)); });
    g_lua.bindGlobalFunction("tosize", [](LuaInterface* lua) { return pushParsed(lua, Size(-1, -1)); });
    g_lua.bindGlobalFunction("pointtostring", &pointToString);
}

}
