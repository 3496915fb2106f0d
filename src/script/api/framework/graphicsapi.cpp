#include "script/api/framework/graphicsapi.h"

#include "graphics/drawpool/drawpoolmanager.h"
#include "graphics/painter/graphics.h"
#include "graphics/painter/paintershaderprogram.h"
#include "graphics/textures/texturemanager.h"
#include "script/luabinder.h"
#include "script/luainterface.h"
#include "script/luavaluecasts.h"

#include <string>

namespace script {

void registerGraphicsApi()
{
    g_lua.registerSingletonClass("g_graphics");
    g_lua.bindSingletonFunction<Size() const>("g_graphics", "getViewportSize", &Graphics::getViewportSize, &g_graphics);
    g_lua.bindSingletonFunction<const std::string&() const>("g_graphics", "getVendor", &Graphics::getVendor, &g_graphics);
    g_lua.bindSingletonFunction<const std::string&() const>("g_graphics", "getRenderer", &Graphics::getRenderer, &g_graphics);
    g_lua.bindSingletonFunction<const std::string&() const>("g_graphics", "getVersion", &Graphics::getVersion, &g_graphics);

    // The atlas statistics live in the draw-pool manager.
    g_lua.registerSingletonClass("g_atlas");
    g_lua.bindSingletonFunction<std::string() const>("g_atlas", "getStats", &DrawPoolManager::getStats, &g_drawPool);

    g_lua.registerSingletonClass("g_textures");
    g_lua.bindSingletonFunction<void(const std::string&, bool)>("g_textures", "preload", &TextureManager::preload, &g_textures);
    g_lua.bindSingletonFunction<void()>("g_textures", "clearCache", &TextureManager::clearCache, &g_textures);
    g_lua.bindSingletonFunction<void()>("g_textures", "liveReload", &TextureManager::liveReload, &g_textures);
}

void registerShaderProgramApi()
{
    // No functions of its own: its objects still find their metatable.
    g_lua.registerClass("ShaderProgram");
    // Straight under LuaObject, not under ShaderProgram.
    g_lua.registerClass("PainterShaderProgram");
    g_lua.bindClassMemberFunction<PainterShaderProgram, void(const std::string&)>("addMultiTexture",
                                                                                  &PainterShaderProgram::addMultiTexture);
}

}
