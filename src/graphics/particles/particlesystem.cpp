#include "graphics/particles/particlesystem.h"

#include "app/core/clock.h"
#include "graphics/drawpool/drawpoolmanager.h"
#include "graphics/particles/particlelimits.h"
#include "resources/kvml/kvmlnode.h"

#include <algorithm>

namespace {

// Drops the finished items and runs `update` on the others, in order.
template<typename List, typename Finished, typename Update>
void updateInOrder(List& list, Finished finished, Update update)
{
    auto out = list.begin();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (finished(*it))
            continue;
        if (out != it)
            *out = std::move(*it);
        update(*out);
        ++out;
    }
    list.erase(out, list.end());
}

}

ParticleSystem::ParticleSystem()
    : m_lastUpdateTime(g_clock.micros())
{
}

void ParticleSystem::load(const KVMLNodePtr& node)
{
    for (const auto& child : node->children()) {
        const std::string& tag = child->tag();
        if (tag == "Emitter") {
            ParticleEmitter emitter;
            emitter.load(child);
            m_emitters.push_back(std::move(emitter));
        } else if (tag == "GravityAffector" || tag == "AttractionAffector") {
            ParticleAffectorPtr affector;
            if (tag == "GravityAffector")
                affector = std::make_unique<GravityAffector>();
            else
                affector = std::make_unique<AttractionAffector>();
            affector->load(child);
            m_affectors.push_back(std::move(affector));
        }
    }
}

void ParticleSystem::addParticle(Particle particle)
{
    if (!isFull())
        m_particles.push_back(std::move(particle));
}

int ParticleSystem::room() const
{
    return std::max(0, ParticleLimits::MaxParticlesPerSystem - static_cast<int>(m_particles.size()));
}

void ParticleSystem::reserveFor(int count)
{
    const size_t wanted = m_particles.size() + static_cast<size_t>(std::clamp(count, 0, room()));
    if (wanted <= m_particles.capacity())
        return;
    // Doubling as push_back would, but never past the budget.
    m_particles.reserve(std::min(std::max(wanted, m_particles.capacity() * 2),
                                 static_cast<size_t>(ParticleLimits::MaxParticlesPerSystem)));
}

void ParticleSystem::update()
{
    const int64_t now = g_clock.micros();
    const int64_t elapsed = now - m_lastUpdateTime;
    if (elapsed < StepMicros)
        return;
    if (m_particles.empty() && m_emitters.empty()) {
        m_finished = true;
        return;
    }

    const auto self = shared_from_this();
    int64_t steps = elapsed / StepMicros;
    if (steps > MaxCatchUpSteps) {
        steps = MaxCatchUpSteps;
        m_lastUpdateTime = now;
    } else {
        m_lastUpdateTime = now - elapsed % StepMicros;
    }
    for (int64_t i = 0; i < steps; ++i)
        step();

    if (DrawPool* pool = g_drawPool.get(DrawPoolForeground))
        pool->repaint();
}

void ParticleSystem::step()
{
    // Emitters may append particles; those are stepped in this same step.
    updateInOrder(
        m_emitters, [](const ParticleEmitter& emitter) { return emitter.hasFinished(); },
        [this](ParticleEmitter& emitter) { emitter.update(Step, *this); });
    updateInOrder(
        m_affectors, [](const ParticleAffectorPtr& affector) { return affector->hasFinished(); },
        [](const ParticleAffectorPtr& affector) { affector->update(Step); });
    updateInOrder(
        m_particles, [](const Particle& particle) { return particle.hasFinished(); },
        [this](Particle& particle) {
            for (const auto& affector : m_affectors)
                affector->updateParticle(particle, Step);
            particle.update(Step);
        });
}

void ParticleSystem::render() const
{
    for (const Particle& particle : m_particles)
        particle.render();
}
