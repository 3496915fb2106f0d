#pragma once

#include "app/util/point.h"
#include "resources/kvml/declarations.h"

#include <memory>

class Particle;

// Pushes a system's particles around once its delay has passed, for its
// duration (negative: for good). Each affector of each new effect draws its
// own delay and duration from the file's bounds.
class ParticleAffector
{
public:
    virtual ~ParticleAffector() = default;

    virtual void load(const KVMLNodePtr& node);
    virtual void updateParticle(Particle& particle, float elapsed) = 0;
    void update(float elapsed);

    bool hasFinished() const { return m_finished; }
    bool isActive() const { return m_active; }
    float getDelay() const { return m_delay; }
    float getDuration() const { return m_duration; }

protected:
    bool m_finished{ false };
    bool m_active{ false };
    float m_delay{ 0.0f };
    float m_duration{ -1.0f };
    float m_elapsedTime{ 0.0f };
};

using ParticleAffectorPtr = std::unique_ptr<ParticleAffector>;

class GravityAffector : public ParticleAffector
{
public:
    void load(const KVMLNodePtr& node) override;
    void updateParticle(Particle& particle, float elapsed) override;

private:
    float m_angle{ 4.712389f }; // 270 degrees: down the screen
    float m_gravity{ 9.8f };
};

class AttractionAffector : public ParticleAffector
{
public:
    void load(const KVMLNodePtr& node) override;
    void updateParticle(Particle& particle, float elapsed) override;

private:
    Point m_position{ 0, 0 };
    float m_acceleration{ 32.0f };
    float m_reduction{ 0.0f }; // percent of the velocity removed per second
    bool m_repelish{ false };
};
