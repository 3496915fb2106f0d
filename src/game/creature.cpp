#include "game/creature.h"

void Creature::setLastStep(const Position& from, const Position& to, Kvc::Direction direction)
{
    m_lastStepFrom = from;
    m_lastStepTo = to;
    m_walkDirection = direction;
}
