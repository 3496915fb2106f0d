#include "game/protocol/core/protocolgame.h"

#include "app/core/logger.h"
#include "game/objects/attachedeffect.h"
#include "game/objects/attachedeffectmanager.h"
#include "game/creatures/creature.h"
#include "game/session/game.h"
#include "game/map/core/map.h"
#include "game/creatures/paperdoll.h"
#include "game/protocol/world/eightbitcolor.h"
#include "net/inputmessage.h"

#include <string_view>

// Every message is read whole before the creature is looked up, so an
// unknown creature leaves the next message in step.

namespace {

constexpr uint8_t MaxTrappers = 8;

namespace mark {
constexpr uint8_t Hidden = 0;
constexpr uint8_t Static = 2;
}

CreaturePtr knownCreature(uint32_t id, std::string_view handler)
{
    CreaturePtr creature = g_map.getCreatureById(id);
    if (!creature)
        g_logger.traceDebug("ProtocolGame::{}: could not get creature with id {}", handler, id);
    return creature;
}

// The paperdoll messages report a missing creature as an error.
CreaturePtr paperdollWearer(uint32_t id)
{
    CreaturePtr creature = g_map.getCreatureById(id);
    if (!creature)
        g_logger.error("could not get creature with id {}", id);
    return creature;
}

}

void ProtocolGame::parseCreatureHealth(const InputMessagePtr& message)
{
    const uint32_t id = message->getU32();
    const uint8_t percent = message->getU8();
    if (const CreaturePtr creature = knownCreature(id, "parseCreatureHealth"))
        creature->setHealthPercent(percent);
}

void ProtocolGame::parseCreatureLight(const InputMessagePtr& message)
{
    const uint32_t id = message->getU32();
    const uint8_t intensity = message->getU8();
    const uint8_t color = message->getU8();
    if (const CreaturePtr creature = knownCreature(id, "parseCreatureLight"))
        creature->setLight(Light(intensity, color));
}

void ProtocolGame::parseCreatureOutfit(const InputMessagePtr& message)
{
    const uint32_t id = message->getU32();
    const Outfit outfit = getOutfit(message, true);
    if (const CreaturePtr creature = knownCreature(id, "parseCreatureOutfit"))
        creature->setOutfit(outfit);
}

void ProtocolGame::parseCreatureSpeed(const InputMessagePtr& message)
{
    const uint32_t id = message->getU32();
    const uint16_t baseSpeed = g_game.getClientVersion() >= 1059 ? message->getU16() : 0;
    const uint16_t speed = message->getU16();
    const CreaturePtr creature = knownCreature(id, "parseCreatureSpeed");
    if (!creature)
        return;
    creature->setSpeed(speed);
    // Older servers send no base speed; 0 keeps the one the creature has.
    if (baseSpeed != 0)
        creature->setBaseSpeed(baseSpeed);
}

void ProtocolGame::parseCreatureSkulls(const InputMessagePtr& message)
{
    const uint32_t id = message->getU32();
    const uint8_t skull = message->getU8();
    if (const CreaturePtr creature = knownCreature(id, "parseCreatureSkulls"))
        creature->setSkull(skull);
}

void ProtocolGame::parseCreatureShields(const InputMessagePtr& message)
{
    const uint32_t id = message->getU32();
    const uint8_t shield = message->getU8();
    if (const CreaturePtr creature = knownCreature(id, "parseCreatureShields"))
        creature->setShield(shield);
}

void ProtocolGame::parseCreatureUnpass(const InputMessagePtr& message)
{
    const uint32_t id = message->getU32();
    const bool unpassable = message->getU8() != 0;
    if (const CreaturePtr creature = knownCreature(id, "parseCreatureUnpass"))
        creature->setPassable(!unpassable);
}

void ProtocolGame::parseCreaturesMark(const InputMessagePtr& message)
{
    const uint32_t id = message->getU32();
    const bool typed = g_game.getClientVersion() >= 1076;
    const uint8_t type = typed ? message->getU8() : 1;
    const uint8_t index = message->getU8();
    const CreaturePtr creature = knownCreature(id, "parseCreaturesMark");
    if (!creature)
        return;
    if (typed && type == mark::Hidden) {
        creature->hideTimedSquare();
        creature->hideStaticSquare();
    } else if (typed && type == mark::Static) {
        // A static mark is never transparent for 0.
        creature->showStaticSquare(eightBitColor(index == 0 ? 1 : index));
    } else {
        creature->addTimedSquare(index);
    }
}

void ProtocolGame::parsePlayerHelpers(const InputMessagePtr& message)
{
    const uint32_t id = message->getU32();
    const uint16_t helpers = message->getU16();
    if (knownCreature(id, "parsePlayerHelpers"))
        g_game.processPlayerHelpers(helpers);
}

void ProtocolGame::parseCreatureType(const InputMessagePtr& message)
{
    const uint32_t id = message->getU32();
    const uint8_t type = message->getU8();
    if (const CreaturePtr creature = knownCreature(id, "parseCreatureType"))
        creature->setType(type);
}

// From 1281 the forge took these opcodes over.
void ProtocolGame::parseCreatureMarkOrItemClasses(const InputMessagePtr& message)
{
    if (g_game.getClientVersion() >= 1281)
        parseItemClasses(message);
    else
        parseCreatureMark(message);
}

void ProtocolGame::parseTrappersOrOpenForge(const InputMessagePtr& message)
{
    if (g_game.getClientVersion() >= 1281)
        parseOpenForge(message);
    else
        parseTrappers(message);
}

void ProtocolGame::parseCreatureMark(const InputMessagePtr& message)
{
    const uint32_t id = message->getU32();
    const uint8_t index = message->getU8();
    if (const CreaturePtr creature = knownCreature(id, "parseCreatureMark"))
        creature->addTimedSquare(index);
}

// The client keeps no trapper list; the ids are only read.
void ProtocolGame::parseTrappers(const InputMessagePtr& message)
{
    const uint8_t count = message->getU8();
    if (count > MaxTrappers)
        g_logger.error("ProtocolGame::parseTrappers: too many trappers");
    for (uint8_t i = 0; i < count; ++i)
        knownCreature(message->getU32(), "parseTrappers");
}

void ProtocolGame::parseAttachedEffect(const InputMessagePtr& message)
{
    const uint32_t id = message->getU32();
    const uint16_t effectId = message->getU16();
    const CreaturePtr creature = knownCreature(id, "parseAttachedEffect");
    if (!creature)
        return;
    if (const AttachedEffectPtr effect = g_attachedEffects.getById(effectId))
        creature->attachEffect(effect->clone());
}

void ProtocolGame::parseDetachEffect(const InputMessagePtr& message)
{
    const uint32_t id = message->getU32();
    const uint16_t effectId = message->getU16();
    if (const CreaturePtr creature = knownCreature(id, "parseDetachEffect"))
        creature->detachEffectById(effectId);
}

void ProtocolGame::parseCreatureShader(const InputMessagePtr& message)
{
    const uint32_t id = message->getU32();
    const std::string shader = message->getString();
    if (const CreaturePtr creature = knownCreature(id, "parseCreatureShader"))
        creature->setShader(shader);
}

void ProtocolGame::parseCreatureTyping(const InputMessagePtr& message)
{
    const uint32_t id = message->getU32();
    const bool typing = message->getU8() != 0;
    if (const CreaturePtr creature = knownCreature(id, "parseCreatureTyping"))
        creature->setTyping(typing);
}

void ProtocolGame::parseAttachedPaperdoll(const InputMessagePtr& message)
{
    const uint32_t id = message->getU32();
    const PaperdollPtr paperdoll = getPaperdoll(message);
    const CreaturePtr creature = paperdollWearer(id);
    if (creature && paperdoll && !creature->hasPaperdoll(paperdoll->getId()))
        creature->attachPaperdoll(paperdoll);
}

void ProtocolGame::parseDetachPaperdoll(const InputMessagePtr& message)
{
    const uint32_t id = message->getU32();
    const bool byPriority = message->getU8() != 0;
    const uint16_t value = message->getU16();
    const CreaturePtr creature = paperdollWearer(id);
    if (!creature)
        return;
    if (byPriority)
        creature->detachPaperdollsInSlot(static_cast<uint8_t>(value & 0xFF));
    else
        creature->detachPaperdollById(value);
}
