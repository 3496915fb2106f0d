#pragma once

#include "game/creatures/creature.h"

#include <cstdint>

// A player character; its vocation is its own, apart from the creature's byte.
class Player : public Creature
{
public:
    bool isPlayer() const override { return true; }
    uint8_t getVocation() const { return m_vocation; }

protected:
    uint8_t m_vocation{ 0 };
};
