#pragma once

#include "graphics/particles/particle.h"
#include "graphics/particles/particleaffector.h"
#include "graphics/particles/particleemitter.h"
#include "resources/kvml/declarations.h"

#include <cstdint>
#include <memory>
#include <vector>

// Emitters, affectors and their particles, advanced in fixed steps of the
// clock so the simulation does not depend on the frame rate.
class ParticleSystem : public std::enable_shared_from_this<ParticleSystem>
{
public:
    static constexpr int64_t StepMicros = 16'600;
    static constexpr float Step = 0.0166f;
    // A stall longer than this many steps (a suspend, a debugger) drops the
    // rest instead of freezing the processing loop while it catches up.
    static constexpr int64_t MaxCatchUpSteps = 60;

    ParticleSystem();

    void load(const KVMLNodePtr& node);
    // Past ParticleLimits::MaxParticlesPerSystem a particle is dropped.
    void addParticle(Particle particle);
    bool isFull() const { return room() == 0; }
    int room() const;
    // Room for `count` more without growing past the budget.
    void reserveFor(int count);
    // Throws std::bad_weak_ptr when the system is not owned by a shared_ptr.
    void update();
    void render() const;

    bool hasFinished() const { return m_finished; }
    int64_t getLastUpdateTime() const { return m_lastUpdateTime; }
    const std::vector<Particle>& getParticles() const { return m_particles; }
    const std::vector<ParticleEmitter>& getEmitters() const { return m_emitters; }
    const std::vector<ParticleAffectorPtr>& getAffectors() const { return m_affectors; }

private:
    void step();

    bool m_finished{ false };
    int64_t m_lastUpdateTime; // g_clock microseconds the system was advanced to
    std::vector<Particle> m_particles;
    std::vector<ParticleEmitter> m_emitters;
    std::vector<ParticleAffectorPtr> m_affectors;
};

using ParticleSystemPtr = std::shared_ptr<ParticleSystem>;
