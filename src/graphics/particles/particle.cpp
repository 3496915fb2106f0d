#include "graphics/particles/particle.h"

#include "graphics/drawpool/drawpoolmanager.h"
#include "graphics/particles/particlemath.h"

#include <algorithm>
#include <utility>

Particle::Particle(std::shared_ptr<const ParticleType> type, const PointF& position, const PointF& velocity,
                   const PointF& acceleration, const Size& startSize, const Size& finalSize, float duration)
    : m_type(std::move(type))
    , m_position(position)
    , m_velocity(velocity)
    , m_acceleration(acceleration)
    , m_startSize(startSize)
    , m_finalSize(finalSize)
    , m_duration(duration)
{
    if (duration != 0.0f)
        m_sizeRate = Size(truncToInt(static_cast<float>(finalSize.width - startSize.width) / duration),
                          truncToInt(static_cast<float>(finalSize.height - startSize.height) / duration));
    else
        m_sizeRate = Size(0, 0);
}

void Particle::update(float elapsed)
{
    if (m_duration >= 0.0f && m_elapsedTime >= m_duration) {
        m_finished = true;
        return;
    }

    updateColor();

    m_size = Size(m_startSize.width + truncToInt(static_cast<float>(m_sizeRate.width) * m_elapsedTime),
                  m_startSize.height + truncToInt(static_cast<float>(m_sizeRate.height) * m_elapsedTime));
    m_rect.resize(m_size);

    if (m_type->ignorePhysicsAfter < 0.0f || m_elapsedTime < m_type->ignorePhysicsAfter) {
        m_position.x += m_velocity.x * elapsed;
        m_position.y -= m_velocity.y * elapsed;
        m_velocity += m_acceleration * elapsed;
    }

    m_elapsedTime += elapsed;
    m_rect.moveTo(Point(truncToInt(m_position.x) - m_size.width / 2, truncToInt(m_position.y) - m_size.height / 2));
}

void Particle::updateColor()
{
    const auto& colors = m_type->colors;
    const auto& stops = m_type->colorsStops;
    if (colors.empty())
        return;
    const float t = m_elapsedTime / m_duration;
    if (m_colorIndex + 1 < stops.size()) {
        const float first = stops[m_colorIndex];
        const float second = stops[m_colorIndex + 1];
        // Equal stops are passed over: their span holds no time.
        if (t < second && second != first) {
            const float f = std::clamp((t - first) / (second - first), 0.0f, 1.0f);
            const Color& a = colors[m_colorIndex];
            const Color& b = colors[m_colorIndex + 1];
            m_color = Color((1 - f) * a.rF() + f * b.rF(), (1 - f) * a.gF() + f * b.gF(), (1 - f) * a.bF() + f * b.bF(),
                            (1 - f) * a.aF() + f * b.aF());
            return;
        }
    }
    if (m_colorIndex + 1 < colors.size()) {
        ++m_colorIndex;
        return;
    }
    if (m_color.rgba() != colors[m_colorIndex].rgba())
        m_color = colors[m_colorIndex];
}

void Particle::render() const
{
    const TexturePtr& texture = m_type->texture;
    if (!texture) {
        g_drawPool.addFilledRect(m_rect, m_color);
        return;
    }
    if (!m_rect.isValid())
        return;
    DrawPool* pool = g_drawPool.getCurrentPool();
    if (!pool)
        return;
    // An animated texture lends the draw its current frame's GL name.
    pool->setCompositionMode(m_type->compositionMode, true);
    g_drawPool.addTexturedRect(m_rect, texture, Rect(Point(0, 0), texture->getSize()), m_color);
}
