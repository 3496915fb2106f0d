#include "script/dialectloader.h"

#include "script/dialect/translate.h"

#include <lua.hpp>

#include <cstdio>
#include <cstring>
#include <string>

namespace dialectloader {

namespace {

const char* const WrongMode = "attempt to load chunk with wrong mode";

// The key under which a translated chunk's first line finds the helper
// table: ("").__qen_dialect reaches it through the string library's own
// metatable, which no chunk environment replaces.
const char* const HelpersKey = "__qen_dialect";

// Type-checking fronts of the bit library: numbers and FFI integers pass to
// it, anything else is the arithmetic error at the caller's line (level 3:
// refuse, the front, the caller). Strings are refused, not converted. The
// fronts take the operand names as varargs: a vararg function never starts
// a trace of its own (that trace would abort on its return and in the end
// blacklist the front for every loop), yet is compiled into the loop's.
// Nothing here keeps a value between calls: "??" and "c ? x : y" hand
// theirs through box and unbox, safe navigation through an applied function.
const char* const HelpersSource = R"lua(
local bit, type, error, tonumber = ...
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
-- A chain of shifts a << b << c: the counts are combined first, each one
-- masked as its own shift masks it (five bits, six for 64-bit integers),
-- sums saturating where every bit is shifted out. A combined count c holds
-- the 32-bit sum in c % 128 and the 64-bit sum in c // 128.
local function count(c, ...)
    local tc = type(c)
    if tc ~= "number" and tc ~= "cdata" then refuse(c, ...) end
    local m = tonumber(band(c, 63))
    return m % 32 + 128 * m
end
local function countSum(x, y)
    local low = x % 128 + y % 128
    local high = (x - x % 128) / 128 + (y - y % 128) / 128
    return (low < 32 and low or 32) + 128 * (high < 64 and high or 64)
end
local function chain(op, fill)
    return function(a, c, ...)
        local ta = type(a)
        if ta ~= "number" and ta ~= "cdata" then refuse(a, ...) end
        local n, limit = c % 128, 32
        if ta == "cdata" then n, limit = (c - c % 128) / 128, 64 end
        if n < limit then return op(a, n) end
        if fill then return op(a, limit - 1) end
        return op(a, 0) - op(a, 0)
    end
end
-- "??" and "c ? x : y": box(a) or b, c and wrap(x) or y, then unbox.
local noValue, falseValue = {}, {}
local function box(v)
    if v == false then return falseValue end
    return v
end
local function wrap(v)
    if v == nil then return noValue end
    if v == false then return falseValue end
    return v
end
local function unbox(v)
    if v == falseValue then return false end
    if v == noValue then return nil end
    return v
end
-- The guarded rest of a safe chain, applied to the value so far.
local function apply(v, f, ...)
    return f(v, ...)
end
return { band = front(band), bor = front(bor), bxor = front(bxor), shl = front(lshift), shr = front(rshift),
    sar = front(arshift), bnot = notFront, count = count, countSum = countSum, shlChain = chain(lshift, false),
    shrChain = chain(rshift, false), sarChain = chain(arshift, true), box = box, wrap = wrap, unbox = unbox,
    apply = apply }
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

enum class Verdict { Compiled, JumpError, Refused };

// The host's compile of a text. Its error for a goto, label or break is the
// chunk's first: the host read all before it as the dialect does, the
// dialect forms translated, so that message stays pushed. Other refusals
// push nothing.
Verdict hostCompile(lua_State* L, std::string_view text, const char* chunkName)
{
    const int status = luaL_loadbuffer(L, text.data(), text.size(), chunkName);
    if (status == 0)
        return Verdict::Compiled;
    if (status == LUA_ERRSYNTAX) {
        const std::string_view message = lua_tostring(L, -1);
        for (const char* jump : { "> jumps into the scope of local '", ": undefined label '", ": duplicate label '",
                                  ": no loop to break" })
            if (message.find(jump) != std::string_view::npos)
                return Verdict::JumpError;
    }
    lua_pop(L, 1);
    return Verdict::Refused;
}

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
    lua_getglobal(L, "tonumber");
    runSetup(L, HelpersSource, "=dialect helpers", 4);
    // string's own metatable: an index a string misses in the library ends there.
    lua_getglobal(L, "string");
    if (!lua_getmetatable(L, -1)) {
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setmetatable(L, -3);
    }
    lua_newtable(L);
    lua_pushvalue(L, -4);
    lua_setfield(L, -2, HelpersKey);
    lua_setfield(L, -2, "__index");
    lua_pop(L, 3);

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
    // Most chunks are plain text, which the host compiles as it is; the
    // rest are translated checking only the dialect's own forms. Whatever
    // else the host refuses is translated again with every check, which
    // gives the error (the host's own for plain text) or a text that only
    // the grammar tells from plain ("n ~= 1", empty statements).
    if (modeAllows(mode, false, origin)) {
        dialect::Translation quick = dialect::translate(buffer, chunkName, dialect::Checks::DialectOnly);
        Verdict verdict = Verdict::Refused;
        if (quick.status == dialect::Translation::Status::Unchanged)
            verdict = hostCompile(L, buffer, chunkName);
        else if (quick.status == dialect::Translation::Status::Translated)
            verdict = hostCompile(L, quick.code, chunkName);
        dialect::recycle(std::move(quick));
        if (verdict == Verdict::Compiled)
            return 0;
        if (verdict == Verdict::JumpError)
            return LUA_ERRSYNTAX;
    }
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
    return luaL_loadbuffer(L, translation.code.data(), translation.code.size(), chunkName);
}

}
