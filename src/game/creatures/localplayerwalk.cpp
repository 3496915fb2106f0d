#include "game/creatures/localplayer.h"

#include "app/core/clock.h"
#include "app/core/eventdispatcher.h"
#include "app/core/logger.h"
#include "game/session/game.h"
#include "game/luavalues/gameluavalues.h"
#include "game/session/mapservices.h"
#include "game/base/tileupdateoperation.h"
#include "script/luaobjectfield.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr uint8_t MaxAutoWalkRetries = 3;
constexpr int RetryDelayMillis = 50;
constexpr int64_t MaxFixUpDelayMillis = 1000;
constexpr int64_t FixUpMarginMillis = 100;
constexpr uint16_t CancelledWalkLockMillis = 100;

bool walkTraceOn()
{
    static const bool on = [] {
        const char* value = std::getenv("QEN_WALK_TRACE");
        return value && value[0] != '\0' && value[0] != '0';
    }();
    return on;
}

void cancelEvent(ScheduledEventPtr& event)
{
    if (event)
        event->cancel();
    event = nullptr;
}

} // namespace

LocalPlayerPtr LocalPlayer::selfPlayer()
{
    return std::static_pointer_cast<LocalPlayer>(asLuaObject());
}

bool LocalPlayer::canWalk(bool ignoreLock)
{
    if (getHealthPercent() == 0)
        return false;
    if (!ignoreLock && isWalkLocked())
        return false;
    const uint8_t maxSteps = g_game.getWalkMaxSteps();
    if (maxSteps != 0) {
        if (m_preWalks.size() > maxSteps)
            return false;
    } else if (!m_preWalks.empty() && m_preWalks.back() != Thing::getPosition()) {
        return false;
    }
    if (isWalking()) {
        if (isAutoWalking())
            return true;
        if (isPreWalking())
            return false;
    }
    // A step the server moves us on waits for its duration, as after a step.
    return getWalkTicksElapsed() >= getStepDuration(false, Kvc::InvalidDirection);
}

void LocalPlayer::preWalk(Kvc::Direction direction)
{
    // Fails before anything changes for a player no shared pointer owns.
    const LocalPlayerPtr self = selfPlayer();
    if (walkTraceOn()) {
        const int64_t now = g_clock.millis();
        g_logger.info("walktrace prewalk t={} gap={} auto={}", now, m_lastWalkEndTime == 0 ? -1 : now - m_lastWalkEndTime,
                      isAutoWalking());
    }
    const Position from = getPosition();
    const Position to = direction < Kvc::InvalidDirection ? from.translatedToDirection(direction) : from;
    m_preWalks.push_back(to);
    Creature::walk(from, to);
    Creature::onPositionChange(getLastStepToPosition(), getLastStepFromPosition());
    registerAdjustInvalidPosEvent();
}

void LocalPlayer::registerAdjustInvalidPosEvent()
{
    const LocalPlayerPtr self = selfPlayer();
    cancelEvent(m_adjustInvalidPosEvent);
    const int64_t step = getStepDuration(false, Kvc::InvalidDirection);
    const int64_t delay = std::min(MaxFixUpDelayMillis, std::max(g_game.getPing(), step) + FixUpMarginMillis);
    m_adjustInvalidPosEvent = g_dispatcher.scheduleEvent(
        [self] {
            self->m_preWalks.clear();
            self->m_adjustInvalidPosEvent = nullptr;
        },
        static_cast<int>(delay));
}

void LocalPlayer::dropAutoWalkSteps(const Position& from)
{
    const auto it = std::find_if(m_autoWalkSteps.begin(), m_autoWalkSteps.end(),
                                 [&from](const auto& step) { return step.first == from; });
    m_autoWalkSteps.erase(m_autoWalkSteps.begin(), it);
}

void LocalPlayer::walk(const Position& oldPosition, const Position& newPosition)
{
    m_autoWalkRetries = 0;
    dropAutoWalkSteps(newPosition);
    const bool confirms = !m_preWalks.empty() && m_preWalks.front() == newPosition;
    if (walkTraceOn()) {
        const int64_t now = g_clock.millis();
        g_logger.info("walktrace server-move t={} gap={} prewalk={}", now,
                      m_lastWalkEndTime == 0 ? -1 : now - m_lastWalkEndTime, confirms);
    }
    if (confirms) {
        m_preWalks.pop_front();
        if (newPosition == m_autoWalkDestination)
            stopAutoWalk();
        else if (isAutoWalking() && newPosition == m_lastAutoWalkPosition)
            autoWalk(m_autoWalkDestination, false);
        return;
    }
    cancelEvent(m_adjustInvalidPosEvent);
    m_preWalks.clear();
    m_serverWalking = true;
    Creature::walk(oldPosition, newPosition);
}

void LocalPlayer::onPositionChange(const Position& newPosition, const Position& oldPosition)
{
    if (!m_preWalks.empty())
        return;
    Creature::onPositionChange(newPosition, oldPosition);
    if (newPosition == m_autoWalkDestination)
        stopAutoWalk();
    else if (isAutoWalking() && newPosition == m_lastAutoWalkPosition)
        autoWalk(m_autoWalkDestination, false);
    m_serverWalking = false;
}

void LocalPlayer::terminateWalk()
{
    Creature::terminateWalk();
    m_serverWalking = false;
    m_lastWalkEndTime = g_clock.millis();
    if (walkTraceOn())
        g_logger.info("walktrace terminate t={} auto={} queued={}", m_lastWalkEndTime, isAutoWalking(), m_autoWalkSteps.size());

    if (isAutoWalking() && !m_autoWalkSteps.empty() && getHealthPercent() != 0 && canWalk(false)) {
        const Position here = getPosition();
        dropAutoWalkSteps(here);
        if (!m_autoWalkSteps.empty()) {
            const Kvc::Direction direction = m_autoWalkSteps.front().second;
            const TilePtr next = mapServices().getTile(here.translatedToDirection(direction));
            if (next && mapServices().isTileWalkable(next, false) && g_game.getFeature(Kvc::GameAllowPreWalk)) {
                preWalk(direction);
                return;
            }
        }
        m_autoWalkSteps.clear();
    }
    callLuaField("onWalkFinish");
}

void LocalPlayer::onWalkUpdate()
{
    if (m_preWalks.empty())
        return;
    const Position square = m_preWalks.back();
    const TilePtr tile = mapServices().getTile(square);
    const CreaturePtr self = selfPlayer();
    for (const CreaturePtr& creature : mapServices().getTileCreatures(tile)) {
        if (creature == self || creature->getPosition() != square || creature->isPassable())
            continue;
        cancelWalk(Kvc::InvalidDirection);
        mapServices().notifyTileUpdate(getPosition(), self, TileCleaned);
        return;
    }
}

void LocalPlayer::cancelWalk(Kvc::Direction direction)
{
    m_autoWalkSteps.clear();
    const bool wasPreWalking = !m_preWalks.empty();
    if (isWalking() && wasPreWalking)
        stopWalk();
    mapServices().notifyCameraMove(getWalkOffset());
    if (m_adjustInvalidPosEvent) {
        // Runs the fix-up now: the unconfirmed steps go.
        cancelEvent(m_adjustInvalidPosEvent);
        m_preWalks.clear();
    }
    if (wasPreWalking)
        lockWalk(CancelledWalkLockMillis);
    if (retryAutoWalk())
        return;
    if (direction != Kvc::InvalidDirection)
        setDirection(direction);
    callLuaField("onCancelWalk", direction);
}

void LocalPlayer::cancelAutoWalkRetry()
{
    cancelEvent(m_autoWalkRetryEvent);
}

void LocalPlayer::cancelScheduledWalks()
{
    cancelEvent(m_adjustInvalidPosEvent);
    cancelAutoWalkRetry();
}

bool LocalPlayer::retryAutoWalk()
{
    if (!isAutoWalking())
        return false;
    if (m_autoWalkRetries > MaxAutoWalkRetries) {
        m_autoWalkDestination = Position();
        return false;
    }
    const LocalPlayerPtr self = selfPlayer();
    cancelAutoWalkRetry();
    const Position destination = m_autoWalkDestination;
    m_autoWalkRetryEvent = g_dispatcher.scheduleEvent([self, destination] { self->autoWalk(destination, true); },
                                                      m_autoWalkRetries == 0 ? 0 : RetryDelayMillis);
    ++m_autoWalkRetries;
    return true;
}

void LocalPlayer::stopAutoWalk()
{
    m_autoWalkDestination = Position();
    m_lastAutoWalkPosition = Position();
    m_autoWalkSteps.clear();
    cancelAutoWalkRetry();
}

bool LocalPlayer::autoWalk(const Position& target, bool retry)
{
    const LocalPlayerPtr self = selfPlayer();
    // The target may be the destination field, which the stop clears.
    const Position destination = target;
    stopAutoWalk();
    if (!retry)
        m_autoWalkRetries = 0;
    const Position serverPosition = Thing::getPosition();
    if (destination == serverPosition)
        return true;
    m_autoWalkDestination = destination;
    mapServices().findPathAsync(serverPosition, destination,
                                [self](const PathFindResultPtr& result) { self->onAutoWalkPath(result); });
    return true;
}

void LocalPlayer::onAutoWalkPath(const PathFindResultPtr& result)
{
    if (!result || result->destination != m_autoWalkDestination)
        return;
    if (result->status != Kvc::PathFindResultOk || result->path.empty()) {
        if (m_autoWalkRetries >= 1 && m_autoWalkRetries <= MaxAutoWalkRetries) {
            // Each search counts, so that an unreachable square ends after the last try.
            const LocalPlayerPtr self = selfPlayer();
            const Position destination = result->destination;
            cancelAutoWalkRetry();
            m_autoWalkRetryEvent = g_dispatcher.scheduleEvent([self, destination] { self->autoWalk(destination, true); },
                                                              RetryDelayMillis);
            ++m_autoWalkRetries;
            return;
        }
        m_autoWalkDestination = Position();
        callLuaField("onAutoWalkFail", result->status);
        return;
    }

    std::vector<Kvc::Direction> path = result->path;
    if (path.size() > Game::MaxAutoWalkSteps) {
        path.resize(Game::MaxAutoWalkSteps);
        Position end = result->start;
        for (const Kvc::Direction direction : path)
            end = end.translatedToDirection(direction);
        m_lastAutoWalkPosition = end;
    }
    m_autoWalkSteps.clear();
    Position square = result->start;
    for (const Kvc::Direction direction : path) {
        m_autoWalkSteps.emplace_back(square, direction);
        square = square.translatedToDirection(direction);
    }
    g_game.autoWalk(path, result->start);
}

bool LocalPlayer::hasSight(const Position& position) const
{
    const Position here = getPosition();
    const Point range = mapServices().getAwareRangeLeftTop();
    return position.z == here.z && std::abs(position.x - here.x) <= range.x - 1 && std::abs(position.y - here.y) <= range.y - 1;
}
