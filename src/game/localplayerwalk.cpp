#include "game/localplayer.h"

#include "app/core/clock.h"
#include "game/game.h"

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
    if (isWalking())
        return isAutoWalking() || !isPreWalking();
    return getWalkTicksElapsed() >= getStepDuration(false, Kvc::InvalidDirection);
}

void LocalPlayer::preWalk(Kvc::Direction direction)
{
    const Position from = getPreWalkPosition();
    const Position to = direction < Kvc::InvalidDirection ? from.translatedToDirection(direction) : from;
    m_preWalks.push_back(to);
    Creature::walk(from, to);
    Creature::onPositionChange(getLastStepToPosition(), getLastStepFromPosition());
}

void LocalPlayer::stopAutoWalk() {}

void LocalPlayer::cancelWalk(Kvc::Direction /*direction*/) {}
