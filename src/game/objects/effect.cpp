#include "game/objects/effect.h"

#include "app/core/eventdispatcher.h"
#include "app/core/graphicalapplication.h"
#include "app/core/logger.h"
#include "game/base/gameconfig.h"
#include "game/session/mapservices.h"
#include "game/things/types/animator.h"
#include "game/things/types/thingtype.h"
#include "game/things/types/thingtypemanager.h"
#include "graphics/drawpool/drawpoolmanager.h"
#include "net/gamefeature.h"
#include "net/gamehook.h"

#include <algorithm>

namespace {

// Effect 33 animates four times slower than the others.
constexpr uint16_t SlowEffectId = 33;

int wrapped(int value, int count)
{
    const int r = value % count;
    return r < 0 ? r + count : r;
}

} // namespace

void Effect::setId(uint32_t id)
{
    if (id >= 1 && id <= 0xFFFF && g_things.hasThingType(static_cast<uint16_t>(id), ThingCategoryEffect))
        m_id = static_cast<uint16_t>(id);
}

void Effect::setPosition(const Position& position, uint8_t stackPos)
{
    if (m_id == 0)
        return;
    Thing::setPosition(position, stackPos);
    const int nx = getNumPatternX();
    const int ny = getNumPatternY();
    if (nx == 0 || ny == 0) {
        g_logger.warning("Failed to send magic effect {}. No sprites declared.", m_id);
        return;
    }
    m_patternX = static_cast<uint8_t>(static_cast<uint32_t>(position.x) % static_cast<uint32_t>(nx));
    m_patternY = static_cast<uint8_t>(static_cast<uint32_t>(position.y) % static_cast<uint32_t>(ny));
}

uint16_t Effect::ticksPerPhase() const
{
    const uint16_t ticks = g_gameConfig.getEffectTicksPerFrame();
    return m_id == SlowEffectId ? static_cast<uint16_t>(ticks * 4) : ticks;
}

void Effect::scheduleRemoval(int delay)
{
    const EffectPtr self = std::static_pointer_cast<Effect>(asLuaObject());
    const auto remove = [self] { mapServices().removeThing(self); };
    if (delay <= 0)
        g_dispatcher.addEvent(remove);
    else
        g_dispatcher.scheduleEvent(remove, delay);
}

void Effect::onAppear()
{
    if (g_gameHook.getFeature(Kvc::GameEnhancedAnimations)) {
        const Animator* animator = getIdleAnimator();
        if (!animator) {
            // It could never be drawn; it leaves rather than stay on its tile.
            scheduleRemoval(0);
            return;
        }
        m_duration = animator->totalDuration();
        if (animator->getLoopType() == 0 || animator->getLoopType() == -1)
            m_permanent = true;
    } else {
        m_duration = static_cast<uint16_t>(ticksPerPhase() * getAnimationPhases());
    }
    m_animationTimer.restart();
    if (!m_permanent)
        scheduleRemoval(m_duration);
}

bool Effect::queueBehind(const Effect& other)
{
    const Animator* animator = getIdleAnimator();
    const uint16_t t = animator ? animator->getMinDuration() : g_gameConfig.getEffectTicksPerFrame();
    const int n = std::max(1, static_cast<int>(static_cast<uint8_t>(getAnimationPhases() / 3)));
    const int64_t otherElapsed = other.getElapsed();
    if (static_cast<uint16_t>(n * t) >= otherElapsed)
        return false;
    const float divisor = g_app.mustOptimize() || g_app.isForcingEffectOptimization() ? 1.5f : 3.0f;
    const int64_t delay = static_cast<int64_t>(other.getDuration() / divisor) - otherElapsed;
    m_startDelay = static_cast<uint16_t>(std::max<int64_t>(0, delay));
    return true;
}

int Effect::phaseToDraw()
{
    if (!canAnimate())
        return 0;
    if (g_gameHook.getFeature(Kvc::GameEnhancedAnimations)) {
        const Animator* animator = getIdleAnimator();
        return animator ? animator->phaseForTimer(m_animationTimer, 1.0f) : -1;
    }
    const int phases = getAnimationPhases();
    const int t = std::max<int>(1, ticksPerPhase());
    return static_cast<int>(std::min<int64_t>(m_animationTimer.ticksElapsed() / t, std::max(0, phases - 1)));
}

Point Effect::patternToDraw() const
{
    const int nx = getNumPatternX();
    const int ny = getNumPatternY();
    if (nx <= 0 || ny <= 0)
        return {};
    const Position central = mapServices().getCentralPosition();
    const int dx = m_position.x - central.x;
    const int dy = m_position.y - central.y;
    if (g_gameHook.getFeature(Kvc::GameMapOldEffectRendering))
        return { wrapped(dx, nx), wrapped(dy, ny) };
    const auto r = static_cast<int>(static_cast<uint32_t>(dx) % static_cast<uint32_t>(nx));
    int x = nx == 1 ? 0 : 1 - r;
    // Three or more x-patterns: brought back into range.
    while (x < 0)
        x += nx;
    const auto y = static_cast<int>(static_cast<uint32_t>(dy) % static_cast<uint32_t>(ny));
    return { x, y };
}

void Effect::draw(const Point& dest, bool drawThings, LightSink* lightView)
{
    if (!canDraw() || isOwnerHidden() || m_animationTimer.ticksElapsed() < m_startDelay)
        return;
    const int phase = phaseToDraw();
    const ThingTypePtr& type = getThingType();
    if (phase < 0 || !type || type->isNull() || type->getAnimationPhases() == 0 || type->getNumPatternX() == 0 ||
        type->getNumPatternY() == 0)
        return;
    const Point pattern = patternToDraw();
    if (!drawThings) {
        type->draw(dest, 0, pattern.x, pattern.y, 0, phase, Color::white, false, lightView);
        return;
    }
    if (DrawPool* pool = g_drawPool.isValid() ? g_drawPool.getCurrentPool() : nullptr) {
        if (g_drawPool.getCurrentType() == DrawPoolMap && m_source <= 4) {
            const float alpha = mapServices().getEffectAlpha(m_source);
            if (alpha < 1.0f)
                pool->setOpacity(alpha, true);
        }
        if (const auto shader = getShader())
            pool->setShaderProgram(shader, true);
    }
    type->draw(dest, 0, pattern.x, pattern.y, 0, phase, Color::white, true, lightView);
}
