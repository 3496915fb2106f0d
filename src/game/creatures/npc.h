#pragma once

#include "game/creatures/creature.h"

class Npc : public Creature
{
public:
    bool isNpc() const override { return true; }
};
