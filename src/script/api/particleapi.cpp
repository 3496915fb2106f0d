#include "script/api/particleapi.h"

#include "graphics/particlemanager.h"
#include "script/api/createbinding.h"
#include "script/luabinder.h"
#include "script/luainterface.h"
#include "script/luavaluecasts.h"
#include "script/luavaluecasts_containers.h"

#include <string>
#include <string_view>

namespace script {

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
}

}
