#include "game/creatures/creaturefactory.h"

#include "game/creatures/monster.h"
#include "game/creatures/npc.h"
#include "game/creatures/player.h"

CreaturePtr createCreatureOfType(uint8_t type)
{
    switch (type) {
        case 0: return std::make_shared<Player>();
        case 2: return std::make_shared<Npc>();
        default: return std::make_shared<Monster>();
    }
}
