#include "script/luavaluecasts.h"

#include "app/stdext/cast.h"
#include "resources/kvml/kvmlnode.h"

#include <lua.hpp>

#include <algorithm>
#include <climits>
#include <vector>

namespace {

// Deeper tables are refused, deeper nodes raise a script error, rather than
// exhausting the native stack.
constexpr size_t MaxNodeDepth = 1000;

lua_State* kvmlState() { return g_lua.getCurrentState(); }

void pushText(lua_State* L, const std::string& text) { lua_pushlstring(L, text.data(), text.size()); }

// "true"/"false" as booleans, integer texts as integers (saturated to 32
// bits), decimal texts as numbers, anything else as the text itself.
void pushScalar(lua_State* L, const std::string& text)
{
    if (text == "true" || text == "false") {
        lua_pushboolean(L, text == "true");
    } else if (stdext::detail::is_integer_text(text)) {
        const long value = std::clamp<long>(stdext::detail::read_integer(text), INT32_MIN, INT32_MAX);
        lua_pushinteger(L, static_cast<int32_t>(value));
    } else if (stdext::detail::is_float_text(text)) {
        lua_pushnumber(L, stdext::detail::read_float(text));
    } else {
        pushText(L, text);
    }
}

std::string textOf(lua_State* L, int index)
{
    size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    return text ? std::string(text, length) : std::string();
}

void pushBranch(lua_State* L, const KVMLNodePtr& node, size_t depth)
{
    if (!node->rawValue().empty()) {
        pushScalar(L, node->rawValue());
        return;
    }
    if (!node->hasChildren()) {
        lua_pushnil(L);
        return;
    }

    if (depth > MaxNodeDepth)
        luaL_error(L, "markup nodes nested too deeply");
    luavalue::checkStack(3);
    lua_createtable(L, 0, 0);
    int count = 0;
    bool added = false;
    for (const KVMLNodePtr& child : node->children()) {
        pushBranch(L, child, depth + 1);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            continue;
        }
        if (child->isUnique()) {
            pushText(L, child->tag());
            lua_insert(L, -2);
            lua_rawset(L, -3);
        } else {
            lua_rawseti(L, -2, ++count);
        }
        added = true;
    }
    if (!added) {
        lua_pop(L, 1);
        lua_pushnil(L);
    }
}

// Tables on the way down from the top: a table met again holds itself.
bool readNode(lua_State* L, int index, KVMLNodePtr& out, std::vector<const void*>& path)
{
    out = KVMLNode::create();
    out->setUnique(true);
    if (!lua_istable(L, index))
        return false;
    index = luavalue::absoluteIndex(index);

    const void* table = lua_topointer(L, index);
    if (std::find(path.begin(), path.end(), table) != path.end() || path.size() >= MaxNodeDepth ||
        !lua_checkstack(L, 3))
        return false;
    path.push_back(table);

    lua_pushnil(L);
    while (lua_next(L, index)) {
        std::string name;
        const int keyType = lua_type(L, -2);
        if (keyType == LUA_TSTRING || keyType == LUA_TNUMBER) {
            // From a copy: converting the key itself would break the traversal.
            lua_pushvalue(L, -2);
            name = textOf(L, -1);
            lua_pop(L, 1);
        }

        if (lua_istable(L, -1)) {
            KVMLNodePtr child;
            if (!readNode(L, -1, child, path)) {
                lua_pop(L, 2);
                path.pop_back();
                return false;
            }
            if (!name.empty())
                child->setTag(name);
            else
                child->setUnique(false);
            out->addChild(child);
        } else {
            const std::string text = lua_isboolean(L, -1) ? (lua_toboolean(L, -1) ? "true" : "false") : textOf(L, -1);
            if (!name.empty())
                out->writeAt(name, std::string_view(text));
            else
                out->writeIn(text);
        }
        lua_pop(L, 1);
    }
    path.pop_back();
    return true;
}

}

int push_luavalue(const KVMLNodePtr& node)
{
    lua_State* L = kvmlState();
    if (!node) {
        lua_pushnil(L);
        return 1;
    }

    luavalue::checkStack(3);
    lua_createtable(L, 0, 0);
    int count = 0;
    for (const KVMLNodePtr& child : node->children()) {
        push_kvml_branch(child);
        if (child->isUnique() && !child->tag().empty()) {
            pushText(L, child->tag());
            lua_insert(L, -2);
            lua_rawset(L, -3);
        } else {
            // A nil entry still uses up its number.
            lua_rawseti(L, -2, ++count);
        }
    }
    return 1;
}

void push_kvml_branch(const KVMLNodePtr& node) { pushBranch(kvmlState(), node, 1); }

bool luavalue_cast(int index, KVMLNodePtr& out)
{
    std::vector<const void*> path;
    return readNode(kvmlState(), index, out, path);
}
