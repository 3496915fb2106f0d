#pragma once

#include "game/creature.h"

#include <deque>

// The player this client controls, as far as the tiles ask about it.
class LocalPlayer : public Creature
{
public:
    bool isPlayer() const override { return true; }
    bool isLocalPlayer() const override { return true; }

    void queuePreWalk(const Position& position) { m_preWalks.push_back(position); }
    void clearPreWalks() { m_preWalks.clear(); }
    // Where the player will be once its queued steps are confirmed.
    Position getPreWalkPosition() const { return m_preWalks.empty() ? getPosition() : m_preWalks.back(); }

private:
    std::deque<Position> m_preWalks;
};
