#include "script/api/framework/particleapi.h"

#include "graphics/particles/particlemanager.h"
#include "script/luabinder.h"
#include "script/luainterface.h"
#include "script/luavaluecasts.h"
#include "script/luavaluecasts_containers.h"

#include <string>
#include <string_view>

namespace script {

namespace {

ParticleEffectTypePtr createParticleEffectType() { return std::make_shared<ParticleEffectType>(); }

}

void registerParticleManagerApi()
{
    g_lua.registerSingletonClass("g_particles");
    g_lua.bindSingletonFunction<bool(std::string)>("g_particles", "importParticle", &ParticleManager::importParticle, &g_particles);
    g_lua.bindSingletonFunction<void()>("g_particles", "terminate", &ParticleManager::terminate, &g_particles);
    g_lua.bindSingletonFunction<const ParticleManager::EffectTypeMap&() const>("g_particles", "getEffectsTypes",
                                                                                &ParticleManager::getEffectsTypes, &g_particles);
}

void registerParticleEffectTypeApi()
{
    g_lua.registerClass("ParticleEffectType");
    g_lua.bindClassStaticFunction<ParticleEffectType, ParticleEffectTypePtr()>("create", &createParticleEffectType);
    g_lua.bindClassMemberFunction<ParticleEffectType, std::string() const>("getName", &ParticleEffectType::getName);
    g_lua.bindClassMemberFunction<ParticleEffectType, std::string() const>("getDescription", &ParticleEffectType::getDescription);
}

}
