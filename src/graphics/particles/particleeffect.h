#pragma once

#include "graphics/particles/particleeffecttype.h"
#include "graphics/particles/particlesystem.h"

#include <memory>
#include <vector>

// A running effect: the systems of its type, each built afresh from the
// type's markup. Drawn by its owner wherever it translated the pool to.
class ParticleEffect
{
public:
    // Throws "effect type not found" for an empty type, or what a system's
    // load throws.
    void load(const ParticleEffectTypePtr& type);
    void update();
    void render() const;

    bool hasFinished() const { return m_systems.empty(); }
    const std::vector<ParticleSystemPtr>& getSystems() const { return m_systems; }
    const ParticleEffectTypePtr& getEffectType() const { return m_effectType; }

private:
    std::vector<ParticleSystemPtr> m_systems;
    ParticleEffectTypePtr m_effectType;
};

using ParticleEffectPtr = std::shared_ptr<ParticleEffect>;
