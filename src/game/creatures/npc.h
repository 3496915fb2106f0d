#pragma once

#include "game/creature.h"

class Npc : public Creature
{
public:
    bool isNpc() const override { return true; }
};
