#include "script/api/shaderapi.h"

#include "app/core/eventdispatcher.h"
#include "graphics/shadermanager.h"
#include "script/luabinder.h"
#include "script/luainterface.h"
#include "script/luavaluecasts.h"

#include <string>

namespace script {
namespace {

// The graphics context belongs to the main thread: the release waits for
// its next poll, or runs at once when called there.
void clearShaders()
{
    g_mainDispatcher.addEvent([] { g_shaders.clear(); });
}

}

void registerShaderApi()
{
    using Name = void(const std::string&);
    g_lua.registerSingletonClass("g_shaders");
    g_lua.bindSingletonFunction<void(const std::string&, bool)>("g_shaders", "createShader", &ShaderManager::createShader, &g_shaders);
    g_lua.bindSingletonFunction<void(const std::string&, const std::string&, bool)>("g_shaders", "createFragmentShader",
                                                                                   &ShaderManager::createFragmentShader, &g_shaders);
    g_lua.bindSingletonFunction<void(const std::string&, const std::string&, bool)>(
        "g_shaders", "createFragmentShaderFromCode", &ShaderManager::createFragmentShaderFromCode, &g_shaders);
    g_lua.bindSingletonFunction<Name>("g_shaders", "setupMapShader", &ShaderManager::setupMapShader, &g_shaders);
    g_lua.bindSingletonFunction<Name>("g_shaders", "setupTextShader", &ShaderManager::setupTextShader, &g_shaders);
    g_lua.bindSingletonFunction<Name>("g_shaders", "setupItemShader", &ShaderManager::setupItemShader, &g_shaders);
    g_lua.bindSingletonFunction<Name>("g_shaders", "setupOutfitShader", &ShaderManager::setupOutfitShader, &g_shaders);
    g_lua.bindSingletonFunction<Name>("g_shaders", "setupMountShader", &ShaderManager::setupMountShader, &g_shaders);
    g_lua.bindSingletonFunction<void(const std::string&, const std::string&)>("g_shaders", "addMultiTexture",
                                                                             &ShaderManager::addMultiTexture, &g_shaders);
    g_lua.bindSingletonFunction<Name>("g_shaders", "setScreenShader", &ShaderManager::setScreenShader, &g_shaders);
    g_lua.bindSingletonFunction<PainterShaderProgramPtr(const std::string&) const>("g_shaders", "getShader", &ShaderManager::getShader,
                                                                                   &g_shaders);
    g_lua.bindSingletonFunction<void(), ShaderManager>("g_shaders", "clear", &clearShaders);
}

}
