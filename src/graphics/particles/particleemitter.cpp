#include "graphics/particles/particleemitter.h"

#include "app/stdext/exception.h"
#include "app/stdext/format.h"
#include "app/stdext/random.h"
#include "graphics/particles/particlemanager.h"
#include "graphics/particles/particlelimits.h"
#include "graphics/particles/particlemath.h"
#include "graphics/particles/particlesystem.h"
#include "resources/kvml/kvmlnode.h"

#include <algorithm>
#include <cmath>

void ParticleEmitter::load(const KVMLNodePtr& node)
{
    m_countSource = node->source();
    for (const auto& child : node->children()) {
        const std::string& tag = child->tag();
        if (tag == "position")
            m_position = child->value<Point>();
        else if (tag == "duration")
            m_duration = ParticleLimits::seconds(*child);
        else if (tag == "delay")
            m_delay = ParticleLimits::seconds(*child);
        else if (tag == "burst-rate")
            m_burstRate = ParticleLimits::rate(*child);
        else if (tag == "burst-count") {
            m_burstCount = ParticleLimits::count(*child);
            m_countSource = child->source();
        }
        else if (tag == "particle-type")
            m_particleType = g_particles.getParticleType(child->value<std::string>());
    }
    if (!m_particleType)
        throw stdext::exception("emitter didn't provide a valid particle type");
}

void ParticleEmitter::update(float elapsed, ParticleSystem& system)
{
    m_elapsedTime += elapsed;
    if (m_duration > 0.0f && m_elapsedTime >= m_delay + m_duration) {
        m_finished = true;
        return;
    }
    if (!m_active) {
        if (m_elapsedTime <= m_delay)
            return;
        m_active = true;
    }

    // Bursts follow the elapsed time, so a late step emits every one due.
    const double due = std::floor(static_cast<double>(m_elapsedTime - m_delay) * m_burstRate) + 1.0;
    const int nextBurst = static_cast<int>(std::clamp(due, 0.0, 2147483647.0));
    for (int burst = m_currentBurst; burst < nextBurst; ++burst) {
        if (system.isFull()) {
            ParticleLimits::warnOnce(m_countSource, "burst-count",
                                     stdext::format("the system holds {} particles, its most; further bursts are cut",
                                                    ParticleLimits::MaxParticlesPerSystem));
            break;
        }
        emitBurst(system);
    }
    m_currentBurst = nextBurst;
}

void ParticleEmitter::emitBurst(ParticleSystem& system) const
{
    using stdext::random_range;
    const ParticleType& t = *m_particleType;
    const float radius = random_range(t.minPositionRadius, t.maxPositionRadius);
    const float angle = random_range(t.minPositionAngle, t.maxPositionAngle);
    const PointF origin(static_cast<float>(truncToInt(static_cast<float>(m_position.x)) + truncToInt(radius * std::cos(angle))),
                        static_cast<float>(truncToInt(static_cast<float>(m_position.y)) + truncToInt(radius * std::sin(angle))));

    const int count = std::min(m_burstCount, system.room());
    system.reserveFor(count);
    for (int i = 0; i < count; ++i) {
        const float duration = random_range(t.minDuration, t.maxDuration);
        const float speed = random_range(t.minVelocity, t.maxVelocity);
        const float speedAngle = random_range(t.minVelocityAngle, t.maxVelocityAngle);
        const float accel = random_range(t.minAcceleration, t.maxAcceleration);
        const float accelAngle = random_range(t.minAccelerationAngle, t.maxAccelerationAngle);
        const float multiplier = random_range(t.randomSizeMultiplier.x, t.randomSizeMultiplier.y);
        const Size startSize(truncToInt(multiplier * static_cast<float>(t.startSize.width)),
                             truncToInt(multiplier * static_cast<float>(t.startSize.height)));
        const Size finalSize(truncToInt(multiplier * static_cast<float>(t.finalSize.width)),
                             truncToInt(multiplier * static_cast<float>(t.finalSize.height)));
        system.addParticle(Particle(m_particleType, origin, PointF(speed * std::cos(speedAngle), speed * std::sin(speedAngle)),
                                    PointF(accel * std::cos(accelAngle), accel * std::sin(accelAngle)), startSize, finalSize,
                                    duration));
    }
}
