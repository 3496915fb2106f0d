#pragma once

#include <string_view>

struct lua_State;

// Loading of script text through the dialect's front end, and the
// script-facing loaders built on it.
namespace dialectloader {

enum class Origin {
    Engine,  // the engine's own loads of the verified archive: dumps allowed
    Script   // text a script hands over: precompiled dumps are refused
};

// Makes the bitwise functions of this state and replaces "load",
// "loadstring" and the package path searcher of "require".
void install(lua_State* L);

// Compiles the chunk onto the stack like luaL_loadbufferx: 0 and the
// function, or an error status and the message. A null mode allows what
// the origin allows.
int load(lua_State* L, std::string_view buffer, const char* chunkName, const char* mode, Origin origin);

}
