#include "game/creatures/paperdoll.h"

#include "app/core/clock.h"
#include "app/stdext/saturate.h"
#include "game/base/outfit.h"
#include "game/creatures/outfitmasks.h"
#include "game/things/types/animator.h"
#include "game/things/drawing/thingdrawtarget.h"
#include "game/things/types/thingtype.h"
#include "graphics/drawpool/drawpoolmanager.h"
#include "graphics/painter/painter.h"
#include "graphics/shaders/shadermanager.h"

#include <algorithm>
#include <cmath>
#include <string>

void Paperdoll::reset()
{
    m_onlyAddon = false;
    m_canDrawOnUI = true;
    m_addons = 0;
    m_sizeFactor = 1.0f;
    m_placements = {};
    m_mountPlacements = {};
}

void Paperdoll::setColor(uint8_t color)
{
    m_headColor = m_bodyColor = m_legsColor = m_feetColor = color;
}

void Paperdoll::setColorByOutfit(const Outfit& outfit)
{
    m_headColor = outfit.getHead();
    m_bodyColor = outfit.getBody();
    m_legsColor = outfit.getLegs();
    m_feetColor = outfit.getFeet();
}

void Paperdoll::setSpeed(float speed)
{
    m_speed = stdext::percent_byte(speed);
}

void Paperdoll::setOpacity(float opacity)
{
    m_opacity = stdext::percent_byte(opacity);
}

void Paperdoll::setOnTop(bool onTop)
{
    for (Placement& placement : m_placements)
        placement.onTop = onTop;
    for (Placement& placement : m_mountPlacements)
        placement.onTop = onTop;
}

void Paperdoll::setOffsets(Placements& placements, int16_t x, int16_t y)
{
    for (Placement& placement : placements) {
        placement.x = x;
        placement.y = y;
    }
}

void Paperdoll::setOnTopOf(Placements& placements, uint8_t direction, bool onTop)
{
    if (direction < placements.size())
        placements[direction].onTop = onTop;
}

void Paperdoll::setPlacement(Placements& placements, uint8_t direction, int8_t x, int8_t y, bool onTop)
{
    if (direction < placements.size())
        placements[direction] = { onTop, x, y };
}

const Paperdoll::Placement& Paperdoll::getPlacement(uint8_t direction, bool onMount) const
{
    const Placements& placements = onMount ? m_mountPlacements : m_placements;
    return placements[std::min<size_t>(direction, placements.size() - 1)];
}

void Paperdoll::setDirection(Kvc::Direction direction)
{
    if (direction > Kvc::West)
        return;
    m_direction = direction;
}

void Paperdoll::setShader(std::string_view name)
{
    m_shader = g_shaders.getShader(std::string(name));
}

int Paperdoll::getPhaseToDraw()
{
    if (!m_thingType)
        return 0;
    const ThingType& type = *m_thingType;
    const Animator* animator = type.getIdleAnimator();
    if (!animator && type.isAnimateAlways())
        animator = type.getAnimator();
    if (animator)
        return animator->phaseForTimer(m_animationTimer, m_speed / 100.0f);

    const int phases = type.getAnimationPhases();
    if (!type.isAnimateAlways() || type.getCategory() != ThingCategoryCreature || phases < 1 || m_speed == 0)
        return 0;
    int64_t frameTime = std::lround(1000.0 / phases / (m_speed / 100.0));
    int64_t cycle = phases * frameTime;
    if (frameTime <= 1) {
        frameTime = 1;
        cycle = phases;
    }
    return static_cast<int>(g_clock.millis() % cycle / frameTime);
}

void Paperdoll::draw(const Point& dest, int phase, bool onMount, bool onTop, bool drawThings, const Color& color, LightSink* lightView)
{
    if (!m_thingType || (onMount && !m_showOnMount))
        return;
    const Placement& placement = getPlacement(m_direction, onMount);
    if (placement.onTop != onTop)
        return;
    ThingDrawTarget& target = ThingDrawTarget::current();
    if (!m_canDrawOnUI && target.currentType() == DrawPoolForeground)
        return;

    DrawPool* pool = g_drawPool.isValid() ? g_drawPool.getCurrentPool() : nullptr;
    if (pool && m_shader)
        pool->setShaderProgram(m_shader, true);
    if (pool && m_opacity < 100)
        pool->setOpacity(m_opacity / 100.0f, true);

    const float scale = target.scaleFactor();
    const Point position = dest - Point(static_cast<int>(placement.x * scale), static_cast<int>(placement.y * scale));
    // Phases advance in the map pass only; the light pass reads the last one.
    if (phase == 0)
        phase = drawThings ? getPhaseToDraw() : m_lastPhase.value.load(std::memory_order_relaxed);
    if (drawThings)
        m_lastPhase.value.store(phase, std::memory_order_relaxed);
    // The size factor scales the picture within the pool's own scale.
    if (pool)
        pool->setScaleFactor(scale * m_sizeFactor);

    ThingType& type = *m_thingType;
    if (drawThings)
        drawPatterns(type, position, phase, onMount && m_useMountPattern ? 1 : 0, color, lightView);
    else
        type.draw(position, 0, m_direction, 0, 0, phase, color, false, lightView);

    if (pool)
        pool->setScaleFactor(scale);
}

void Paperdoll::drawPatterns(ThingType& type, const Point& dest, int phase, int mountPattern, const Color& color, LightSink* lightView)
{
    if (!m_onlyAddon)
        type.draw(dest, 0, m_direction, 0, 0, phase, color, true, lightView);

    DrawPool* pool = g_drawPool.isValid() ? g_drawPool.getCurrentPool() : nullptr;
    const bool masked = type.getLayers() > 1;
    for (int y = 0; y < type.getNumPatternY(); ++y) {
        const bool taken = y == 0 ? !m_onlyAddon : y <= 32 && (m_addons >> (y - 1) & 1) != 0;
        if (!taken)
            continue;
        if (pool && m_shader)
            pool->setShaderProgram(m_shader, true);
        type.draw(dest, 0, m_direction, y, mountPattern, phase, color, true, nullptr);
        if (!masked)
            continue;
        drawOutfitMasks(type, dest, m_direction, y, mountPattern, phase,
                        { getOutfitColor(m_headColor), getOutfitColor(m_bodyColor), getOutfitColor(m_legsColor),
                          getOutfitColor(m_feetColor) });
    }
}

void Paperdoll::drawLight(const Point& dest, bool onMount, LightSink* lightView)
{
    if (!lightView)
        return;
    draw(dest, 0, onMount, getPlacement(m_direction, onMount).onTop, false, Color::white, lightView);
}
