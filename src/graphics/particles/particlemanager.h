#pragma once

#include "graphics/particles/particleeffect.h"
#include "graphics/particles/particleeffecttype.h"
#include "graphics/particles/particletype.h"

#include <boost/unordered/unordered_flat_map.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The particle and effect types of every imported particle file and the
// effects running from them. Script thread only.
class ParticleManager
{
public:
    using EffectTypeMap = boost::unordered_flat_map<std::string, ParticleEffectTypePtr>;
    using ParticleTypeMap = boost::unordered_flat_map<std::string, ParticleTypePtr>;

    // Logs "Could not load particles file ..." and answers false on any
    // failure; what the file registered before it stays.
    bool importParticle(std::string file);
    // Empty, with an error line, when the name is unknown or its systems
    // do not load.
    ParticleEffectPtr createEffect(std::string_view name);
    bool removeEffect(const ParticleEffectPtr& effect);
    void poll();
    void terminate();

    const EffectTypeMap& getEffectsTypes() const { return m_effectTypes; }
    ParticleTypePtr getParticleType(const std::string& name) const;
    const std::vector<ParticleEffectPtr>& getEffects() const { return m_effects; }

private:
    std::vector<ParticleEffectPtr> m_effects; // in creation order
    EffectTypeMap m_effectTypes;
    ParticleTypeMap m_particleTypes;
};

extern ParticleManager g_particles;
