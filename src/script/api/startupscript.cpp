#include "script/api/startupscript.h"

#include "app/core/logger.h"
#include "resources/resourcemanager.h"
#include "script/luaexception.h"
#include "script/luainterface.h"

#include <lua.hpp>

namespace script {

bool runScriptFile(const std::string& name)
{
    try {
        const std::string path = name.starts_with("/") ? name : "/" + name;
        const std::string code = g_resources.readFileContents(path);
        const std::string chunkName = "@" + path;
        if (luaL_loadbuffer(g_lua.getCurrentState(), code.data(), code.size(), chunkName.c_str()) != 0)
            throw LuaException(g_lua.popString(), 0);
        g_lua.safeCall(0, 0);
        return true;
    } catch (const stdext::exception& e) {
        g_logger.error("Failed to load script '{}': {}", name, e.what());
        return false;
    }
}

}
