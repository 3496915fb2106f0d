#include "script/api/framework/shaderapi.h"

#include "app/core/eventdispatcher.h"
#include "graphics/shaders/shadermanager.h"
#include "script/luabinder.h"
#include "script/luainterface.h"
#include "script/luavaluecasts.h"

#include <string>
#include <string_view>

namespace script {
namespace {

// The graphics context belongs to the main thread: the release waits for
// its next poll, or runs at once when called there.
void clearShaders()
{
    g_mainDispatcher.addEvent([] { g_shaders.clear(); });
}

// Names and files from scripts are views: they end at their first zero byte.
void createShader(std::string_view name, bool useFramebuffer) { g_shaders.createShader(std::string(name), useFramebuffer); }
void createFragmentShader(std::string_view name, std::string_view file, bool useFramebuffer)
{
    g_shaders.createFragmentShader(std::string(name), std::string(file), useFramebuffer);
}
void createFragmentShaderFromCode(std::string_view name, std::string_view code, bool useFramebuffer)
{
    g_shaders.createFragmentShaderFromCode(std::string(name), std::string(code), useFramebuffer);
}
void addMultiTexture(std::string_view name, std::string_view file) { g_shaders.addMultiTexture(std::string(name), std::string(file)); }
PainterShaderProgramPtr getShader(std::string_view name) { return g_shaders.getShader(std::string(name)); }

template<void (ShaderManager::*Setup)(const std::string&)>
void setup(std::string_view name)
{
    (g_shaders.*Setup)(std::string(name));
}

}

void registerShaderApi()
{
    using View = std::string_view;
    g_lua.registerSingletonClass("g_shaders");
    g_lua.bindSingletonFunction<void(View, bool), ShaderManager>("g_shaders", "createShader", &createShader);
    g_lua.bindSingletonFunction<void(View, View, bool), ShaderManager>("g_shaders", "createFragmentShader", &createFragmentShader);
    g_lua.bindSingletonFunction<void(View, View, bool), ShaderManager>("g_shaders", "createFragmentShaderFromCode",
                                                                       &createFragmentShaderFromCode);
    g_lua.bindSingletonFunction<void(View), ShaderManager>("g_shaders", "setupMapShader", &setup<&ShaderManager::setupMapShader>);
    g_lua.bindSingletonFunction<void(View), ShaderManager>("g_shaders", "setupTextShader", &setup<&ShaderManager::setupTextShader>);
    g_lua.bindSingletonFunction<void(View), ShaderManager>("g_shaders", "setupItemShader", &setup<&ShaderManager::setupItemShader>);
    g_lua.bindSingletonFunction<void(View), ShaderManager>("g_shaders", "setupOutfitShader", &setup<&ShaderManager::setupOutfitShader>);
    g_lua.bindSingletonFunction<void(View), ShaderManager>("g_shaders", "setupMountShader", &setup<&ShaderManager::setupMountShader>);
    g_lua.bindSingletonFunction<void(View, View), ShaderManager>("g_shaders", "addMultiTexture", &addMultiTexture);
    g_lua.bindSingletonFunction<void(View), ShaderManager>("g_shaders", "setScreenShader", &setup<&ShaderManager::setScreenShader>);
    g_lua.bindSingletonFunction<PainterShaderProgramPtr(View), ShaderManager>("g_shaders", "getShader", &getShader);
    g_lua.bindSingletonFunction<void(), ShaderManager>("g_shaders", "clear", &clearShaders);
}

}
