#include "script/luavaluecasts.h"

#include "app/const.h"
#include "app/stdext/cast.h"

#include <lua.hpp>

#include <cmath>
#include <exception>
#include <limits>

// Scripts pass these enumerations as plain numbers; a change of width would
// silently change which numbers a read keeps.
static_assert(sizeof(Fw::Key) == 1 && sizeof(Fw::MouseButton) == 1 && sizeof(Fw::LogLevel) == 1);
static_assert(sizeof(DeviceType) == 4 && sizeof(OperatingSystem) == 4);

namespace {

lua_State* state() { return g_lua.getCurrentState(); }

// What the interpreter's integer conversion gives on this platform, minus
// the undefined behaviour: NaN and values beyond 64 bits give the lowest one.
int64_t truncateToInt64(double value)
{
    if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0))
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

int32_t low32(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value))); }

// Numbers and numeric strings give their value, nil 0: true for those.
bool readNumber(lua_State* L, int index, double& out)
{
    switch (lua_type(L, index)) {
    case LUA_TNUMBER:
        out = lua_tonumber(L, index);
        return true;
    case LUA_TSTRING:
        if (lua_isnumber(L, index)) {
            out = lua_tonumber(L, index);
            return true;
        }
        break;
    case LUA_TNIL:
        out = 0;
        return true;
    default:
        break;
    }
    return false;
}

// A field (metamethods apply) as an integer; what is no number reads 0.
int32_t fieldInteger(lua_State* L, int tableIndex, const char* key)
{
    lua_getfield(L, tableIndex, key);
    const int32_t value = low32(truncateToInt64(lua_tonumber(L, -1)));
    lua_pop(L, 1);
    return value;
}

void setIntegerField(lua_State* L, const char* key, int32_t value)
{
    lua_pushinteger(L, value);
    lua_setfield(L, -2, key);
}

uint8_t fieldByte(lua_State* L, int tableIndex, const char* key)
{
    return static_cast<uint8_t>(fieldInteger(L, tableIndex, key));
}

// Wrapping instead of overflowing: huge extents keep the low bits.
int32_t wrappingCorner(int32_t origin, int32_t extent)
{
    return static_cast<int32_t>(static_cast<uint32_t>(origin) + static_cast<uint32_t>(extent) - 1u);
}

bool isTextOrNumber(lua_State* L, int index)
{
    const int type = lua_type(L, index);
    return type == LUA_TSTRING || type == LUA_TNUMBER;
}

// Reads a copy: converting a number in place would change the type that a
// failed cast then names.
std::string toText(lua_State* L, int index)
{
    lua_pushvalue(L, index);
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    std::string out = text ? std::string(text, length) : std::string();
    lua_pop(L, 1);
    return out;
}

template<typename T>
bool castText(lua_State* L, int index, T& out)
{
    try {
        return stdext::cast(toText(L, index), out);
    } catch (const std::exception&) {
        // Malformed numbers inside a colour form.
        return false;
    }
}

}

namespace luavalue {

bool castInt(int index, int32_t& out)
{
    double number;
    if (!readNumber(state(), index, number))
        return false;
    out = low32(truncateToInt64(number));
    return true;
}

bool castNumber(int index, double& out) { return readNumber(state(), index, out); }

int32_t intField(int table, const char* key) { return fieldInteger(state(), table, key); }

bool hasField(int table, const char* key)
{
    lua_getfield(state(), table, key);
    const bool present = !lua_isnil(state(), -1);
    lua_pop(state(), 1);
    return present;
}

void setIntField(const char* key, int32_t value) { setIntegerField(state(), key, value); }

void storeField(const char* key) { lua_setfield(state(), -2, key); }

bool castUint32(int index, uint32_t& out)
{
    double number;
    if (!readNumber(state(), index, number))
        return false;
    const bool inRange = number >= -9223372036854775808.0 && number < 9223372036854775808.0;
    out = inRange ? static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(number))) : 0;
    return true;
}

bool castUint64(int index, uint64_t& out)
{
    double number;
    if (!readNumber(state(), index, number))
        return false;
    if (!std::isfinite(number) || std::trunc(number) != number || number < 0 || number > 9007199254740992.0)
        return false;
    out = static_cast<uint64_t>(number);
    return true;
}

bool castInt64(int index, int64_t& out)
{
    double number;
    if (!readNumber(state(), index, number))
        return false;
    if (!(number >= -9223372036854775808.0 && number < 9223372036854775808.0))
        return false;
    out = static_cast<int64_t>(number);
    return true;
}

int absoluteIndex(int index)
{
    if (index < 0 && index > LUA_REGISTRYINDEX)
        return lua_gettop(state()) + index + 1;
    return index;
}

void checkStack(int n) { luaL_checkstack(state(), n, "too many nested values"); }

bool hasStackRoom(int n) { return lua_checkstack(state(), n) != 0; }

}

int push_luavalue(bool value)
{
    lua_pushboolean(state(), value ? 1 : 0);
    return 1;
}

int push_luavalue(int value)
{
    lua_pushinteger(state(), value);
    return 1;
}

int push_luavalue(double value)
{
    lua_pushnumber(state(), value);
    return 1;
}

bool luavalue_cast(int index, bool& out)
{
    out = lua_toboolean(state(), index) != 0;
    return true;
}

bool luavalue_cast(int index, int& out)
{
    int32_t value;
    if (!luavalue::castInt(index, value))
        return false;
    out = value;
    return true;
}

bool luavalue_cast(int index, double& out) { return luavalue::castNumber(index, out); }

int push_luavalue(std::string_view text)
{
    lua_pushlstring(state(), text.data(), text.size());
    return 1;
}

int push_luavalue(const std::string& text) { return push_luavalue(std::string_view(text)); }

int push_luavalue(const char* text)
{
    if (text)
        lua_pushstring(state(), text);
    else
        lua_pushnil(state());
    return 1;
}

bool luavalue_cast(int index, std::string& out)
{
    size_t length = 0;
    if (const char* text = lua_tolstring(state(), index, &length))
        out.assign(text, length);
    else
        out.clear();
    return true;
}

int push_luavalue(const LuaCppFunction& function)
{
    g_lua.pushCppFunction(function);
    return 1;
}

int push_luavalue(const Color& color)
{
    lua_State* L = state();
    lua_createtable(L, 0, 4);
    setIntegerField(L, "r", color.r());
    setIntegerField(L, "g", color.g());
    setIntegerField(L, "b", color.b());
    setIntegerField(L, "a", color.a());
    return 1;
}

bool luavalue_cast(int index, Color& out)
{
    lua_State* L = state();
    if (lua_istable(L, index)) {
        index = luavalue::absoluteIndex(index);
        const uint8_t r = fieldByte(L, index, "r");
        const uint8_t g = fieldByte(L, index, "g");
        const uint8_t b = fieldByte(L, index, "b");
        const uint8_t a = fieldByte(L, index, "a");
        out = Color(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
        return true;
    }
    if (isTextOrNumber(L, index))
        return castText(L, index, out);
    if (lua_isnil(L, index)) {
        out = Color::white;
        return true;
    }
    return false;
}

int push_luavalue(const Rect& rect)
{
    lua_State* L = state();
    lua_createtable(L, 0, 4);
    setIntegerField(L, "x", rect.x());
    setIntegerField(L, "y", rect.y());
    setIntegerField(L, "width", rect.width());
    setIntegerField(L, "height", rect.height());
    return 1;
}

bool luavalue_cast(int index, Rect& out)
{
    lua_State* L = state();
    if (lua_istable(L, index)) {
        index = luavalue::absoluteIndex(index);
        const int32_t x = fieldInteger(L, index, "x");
        const int32_t y = fieldInteger(L, index, "y");
        const int32_t width = fieldInteger(L, index, "width");
        const int32_t height = fieldInteger(L, index, "height");
        out = Rect::fromCorners(x, y, wrappingCorner(x, width), wrappingCorner(y, height));
        return true;
    }
    if (isTextOrNumber(L, index))
        return castText(L, index, out);
    if (lua_isnil(L, index)) {
        out = Rect();
        return true;
    }
    return false;
}

int push_luavalue(const Point& point)
{
    lua_State* L = state();
    lua_createtable(L, 0, 2);
    setIntegerField(L, "x", point.x);
    setIntegerField(L, "y", point.y);
    return 1;
}

bool luavalue_cast(int index, Point& out)
{
    lua_State* L = state();
    if (lua_istable(L, index)) {
        index = luavalue::absoluteIndex(index);
        const int32_t x = fieldInteger(L, index, "x");
        const int32_t y = fieldInteger(L, index, "y");
        out = Point(x, y);
        return true;
    }
    if (isTextOrNumber(L, index))
        return castText(L, index, out);
    if (lua_isnil(L, index)) {
        out = Point(0, 0);
        return true;
    }
    return false;
}

int push_luavalue(const Size& size)
{
    lua_State* L = state();
    lua_createtable(L, 0, 2);
    setIntegerField(L, "width", size.width);
    setIntegerField(L, "height", size.height);
    return 1;
}

bool luavalue_cast(int index, Size& out)
{
    lua_State* L = state();
    if (lua_istable(L, index)) {
        index = luavalue::absoluteIndex(index);
        const int32_t width = fieldInteger(L, index, "width");
        const int32_t height = fieldInteger(L, index, "height");
        out = Size(width, height);
        return true;
    }
    if (isTextOrNumber(L, index))
        return castText(L, index, out);
    if (lua_isnil(L, index)) {
        out = Size(0, 0);
        return true;
    }
    return false;
}

int push_luavalue(const Device& device)
{
    lua_State* L = state();
    lua_createtable(L, 0, 2);
    setIntegerField(L, "type", device.type);
    setIntegerField(L, "os", device.os);
    return 1;
}

bool luavalue_cast(int index, Device& out)
{
    lua_State* L = state();
    if (lua_istable(L, index)) {
        index = luavalue::absoluteIndex(index);
        out.type = static_cast<DeviceType>(fieldInteger(L, index, "type"));
        out.os = static_cast<OperatingSystem>(fieldInteger(L, index, "os"));
        return true;
    }
    if (lua_isnil(L, index)) {
        out.type = DeviceUnknown;
        out.os = OsUnknown;
        return true;
    }
    return false;
}

int push_luavalue(const Light& light)
{
    lua_State* L = state();
    lua_createtable(L, 0, 2);
    setIntegerField(L, "color", light.color);
    setIntegerField(L, "intensity", light.intensity);
    return 1;
}

bool luavalue_cast(int index, Light& out)
{
    lua_State* L = state();
    if (!lua_istable(L, index))
        return false;
    index = luavalue::absoluteIndex(index);
    out.color = fieldByte(L, index, "color");
    out.intensity = fieldByte(L, index, "intensity");
    return true;
}

bool luavalue_cast(int index, LuaObjectPtr& out)
{
    if (const luaobject::Userdata* data = luaobject::userdataAt(state(), index)) {
        out = data->object;
        return true;
    }
    if (lua_isnil(state(), index)) {
        out = nullptr;
        return true;
    }
    return false;
}
