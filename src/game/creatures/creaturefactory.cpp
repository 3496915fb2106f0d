#include "game/creaturefactory.h"

#include "game/monster.h"
#include "game/npc.h"
#include "game/player.h"

CreaturePtr createCreatureOfType(uint8_t type)
{
    switch (type) {
        case 0: return std::make_shared<Player>();
        case 2: return std::make_shared<Npc>();
        default: return std::make_shared<Monster>();
    }
}
