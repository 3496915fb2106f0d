#pragma once

#include "game/creatures/creature.h"

// Monsters, summons and hidden creatures.
class Monster : public Creature
{
public:
    bool isMonster() const override { return true; }
};
