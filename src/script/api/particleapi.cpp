#include "script/api/particleapi.h"

#include "graphics/particlemanager.h"
#include "script/luabinder.h"
#include "script/luainterface.h"
#include "script/luavaluecasts.h"
#include "script/luavaluecasts_containers.h"
#include "ui/uiparticles.h"

#include <memory>
#include <string>
#include <string_view>

namespace script {
namespace {

// ClassName.create() making an empty object of the class.
template<typename T>
void bindCreate(std::string_view className)
{
    g_lua.getGlobal(className);
    g_lua.pushCppFunction([](LuaInterface* lua) {
        lua->pushObject(std::make_shared<T>());
        return 1;
    });
    g_lua.setField("create");
    g_lua.pop();
}

}

void registerParticleApi()
{
    g_lua.registerSingletonClass("g_particles");
    g_lua.bindSingletonFunction<bool(std::string)>("g_particles", "importParticle", &ParticleManager::importParticle, &g_particles);
    g_lua.bindSingletonFunction<void()>("g_particles", "terminate", &ParticleManager::terminate, &g_particles);
    g_lua.bindSingletonFunction<const ParticleManager::EffectTypeMap&() const>("g_particles", "getEffectsTypes",
                                                                                &ParticleManager::getEffectsTypes, &g_particles);

    g_lua.registerClass("ParticleEffectType");
    bindCreate<ParticleEffectType>("ParticleEffectType");
    g_lua.bindClassMemberFunction<ParticleEffectType, std::string() const>("getName", &ParticleEffectType::getName);
    g_lua.bindClassMemberFunction<ParticleEffectType, std::string() const>("getDescription", &ParticleEffectType::getDescription);

    g_lua.registerClass("UIParticles", "UIWidget");
    bindCreate<UIParticles>("UIParticles");
    g_lua.bindClassMemberFunction<UIParticles, void(std::string_view)>("addEffect", &UIParticles::addEffect);
    g_lua.bindClassMemberFunction<UIParticles, void()>("clearEffects", &UIParticles::clearEffects);
    g_lua.bindClassMemberFunction<UIParticles, void(std::string_view)>("setEffect", &UIParticles::setEffect);
}

}
