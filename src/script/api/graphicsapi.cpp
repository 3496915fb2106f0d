#include "script/api/graphicsapi.h"

#include "graphics/graphics.h"
#include "graphics/paintershaderprogram.h"
#include "graphics/texturemanager.h"
#include "script/luainterface.h"
#include "script/luavaluecasts.h"

#include <memory>
#include <string>

namespace script {
namespace {

int pushString(LuaInterface* lua, const std::string& text)
{
    lua->pushString(text);
    return 1;
}

std::shared_ptr<PainterShaderProgram> painterProgram(LuaInterface* lua)
{
    auto program = std::dynamic_pointer_cast<PainterShaderProgram>(lua->toObject(1));
    if (!program)
        throw LuaBadValueCastException(lua->typeName(1), "PainterShaderProgram");
    return program;
}

}

void registerGraphicsApi()
{
    g_lua.registerSingletonClass("g_graphics");
    g_lua.bindSingletonFunction("g_graphics", "getViewportSize",
                                [](LuaInterface*) { return push_luavalue(g_graphics.getViewportSize()); });
    g_lua.bindSingletonFunction("g_graphics", "getVendor", [](LuaInterface* lua) { return pushString(lua, g_graphics.getVendor()); });
    g_lua.bindSingletonFunction("g_graphics", "getRenderer",
                                [](LuaInterface* lua) { return pushString(lua, g_graphics.getRenderer()); });
    g_lua.bindSingletonFunction("g_graphics", "getVersion", [](LuaInterface* lua) { return pushString(lua, g_graphics.getVersion()); });

    g_lua.registerSingletonClass("g_textures");
    g_lua.bindSingletonFunction("g_textures", "preload", [](LuaInterface* lua) {
        g_textures.preload(lua->toString(1), lua->toBoolean(2));
        return 0;
    });
    g_lua.bindSingletonFunction("g_textures", "clearCache", [](LuaInterface*) {
        g_textures.clearCache();
        return 0;
    });
    g_lua.bindSingletonFunction("g_textures", "liveReload", [](LuaInterface*) {
        g_textures.liveReload();
        return 0;
    });

    g_lua.registerClass("ShaderProgram");
    g_lua.registerClass("PainterShaderProgram", "ShaderProgram");
    g_lua.bindClassMemberFunction("PainterShaderProgram", "addMultiTexture", [](LuaInterface* lua) {
        painterProgram(lua)->addMultiTexture(lua->toString(2));
        return 0;
    });
}

}
