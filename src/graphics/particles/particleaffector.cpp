#include "graphics/particles/particleaffector.h"

#include "app/stdext/random.h"
#include "graphics/particles/particle.h"
#include "graphics/particles/particlelimits.h"
#include "graphics/particles/particletype.h"
#include "resources/kvml/kvmlnode.h"

#include <cmath>

void ParticleAffector::load(const KVMLNodePtr& node)
{
    float minDelay = 0.0f;
    float maxDelay = 0.0f;
    float minDuration = -1.0f;
    float maxDuration = -1.0f;
    for (const auto& child : node->children()) {
        const std::string& tag = child->tag();
        if (tag == "delay")
            minDelay = maxDelay = ParticleLimits::seconds(*child);
        else if (tag == "min-delay")
            minDelay = ParticleLimits::seconds(*child);
        else if (tag == "max-delay")
            maxDelay = ParticleLimits::seconds(*child);
        else if (tag == "duration")
            minDuration = maxDuration = ParticleLimits::seconds(*child);
        else if (tag == "min-duration")
            minDuration = ParticleLimits::seconds(*child);
        else if (tag == "max-duration")
            maxDuration = ParticleLimits::seconds(*child);
    }
    m_delay = stdext::random_range(minDelay, maxDelay);
    m_duration = stdext::random_range(minDuration, maxDuration);
}

void ParticleAffector::update(float elapsed)
{
    if (m_duration >= 0.0f && m_elapsedTime >= m_delay + m_duration) {
        m_finished = true;
        return;
    }
    if (!m_active && m_elapsedTime > m_delay)
        m_active = true;
    m_elapsedTime += elapsed;
}

void GravityAffector::load(const KVMLNodePtr& node)
{
    ParticleAffector::load(node);
    for (const auto& child : node->children()) {
        if (child->tag() == "angle")
            m_angle = ParticleLimits::magnitude(*child) * ParticleType::DegreesToRadians;
        else if (child->tag() == "gravity")
            m_gravity = ParticleLimits::magnitude(*child);
    }
}

void GravityAffector::updateParticle(Particle& particle, float elapsed)
{
    if (!m_active)
        return;
    particle.setVelocity(particle.getVelocity() + PointF(std::cos(m_angle), std::sin(m_angle)) * (elapsed * m_gravity));
}

void AttractionAffector::load(const KVMLNodePtr& node)
{
    ParticleAffector::load(node);
    for (const auto& child : node->children()) {
        const std::string& tag = child->tag();
        if (tag == "position")
            m_position = child->value<Point>();
        else if (tag == "acceleration")
            m_acceleration = ParticleLimits::magnitude(*child);
        else if (tag == "velocity-reduction-percent")
            m_reduction = ParticleLimits::magnitude(*child);
        else if (tag == "repelish")
            m_repelish = child->value<bool>();
    }
}

void AttractionAffector::updateParticle(Particle& particle, float elapsed)
{
    if (!m_active)
        return;
    const PointF& position = particle.getPosition();
    // The y difference in the velocity's y-up sense.
    const PointF d(static_cast<float>(m_position.x) - position.x, position.y - static_cast<float>(m_position.y));
    const float distance = std::sqrt(d.x * d.x + d.y * d.y);
    if (distance == 0.0f)
        return;
    const float sign = m_repelish ? -1.0f : 1.0f;
    PointF velocity = particle.getVelocity() + (d / distance) * (m_acceleration * elapsed * sign);
    velocity -= velocity * (m_reduction / 100.0f * elapsed);
    particle.setVelocity(velocity);
}
