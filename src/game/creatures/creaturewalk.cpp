// The creature's step, foot, speed and jump animations.
#include "game/creatures/creature.h"

#include "app/core/eventdispatcher.h"
#include "game/session/game.h"
#include "game/creatures/localplayer.h"
#include "game/base/gameconfig.h"
#include "game/session/mapservices.h"
#include "game/things/types/thingtype.h"
#include "net/gamefeature.h"
#include "net/gamehook.h"
#include "script/luaobjectfield.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace {

constexpr int DefaultGroundSpeed = 150;
constexpr uint16_t MaxWalkInterval = 16;
constexpr uint32_t MaxDuration = 65535;

bool isDiagonal(Kvc::Direction direction)
{
    return direction >= Kvc::NorthEast && direction <= Kvc::NorthWest;
}

int spriteSize()
{
    return g_gameConfig.getSpriteSize();
}

// A neighbouring square's direction without the angle: each of the eight
// sectors getDirectionFromPos tells apart holds one neighbour.
Kvc::Direction stepDirection(const Position& from, const Position& to)
{
    const int dx = to.x - from.x;
    const int dy = to.y - from.y;
    if (from.z != to.z || dx < -1 || dx > 1 || dy < -1 || dy > 1 || (dx == 0 && dy == 0))
        return getDirectionFromPos(from, to);
    static constexpr Kvc::Direction ByOffset[3][3] = {
        { Kvc::NorthWest, Kvc::North, Kvc::NorthEast },
        { Kvc::West, Kvc::InvalidDirection, Kvc::East },
        { Kvc::SouthWest, Kvc::South, Kvc::SouthEast },
    };
    return ByOffset[dy + 1][dx + 1];
}

} // namespace

bool Creature::usesSpeedLaw() const
{
    return g_gameHook.getFeature(Kvc::GameNewSpeedLaw) && g_game.hasSpeedFormula();
}

void Creature::updateStepCache(uint16_t groundSpeed)
{
    m_stepCache.speed = m_speed;
    m_stepCache.groundSpeed = groundSpeed;
    // A speed the law has not computed yet walks at the plain speed.
    const uint64_t v = usesSpeedLaw() && m_calculatedStepSpeed != 0 ? m_calculatedStepSpeed : m_speed;
    const uint64_t beat = g_game.getServerBeat();
    const bool forced = g_gameConfig.isForcingNewWalkingFormula();
    const bool newFormula = forced || g_gameHook.getClientVersion() > 859;
    const uint64_t distance = uint64_t{ groundSpeed } * 1000;
    // A zero beat would divide by zero: it walks by the plain formula.
    uint64_t duration = newFormula && beat != 0 ? beat * ((distance + v * beat - 1) / (v * beat)) : distance / v;
    duration = std::min<uint64_t>(duration, MaxDuration);
    m_stepCache.duration = static_cast<uint16_t>(duration);
    m_stepCache.interval = static_cast<uint16_t>(std::min<uint64_t>(duration / static_cast<uint64_t>(spriteSize()), MaxWalkInterval));

    double factor;
    if (g_gameHook.getClientVersion() <= 810 && !forced)
        factor = 2;
    else
        factor = isPlayer() ? g_gameConfig.getPlayerDiagonalWalkSpeed() : g_gameConfig.getCreatureDiagonalWalkSpeed();
    const double diagonal = std::clamp(factor * static_cast<double>(duration), 0.0, static_cast<double>(MaxDuration));
    m_stepCache.diagonalDuration = static_cast<uint16_t>(diagonal);
}

uint16_t Creature::getStepDuration(bool ignoreDiagonal, Kvc::Direction direction)
{
    if (m_speed == 0)
        return 0;
    Position target = direction == Kvc::InvalidDirection ? m_lastStepTo : getPosition().translatedToDirection(direction);
    if (target == Position())
        target = getPosition();
    const int tileSpeed = mapServices().getGroundSpeedAt(target);
    const uint16_t groundSpeed = static_cast<uint16_t>(tileSpeed > 0 ? std::min(tileSpeed, 65535) : DefaultGroundSpeed);
    if (groundSpeed != m_stepCache.groundSpeed || m_speed != m_stepCache.speed)
        updateStepCache(groundSpeed);
    return cachedStepDuration(ignoreDiagonal);
}

uint16_t Creature::cachedStepDuration(bool ignoreDiagonal) const
{
    uint32_t result = ignoreDiagonal || !isDiagonal(m_lastStepDirection) ? m_stepCache.duration : m_stepCache.diagonalDuration;
    if (m_cameraFollowing && isLocalPlayer())
        result += 10 * static_cast<uint32_t>(std::max<size_t>(1, pendingPreWalks()));
    return static_cast<uint16_t>(std::min(result, MaxDuration));
}

float Creature::getStepProgress() const
{
    if (m_stepCache.duration == 0)
        return 0;
    return static_cast<float>(m_walkTimer.ticksElapsed()) / static_cast<float>(m_stepCache.duration);
}

float Creature::getStepTicksLeft() const
{
    const uint16_t duration = isDiagonal(m_lastStepDirection) ? m_stepCache.diagonalDuration : m_stepCache.duration;
    return static_cast<float>(duration) - static_cast<float>(m_walkTimer.ticksElapsed());
}

void Creature::walk(const Position& oldPosition, const Position& newPosition)
{
    if (oldPosition == newPosition)
        return;
    const Kvc::Direction direction = stepDirection(oldPosition, newPosition);
    m_lastStepDirection = direction;
    m_lastStepFrom = oldPosition;
    m_lastStepTo = newPosition;
    applyDirection(direction);

    m_walking = true;
    m_walkTimer.restart();
    m_walkedPixels = 0;
    m_turnAfterWalk = Kvc::InvalidDirection;
    if (m_walkFinishEvent) {
        m_walkFinishEvent->cancel();
        m_walkFinishEvent = nullptr;
    }
    nextWalkUpdate();
}

void Creature::stopWalk()
{
    if (m_walking)
        terminateWalk();
}

void Creature::nextWalkUpdate()
{
    // Leaving the last walking tile may drop the last reference mid-update:
    // the one the tiles let go of is kept to the end.
    CreaturePtr released;
    // The pending update is off from here on, as if cancelled; it is moved
    // to the next step's time below rather than made again.
    EventPtr pending = std::move(m_walkUpdateEvent);
    m_walkUpdateEvent = nullptr;
    const bool timed = std::exchange(m_walkUpdateTimed, false);
    advanceStep(released);
    onWalkUpdate();
    if (m_walking) {
        scheduleWalkUpdate(std::move(pending), timed);
        return;
    }
    if (pending)
        pending->cancel();
}

void Creature::scheduleWalkUpdate(EventPtr pending, bool timed)
{
    if (pending && timed && !m_cameraFollowing) {
        ScheduledEventPtr scheduled = std::static_pointer_cast<ScheduledEvent>(std::move(pending));
        if (g_dispatcher.rescheduleEvent(scheduled, m_stepCache.interval)) {
            m_walkUpdateEvent = std::move(scheduled);
            m_walkUpdateTimed = true;
            return;
        }
        pending = std::move(scheduled);
    }
    if (pending)
        pending->cancel();
    // The pointer, not a reference: the update runs every frame for every
    // walker and must not allocate; the destructor cancels it.
    Creature* creature = this;
    const auto update = [creature] {
        creature->m_walkUpdateEvent = nullptr;
        creature->nextWalkUpdate();
    };
    if (m_cameraFollowing) {
        m_walkUpdateEvent = g_dispatcher.addEvent(update);
    } else {
        m_walkUpdateEvent = g_dispatcher.scheduleEvent(update, m_stepCache.interval);
        m_walkUpdateTimed = true;
    }
}

void Creature::advanceStep()
{
    CreaturePtr released;
    advanceStep(released);
}

void Creature::advanceStep(CreaturePtr& released)
{
    const int size = spriteSize();
    const bool ignoreDiagonal = !isDiagonal(m_lastStepDirection) || !isLocalPlayer();
    // One look at the ground serves the step and the feet.
    uint16_t fullDuration = 0;
    if (m_speed != 0) {
        const uint16_t duration = getStepDuration(ignoreDiagonal);
        fullDuration = ignoreDiagonal ? cachedStepDuration(false) : duration;
        const float msPerPixel = static_cast<float>(duration) / static_cast<float>(size);
        const int64_t elapsed = m_walkTimer.ticksElapsed();
        const int reached = msPerPixel > 0 ? static_cast<int>(std::min<double>(size, static_cast<double>(elapsed) / msPerPixel)) : size;
        m_walkedPixels = static_cast<uint8_t>(std::max<int>(m_walkedPixels, reached));
    }
    const Point oldOffset = m_walkOffset;
    advanceFootPhase(fullDuration);
    computeStepOffset(m_walkedPixels);
    chooseCrossingTile(released);
    if (m_cameraFollowing && m_walkOffset != oldOffset)
        notifyCameraMove();
    if (m_walkedPixels >= size) {
        // The step's end may run scripts: held through them and after.
        if (!released)
            released = self();
        terminateWalk();
    }
}

void Creature::advanceFootPhase(uint16_t stepDuration)
{
    if (m_outfit.getCategory() != ThingCategoryCreature)
        return;
    int phases = 0;
    const ThingTypePtr& mount = m_outfit.getMount() != 0 ? lookupThingType(m_outfit.getMount(), ThingCategoryCreature) : nullptr;
    if (mount)
        phases = mount->getAnimationPhases();
    else
        phases = getAnimationPhases();
    const bool enhanced = g_gameHook.getFeature(Kvc::GameEnhancedAnimations);
    if (!enhanced && phases > 2)
        --phases;
    if (phases <= 0)
        return;

    if (m_walkTimer.ticksElapsed() < stepDuration && m_walkedPixels == spriteSize()) {
        m_walkAnimationPhase = 0;
        return;
    }
    int minimum = 20;
    int maximum = 205;
    int divisor = phases;
    if (phases > 2) {
        maximum = 80;
        if (enhanced) {
            minimum = 30;
            divisor = static_cast<int>(phases / 1.5);
        }
    }
    int interval = m_stepCache.duration;
    if (m_staticWalkInterval != 0)
        interval = m_staticWalkInterval;
    else if (isDiagonal(m_lastStepDirection))
        interval = m_stepCache.diagonalDuration;
    const int delay = std::min(std::max(interval / divisor, minimum), maximum);
    if (m_footTimer.ticksElapsed() >= delay) {
        m_walkAnimationPhase = static_cast<uint8_t>(m_walkAnimationPhase >= phases ? 1 : m_walkAnimationPhase + 1);
        m_footTimer.restart();
    }
}

void Creature::computeStepOffset(int pixels)
{
    // The step's sign on each axis by direction, read rather than branched
    // on: walkers turn from step to step.
    struct Signs
    {
        int8_t x;
        int8_t y;
    };
    static constexpr Signs ByDirection[Kvc::InvalidDirection + 1] = {
        { 0, -1 }, { 1, 0 }, { 0, 1 }, { -1, 0 }, { 1, -1 }, { 1, 1 }, { -1, 1 }, { -1, -1 }, { 0, 0 },
    };
    const Signs signs = ByDirection[std::min<int>(m_direction, Kvc::InvalidDirection)];
    const int left = pixels - spriteSize();
    m_walkOffset = Point(signs.x * left, signs.y * left);
}

void Creature::chooseCrossingTile(CreaturePtr& released)
{
    const int size = spriteSize();
    const Point displacement = g_gameHook.getFeature(Kvc::GameNegativeOffset) ? Point() : getMountedDisplacement();
    const Point q = m_walkOffset - displacement + Point(2 * size, 2 * size);
    // The cell of the three by three square around the creature that q lies in.
    const auto cell = [size](int value) { return value <= 0 ? -2 : (value + size - 1) / size - 2; };
    const int i = cell(q.x);
    const int j = cell(q.y);
    const Position position = getPosition();
    TilePtr candidate;
    if (i >= -1 && i <= 1 && j >= -1 && j <= 1)
        candidate = mapServices().getProcessingTile(Position(position.x + i, position.y + j, position.z));
    if (m_walkedPixels < size / 2) {
        if (m_direction == Kvc::NorthWest)
            candidate = m_walkingTile ? m_walkingTile : getTile();
        else if (m_direction == Kvc::SouthEast)
            candidate = mapServices().getProcessingTile(Position(position.x - 1, position.y - 1, position.z));
    }
    if (candidate == m_walkingTile)
        return;
    setWalkingTile(std::move(candidate), released);
    if (m_cameraFollowing && m_walkingTile)
        mapServices().notifyTileUpdate(mapServices().getTilePosition(m_walkingTile), self(), 0);
}

void Creature::setWalkingTile(TilePtr tile, CreaturePtr& released)
{
    // The old tile's reference moves to the new one: each copy is a locked step.
    if (m_walkingTile || tile)
        mapServices().moveWalkingCreature(m_walkingTile, tile, *this, released);
    m_walkingTile = std::move(tile);
}

void Creature::leaveWalkingTile()
{
    if (!m_walkingTile)
        return;
    CreaturePtr released;
    setWalkingTile(nullptr, released);
}

uint8_t Creature::getDrawElevation() const
{
    MapServices& map = mapServices();
    if (!m_walkingTile)
        return static_cast<uint8_t>(map.getTileElevation(getTile()));
    const int r = map.getTileElevation(m_walkingTile);
    if (!g_gameHook.getFeature(Kvc::GameSmoothWalkElevation))
        return static_cast<uint8_t>(r);
    const TilePtr from = map.getTile(m_lastStepFrom);
    const TilePtr to = map.getTile(m_lastStepTo);
    if (!from || !to)
        return static_cast<uint8_t>(r);
    const int e1 = map.getTileElevation(from);
    const int e2 = map.getTileElevation(to);
    if (e1 == e2)
        return static_cast<uint8_t>(r);
    const uint16_t duration = isDiagonal(m_lastStepDirection) ? m_stepCache.diagonalDuration : m_stepCache.duration;
    const double x = duration == 0 ? 1.0 : std::clamp(static_cast<double>(m_walkTimer.ticksElapsed()) / duration, 0.0, 1.0);
    return static_cast<uint8_t>(static_cast<int>((e2 - e1) * x + e1));
}

void Creature::terminateWalk()
{
    const CreaturePtr keep = self();
    if (m_walkUpdateEvent) {
        m_walkUpdateEvent->cancel();
        m_walkUpdateEvent = nullptr;
    }
    if (m_turnAfterWalk != Kvc::InvalidDirection) {
        applyDirection(m_turnAfterWalk);
        m_turnAfterWalk = Kvc::InvalidDirection;
    }
    if (m_walkingTile) {
        CreaturePtr released;
        setWalkingTile(nullptr, released);
    }
    m_walkedPixels = 0;
    m_walkOffset = Point();
    m_walking = false;

    if (m_walkFinishEvent)
        m_walkFinishEvent->cancel();
    Creature* creature = this;
    // Feet keep moving between back-to-back steps: the next step cancels this.
    m_walkFinishEvent = g_dispatcher.scheduleEvent(
        [creature] {
            creature->m_walkAnimationPhase = 0;
            creature->m_walkFinishEvent = nullptr;
        },
        g_game.getServerBeat());
}

void Creature::setStaticWalking(uint16_t interval)
{
    if (!canDraw(Color::white))
        return;
    if (m_walkUpdateEvent) {
        m_walkUpdateEvent->cancel();
        m_walkUpdateEvent = nullptr;
    }
    m_staticWalkInterval = interval;
    if (interval == 0) {
        m_walkAnimationPhase = 0;
        return;
    }
    const int delay = std::min(interval / spriteSize(), static_cast<int>(MaxWalkInterval));
    const CreaturePtr creature = self();
    m_walkUpdateTimed = true;
    m_walkUpdateEvent = g_dispatcher.cycleEvent(
        [creature] {
            // Nobody else holds the creature: walking in place ends with it.
            if (creature->ownerCount() <= 1) {
                creature->m_walkUpdateEvent->cancel();
                creature->m_walkUpdateEvent = nullptr;
                return;
            }
            creature->advanceFootPhase(creature->getStepDuration(false));
        },
        delay);
}

void Creature::setSpeed(uint16_t speed)
{
    const uint16_t old = m_speed;
    if (!replaceValue(m_speed, speed))
        return;
    if (usesSpeedLaw()) {
        const Game::SpeedFormula& formula = g_game.getSpeedFormula();
        const double x = static_cast<uint16_t>(2 * speed) / 2.0;
        if (x > -formula.b) {
            const double value = std::floor(std::log(x + formula.b) * formula.a + formula.c + 0.5);
            m_calculatedStepSpeed = static_cast<uint16_t>(std::clamp(value, 1.0, 65535.0));
        } else {
            m_calculatedStepSpeed = 1;
        }
    }
    if (m_walking)
        nextWalkUpdate();
    if (isLocalPlayer())
        static_cast<LocalPlayer*>(this)->registerAdjustInvalidPosEvent();
    callLuaField("onSpeedChange", speed, old);
}

void Creature::setBaseSpeed(uint16_t speed)
{
    const uint16_t old = m_baseSpeed;
    if (replaceValue(m_baseSpeed, speed))
        callLuaField("onBaseSpeedChange", speed, old);
}

void Creature::jump(int height, int duration)
{
    if (m_jumpOffset != PointF())
        return;
    // A flat or instant jump has no curve (and would divide by zero).
    if (height == 0 || duration <= 0)
        return;
    m_jumpTimer.restart();
    m_jumpHeight = static_cast<float>(height);
    m_jumpDuration = static_cast<float>(duration);
    updateJump();
}

void Creature::updateJump()
{
    const int64_t t = m_jumpTimer.ticksElapsed();
    if (static_cast<float>(t) >= m_jumpDuration) {
        m_jumpOffset = PointF();
        return;
    }
    const float a = -4 * m_jumpHeight / (m_jumpDuration * m_jumpDuration);
    const float b = 4 * m_jumpHeight / m_jumpDuration;
    const auto heightAt = [a, b](double time) { return a * time * time + b * time; };
    const double h = heightAt(static_cast<double>(t));
    m_jumpOffset = PointF(static_cast<float>(h), static_cast<float>(h));
    if (m_cameraFollowing)
        notifyCameraMove();

    // A duration near 2^31 is past int as a float, and the height's pixel
    // targets step beyond its own: both are worked in 64 bits.
    const auto half = static_cast<int64_t>(m_jumpDuration) / 2;
    const auto signAt = [half](int64_t time) { return time < half ? 1 : (time > half ? -1 : 0); };
    const auto timeOf = [a, b](int64_t target, int sign) {
        const double root = std::sqrt(std::max(0.0, static_cast<double>(b) * b + 4.0 * a * static_cast<double>(target)));
        return static_cast<int64_t>(std::llround((sign * root - b) / (2.0 * a)));
    };
    const int64_t r = std::llround(h);
    int sign = signAt(t);
    int64_t next = timeOf(r + sign, sign);
    if (next == t) {
        sign = signAt(next);
        next = timeOf(r + 2 * sign, sign);
    }
    const auto delay = std::clamp<int64_t>(next - t, 0, std::numeric_limits<int>::max());
    const CreaturePtr creature = self();
    g_dispatcher.scheduleEvent([creature] { creature->updateJump(); }, static_cast<int>(delay));
}
