#pragma once

#include "app/util/color.h"
#include "app/util/point.h"
#include "app/util/rect.h"
#include "app/util/size.h"
#include "graphics/particles/particletype.h"

#include <cstddef>
#include <memory>

// One particle: moves, resizes and changes colour along its type's colour
// stops until its lifetime ends. Velocities and accelerations count y up,
// positions y down. The type's colours, textures and blending are shared,
// not copied: the particle keeps the index of the stop it is at.
class Particle
{
public:
    Particle(std::shared_ptr<const ParticleType> type, const PointF& position, const PointF& velocity, const PointF& acceleration,
             const Size& startSize, const Size& finalSize, float duration);

    void update(float elapsed);
    // Into the calling thread's current draw pool.
    void render() const;

    bool hasFinished() const { return m_finished; }
    const PointF& getPosition() const { return m_position; }
    const PointF& getVelocity() const { return m_velocity; }
    void setVelocity(const PointF& velocity) { m_velocity = velocity; }
    const Rect& getRect() const { return m_rect; }
    const Size& getSize() const { return m_size; }
    const Color& getColor() const { return m_color; }
    float getDuration() const { return m_duration; }
    float getElapsedTime() const { return m_elapsedTime; }

private:
    void updateColor();

    std::shared_ptr<const ParticleType> m_type;
    size_t m_colorIndex{ 0 }; // colours and stops before it are behind the particle
    PointF m_position;
    PointF m_velocity;
    PointF m_acceleration;
    Rect m_rect;
    Color m_color{ Color::white };
    Size m_size;
    Size m_startSize;
    Size m_finalSize;
    Size m_sizeRate; // whole pixels per second
    float m_duration;
    float m_elapsedTime{ 0.0f };
    bool m_finished{ false };
};
