#include "game/protocol/core/protocolgame.h"

#include "app/core/logger.h"
#include "game/creatures/creature.h"
#include "game/session/game.h"
#include "game/map/core/map.h"
#include "net/gamefeature.h"
#include "net/inputmessage.h"

void ProtocolGame::parseUpdateTile(const InputMessagePtr& message)
{
    const Position position = getPosition(message);
    // The skip count that ends the tile means nothing for a single tile.
    setTileDescription(message, position);
}

void ProtocolGame::parseTileAddThing(const InputMessagePtr& message)
{
    const Position position = getPosition(message);
    const int16_t stackPos = g_game.getFeature(Kvc::GameTileAddThingWithStackpos) ? message->getU8() : -1;
    const ThingPtr thing = getThing(message);
    g_map.addThing(thing, position, stackPos);
}

void ProtocolGame::parseTileTransformThing(const InputMessagePtr& message)
{
    const ThingPtr thing = getMappedThing(message);
    // Read also when the old thing is missing, so the next opcode starts right.
    const ThingPtr newThing = getThing(message);
    if (!thing) {
        g_logger.traceError("ProtocolGame::parseTileTransformThing: no thing");
        return;
    }
    const Position position = thing->getPosition();
    const int stackPos = thing->getStackPos();
    if (!g_map.removeThing(thing)) {
        g_logger.traceError("ProtocolGame::parseTileTransformThing: unable to remove thing");
        return;
    }
    g_map.addThing(newThing, position, static_cast<int16_t>(stackPos));
}

void ProtocolGame::parseTileRemoveThing(const InputMessagePtr& message)
{
    const ThingPtr thing = getMappedThing(message);
    if (!thing) {
        g_logger.traceError("ProtocolGame::parseTileRemoveThing: no thing");
        return;
    }
    if (!g_map.removeThing(thing))
        g_logger.traceError("ProtocolGame::parseTileRemoveThing: unable to remove thing");
}

void ProtocolGame::parseCreatureMove(const InputMessagePtr& message)
{
    const ThingPtr thing = getMappedThing(message);
    const Position newPosition = getPosition(message);
    if (!thing || !thing->isCreature()) {
        g_logger.traceError("ProtocolGame::parseCreatureMove: no creature found to move");
        return;
    }
    // The map takes things: one pointer for both calls, no copy of it.
    Creature& creature = static_cast<Creature&>(*thing);
    // Not put down again (no square there, pushed off a full one): it
    // disappears once the move is over, however it ends.
    struct HeldDisappearance
    {
        explicit HeldDisappearance(Creature& moved) : creature(moved) { creature.beginServerMove(); }
        ~HeldDisappearance() { creature.releaseDisappear(); }
        HeldDisappearance(const HeldDisappearance&) = delete;
        HeldDisappearance& operator=(const HeldDisappearance&) = delete;
        Creature& creature;
    };
    const HeldDisappearance held(creature);
    // The old square's reference goes to the new one, counted once.
    ThingPtr stacked;
    if (!g_map.removeThing(thing, stacked)) {
        g_logger.traceError("ProtocolGame::parseCreatureMove: unable to remove creature");
        return;
    }
    // One square away on the same floor this shows as a step.
    creature.allowStepOnAppear();
    g_map.addThing(thing, newPosition, -1, std::move(stacked));
}
