#include "game/objects/missile.h"

#include "app/core/eventdispatcher.h"
#include "app/stdext/geometryclamp.h"
#include "game/base/gameconfig.h"
#include "game/session/mapservices.h"
#include "game/things/types/thingtype.h"
#include "game/things/types/thingtypemanager.h"
#include "graphics/drawpool/drawpoolmanager.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// The sprite pattern of each flight direction, indexed by Kvc::Direction.
constexpr uint8_t PatternX[8] = { 1, 2, 1, 0, 2, 2, 0, 0 };
constexpr uint8_t PatternY[8] = { 0, 1, 2, 1, 0, 2, 2, 0 };

} // namespace

void Missile::setId(uint32_t id)
{
    m_id = id >= 1 && id <= 0xFFFF && g_things.hasThingType(static_cast<uint16_t>(id), ThingCategoryMissile) ? static_cast<uint16_t>(id) : 0;
}

void Missile::setDirectionAndPattern(Kvc::Direction direction)
{
    m_direction = direction;
    if (direction <= Kvc::NorthWest) {
        m_patternX = PatternX[direction];
        m_patternY = PatternY[direction];
    } else {
        m_patternX = 1;
        m_patternY = 1;
    }
}

void Missile::setDirection(Kvc::Direction direction)
{
    setDirectionAndPattern(direction);
}

void Missile::setPath(const Position& from, const Position& to)
{
    m_position = from;
    const double dx = static_cast<double>(to.x) - from.x;
    const double dy = static_cast<double>(to.y) - from.y;
    const double distance = std::sqrt(dx * dx + dy * dy);
    const MissilePtr self = std::static_pointer_cast<Missile>(asLuaObject());
    const auto remove = [self] { mapServices().removeThing(self); };
    if (distance == 0) {
        g_dispatcher.addEvent(remove);
        return;
    }
    setDirectionAndPattern(getDirectionFromPos(from, to));

    m_duration = static_cast<float>(g_gameConfig.getMissileTicksPerFrame() * 2 * std::sqrt(distance));
    m_delta = pixelDelta(from, to, g_gameConfig.getSpriteSize());
    m_flightTimer.restart();
    // The whole squares kept in a byte: 300 squares leave 44. Two int32
    // positions lie less than 2^33 apart, so the wide cast is exact.
    m_distance = static_cast<uint8_t>(static_cast<uint64_t>(distance) & 0xFF);
    g_dispatcher.scheduleEvent(remove, static_cast<int>(std::min<double>(m_duration, std::numeric_limits<int>::max())));
}

Point Missile::flightOffset() const
{
    const float fraction = m_duration > 0 ? static_cast<float>(m_flightTimer.ticksElapsed()) / m_duration : 1.0f;
    return { stdext::clampGeometry(static_cast<double>(m_delta.x * fraction)), stdext::clampGeometry(static_cast<double>(m_delta.y * fraction)) };
}

void Missile::draw(const Point& dest, bool drawThings, LightSink* lightView)
{
    const ThingTypePtr& type = getThingType();
    if (!canDraw() || isOwnerHidden() || !type || type->isNull() || type->getAnimationPhases() == 0)
        return;
    DrawPool* pool = g_drawPool.isValid() ? g_drawPool.getCurrentPool() : nullptr;
    const bool mapPool = pool && g_drawPool.getCurrentType() == DrawPoolMap;
    if (mapPool)
        pool->setDrawOrder(DrawOrderFourth);
    if (pool && drawThings) {
        float alpha = 1.0f;
        if (m_source == 0)
            alpha = mapServices().getMissileAlpha();
        else if (m_source <= 4)
            alpha = mapServices().getEffectAlpha(m_source);
        if (alpha < 1.0f)
            pool->setOpacity(alpha, true);
        if (const auto shader = getShader())
            pool->setShaderProgram(shader, true);
    }
    const float scale = pool ? pool->getScaleFactor() : 1.0f;
    const float fraction = m_duration > 0 ? static_cast<float>(m_flightTimer.ticksElapsed()) / m_duration : 1.0f;
    // The fraction is not capped: a missile drawn past its flight keeps moving, held within the geometry limit.
    const Point position = dest + Point(stdext::clampGeometry(static_cast<double>(m_delta.x * fraction * scale)),
                                        stdext::clampGeometry(static_cast<double>(m_delta.y * fraction * scale)));
    type->draw(position, 0, m_patternX, m_patternY, 0, 0, Color::white, drawThings, lightView);
    if (mapPool)
        pool->setDrawOrder(DrawOrderFirst);
}
