#include "script/dialectloader.h"

#include "script/dialect/parser.h"
#include "script/dialect/translate.h"

#include <lua.hpp>

#include <cstdio>
#include <cstring>
#include <string>

namespace dialectloader {

namespace {

// The registry key of the table holding this state's bitwise functions.
char helpersKey;

const char* const WrongMode = "attempt to load chunk with wrong mode";

// Type-checking fronts of the bit library: numbers and FFI integers pass to
// it, anything else is the arithmetic error at the caller's line (level 3:
// refuse, the front, the caller). Strings are refused, not converted. The
// fronts take the operand names as varargs: a vararg function never starts
// a trace of its own (that trace would abort on its return and in the end
// blacklist the front for every loop), yet is compiled into the loop's.
const char* const HelpersSource = R"lua(
local bit, type, error, select, unpack = ...
local band, bor, bxor, lshift, rshift, arshift, bnot =
    bit.band, bit.bor, bit.bxor, bit.lshift, bit.rshift, bit.arshift, bit.bnot
local function refuse(v, name)
    if name then
        error("attempt to perform arithmetic on " .. name .. " (a " .. type(v) .. " value)", 3)
    end
    error("attempt to perform arithmetic on a " .. type(v) .. " value", 3)
end
local function front(op)
    return function(a, b, ...)
        if type(a) == "number" and type(b) == "number" then return op(a, b) end
        local na, nb = ...
        local ta, tb = type(a), type(b)
        if ta ~= "number" and ta ~= "cdata" then refuse(a, na) end
        if tb ~= "number" and tb ~= "cdata" then refuse(b, nb) end
        return op(a, b)
    end
end
local function notFront(a, ...)
    if type(a) == "number" then return bnot(a) end
    local na = ...
    local ta = type(a)
    if ta ~= "number" and ta ~= "cdata" then refuse(a, na) end
    return bnot(a)
end
-- One value slot for "??" and "c ? x : y": whatever runs between a store
-- and the take stores again before the take.
local slot
local function isnil(v, ...)
    slot = v
    return v == nil
end
local function put(v, ...)
    slot = v
    return true
end
local function take(...)
    local v = slot
    slot = nil
    return v
end
-- o:m?.(...): the method is fetched and checked here, and the object kept
-- for the call once the fetch is done, so a check run by __index keeps its own.
local object
local function misnil(o, name, ...)
    local t = type(o)
    if t ~= "table" and t ~= "string" and t ~= "userdata" and t ~= "cdata" then
        error("attempt to index a " .. t .. " value", 2)
    end
    local f = o[name]
    slot = f
    if f == nil then
        return true
    end
    object = o
    return false
end
local function kept(...)
    local o = object
    object = nil
    return o
end
-- All results of a safe call where a list is adjusted to them. putall
-- answers false so that the take tells a skipped call from a made one.
local many, count = {}, 0
local function putall(...)
    count = select("#", ...)
    for i = 1, count do
        many[i] = (select(i, ...))
    end
    return false
end
local function release(n, ...)
    for i = 1, n do
        many[i] = nil
    end
    return ...
end
local function takeall(skipped, ...)
    slot = nil
    if skipped then
        return nil
    end
    local n = count
    count = 0
    return release(n, unpack(many, 1, n))
end
return { front(band), front(bor), front(bxor), front(lshift), front(rshift), front(arshift), notFront, isnil, put, take,
    kept, misnil, putall, takeall }
)lua";

// require's search of package.path, loading what it finds as dialect text.
const char* const SearcherSource = R"lua(
local package, searchpath, loadtext, error, format = ...
return function(name)
    local filename, missing = searchpath(name, package.path)
    if not filename then
        return missing
    end
    local f, message = loadtext(filename)
    if not f then
        error(format("error loading module '%s' from file '%s':\n\t%s", name, filename, message), 0)
    end
    return f
end
)lua";

bool modeAllows(const char* mode, bool binary, Origin origin)
{
    if (binary && origin == Origin::Script)
        return false;
    return !mode || std::strchr(mode, binary ? 'b' : 't');
}

// load(chunk [, chunkname [, mode [, env]]]) and loadstring(chunk [, chunkname]).
int luaLoad(lua_State* L)
{
    const char* name = luaL_optstring(L, 2, nullptr);
    const char* mode = luaL_optstring(L, 3, nullptr);
    const bool hasEnv = lua_type(L, 4) == LUA_TTABLE;
    std::string text;
    std::string chunkName;
    if (lua_type(L, 1) == LUA_TSTRING || lua_type(L, 1) == LUA_TNUMBER) {
        size_t size = 0;
        const char* data = lua_tolstring(L, 1, &size);
        text.assign(data, size);
        chunkName = name ? name : text.c_str();
    } else {
        luaL_checktype(L, 1, LUA_TFUNCTION);
        chunkName = name ? name : "=(load)";
        for (;;) {
            lua_pushvalue(L, 1);
            if (lua_pcall(L, 0, 1, 0) != 0) {
                lua_pushnil(L);
                lua_insert(L, -2);
                return 2;
            }
            const int type = lua_type(L, -1);
            if (type == LUA_TNIL) {
                lua_pop(L, 1);
                break;
            }
            if (type != LUA_TSTRING && type != LUA_TNUMBER) {
                lua_pushnil(L);
                luaL_where(L, 1);
                lua_pushstring(L, "reader function must return a string");
                lua_concat(L, 2);
                return 2;
            }
            size_t size = 0;
            const char* piece = lua_tolstring(L, -1, &size);
            if (size == 0) {
                lua_pop(L, 1);
                break;
            }
            text.append(piece, size);
            lua_pop(L, 1);
        }
    }
    if (load(L, text, chunkName.c_str(), mode, Origin::Script) != 0) {
        lua_pushnil(L);
        lua_insert(L, -2);
        return 2;
    }
    if (hasEnv) {
        lua_pushvalue(L, 4);
        lua_setfenv(L, -2);
    }
    return 1;
}

// The searcher's loader of a file found on package.path.
int luaLoadTextFile(lua_State* L)
{
    const char* filename = luaL_checkstring(L, 1);
    std::FILE* file = std::fopen(filename, "rb");
    if (!file) {
        lua_pushnil(L);
        lua_pushfstring(L, "cannot open %s", filename);
        return 2;
    }
    std::string text;
    char chunk[8192];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        text.append(chunk, n);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        lua_pushnil(L);
        lua_pushfstring(L, "cannot read %s", filename);
        return 2;
    }
    const std::string chunkName = std::string("@") + filename;
    if (load(L, text, chunkName.c_str(), nullptr, Origin::Script) != 0) {
        lua_pushnil(L);
        lua_insert(L, -2);
        return 2;
    }
    return 1;
}

void runSetup(lua_State* L, const char* source, const char* name, int args)
{
    // Constant code of the engine: a failure here is a broken build.
    if (luaL_loadbuffer(L, source, std::strlen(source), name) != 0)
        lua_error(L);
    lua_insert(L, -args - 1);
    lua_call(L, args, 1);
}

}

void install(lua_State* L)
{
    lua_getglobal(L, "bit");
    lua_getglobal(L, "type");
    lua_getglobal(L, "error");
    lua_getglobal(L, "select");
    lua_getglobal(L, "unpack");
    runSetup(L, HelpersSource, "=dialect bitwise", 5);
    lua_pushlightuserdata(L, &helpersKey);
    lua_insert(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);

    lua_pushcfunction(L, &luaLoad);
    lua_pushvalue(L, -1);
    lua_setglobal(L, "load");
    lua_setglobal(L, "loadstring");

    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaders");
    lua_pushvalue(L, -2);
    lua_getfield(L, -1, "searchpath");
    lua_pushcfunction(L, &luaLoadTextFile);
    lua_getglobal(L, "error");
    lua_getglobal(L, "string");
    lua_getfield(L, -1, "format");
    lua_remove(L, -2);
    runSetup(L, SearcherSource, "=dialect searcher", 5);
    lua_rawseti(L, -2, 2);
    lua_pop(L, 2);
}

int load(lua_State* L, std::string_view buffer, const char* chunkName, const char* mode, Origin origin)
{
    const dialect::Translation translation = dialect::translate(buffer, chunkName);
    const bool binary = translation.status == dialect::Translation::Status::Binary;
    if (!modeAllows(mode, binary, origin)) {
        lua_pushstring(L, WrongMode);
        return LUA_ERRSYNTAX;
    }
    switch (translation.status) {
    case dialect::Translation::Status::Failed:
        lua_pushlstring(L, translation.error.data(), translation.error.size());
        return LUA_ERRSYNTAX;
    case dialect::Translation::Status::Unchanged:
    case dialect::Translation::Status::Binary:
        return luaL_loadbuffer(L, buffer.data(), buffer.size(), chunkName);
    case dialect::Translation::Status::Translated:
        break;
    }
    const std::string& code = translation.code;
    if (const int status = luaL_loadbuffer(L, code.data(), code.size(), chunkName); status != 0 || translation.helpers == 0)
        return status;
    lua_pushlightuserdata(L, &helpersKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    int count = 0;
    for (int i = 0; i < dialect::HelperCount; ++i) {
        if (translation.helpers & (1u << i)) {
            lua_rawgeti(L, -1 - count, i + 1);
            ++count;
        }
    }
    lua_remove(L, -1 - count);
    // Runs only "local ... = ...; return function": hands back the chunk's function.
    return lua_pcall(L, count, 1, 0);
}

}
