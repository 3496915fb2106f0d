#pragma once

#include "app/util/point.h"
#include "graphics/particles/particletype.h"
#include "resources/kvml/declarations.h"

#include <string>

class ParticleSystem;

// Spawns bursts of particles of one type from a point: burstRate bursts a
// second of burstCount particles each, after a delay and for a duration.
class ParticleEmitter
{
public:
    // Throws "emitter didn't provide a valid particle type" or a cast error.
    void load(const KVMLNodePtr& node);
    void update(float elapsed, ParticleSystem& system);

    bool hasFinished() const { return m_finished; }
    bool isActive() const { return m_active; }
    int getCurrentBurst() const { return m_currentBurst; }
    const ParticleTypePtr& getParticleType() const { return m_particleType; }

private:
    void emitBurst(ParticleSystem& system) const;

    Point m_position{ 0, 0 };
    float m_duration{ -1.0f }; // 0 or less: endless
    float m_delay{ 0.0f };
    float m_elapsedTime{ 0.0f };
    float m_burstRate{ 1.0f };
    int m_currentBurst{ 0 };
    int m_burstCount{ 32 };
    bool m_finished{ false };
    bool m_active{ false };
    ParticleTypePtr m_particleType;
    // Where the count was set (or the emitter), for the one budget warning.
    std::string m_countSource;
};
