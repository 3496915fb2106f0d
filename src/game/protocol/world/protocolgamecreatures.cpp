#include "game/protocol/core/protocolgame.h"

#include "app/core/logger.h"
#include "app/stdext/exception.h"
#include "game/objects/attachedeffect.h"
#include "game/objects/attachedeffectmanager.h"
#include "game/creatures/creature.h"
#include "game/creatures/creaturefactory.h"
#include "game/session/game.h"
#include "game/creatures/localplayer.h"
#include "game/map/core/map.h"
#include "game/creatures/paperdoll.h"
#include "net/gamefeature.h"
#include "net/inputmessage.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int NewCreature = 97;
constexpr int KnownCreature = 98;
constexpr int DirectionUpdate = 99;

namespace kind {
constexpr uint8_t Player = 0;
constexpr uint8_t Monster = 1;
constexpr uint8_t Npc = 2;
constexpr uint8_t OwnSummon = 3;
constexpr uint8_t OtherSummon = 4;
constexpr uint8_t Hidden = 5;
}

namespace datatype {
constexpr uint8_t Description = 0;
constexpr uint8_t FirstVocation = 11;
constexpr uint8_t LastVocation = 13;
constexpr uint8_t Icons = 14;
}

constexpr uint8_t HiddenSquare = 255;
constexpr uint8_t LastSquareColor = 215;

// Old servers tell the kind by the id range.
uint8_t kindOfId(uint32_t id)
{
    if (id >= 0x10000000 && id < 0x40000000)
        return kind::Player;
    if (id >= 0x40000000 && id < 0x80000000)
        return kind::Monster;
    return kind::Npc;
}

// A summon of someone else is drawn apart from the player's own.
uint8_t summonKind(uint32_t masterId)
{
    const LocalPlayerPtr& player = g_game.getLocalPlayer();
    return player && player->getCreatureId() == masterId ? kind::OwnSummon : kind::OtherSummon;
}

void showMark(Creature& creature, uint8_t mark)
{
    if (mark == HiddenSquare)
        creature.hideStaticSquare();
    else if (mark >= 1 && mark <= LastSquareColor)
        creature.showStaticSquare(Color(mark / 36 * 51, mark / 6 % 6 * 51, mark % 6 * 51, 255));
    else
        creature.showStaticSquare(Color(0, 0, 0, 0));
}

}

CreaturePtr ProtocolGame::getCreature(const InputMessagePtr& message, int type)
{
    if (type == 0)
        type = message->getU16();

    if (type == DirectionUpdate) {
        const uint32_t id = message->getU32();
        const CreaturePtr creature = g_map.getCreatureById(id);
        if (!creature)
            g_logger.traceError("ProtocolGame::getCreature: invalid creature");
        const uint8_t direction = message->getU8();
        if (creature)
            creature->turn(direction);
        if (g_game.getClientVersion() >= 953) {
            const bool unpassable = message->getU8() != 0;
            if (creature)
                creature->setPassable(!unpassable);
        }
        return creature;
    }

    CreaturePtr creature;
    uint32_t creatureId = 0;
    if (type == KnownCreature) {
        creatureId = message->getU32();
        creature = g_map.getCreatureById(creatureId);
        if (!creature)
            g_logger.traceError("ProtocolGame::getCreature: server said that a creature is known, but it's not");
    } else if (type == NewCreature) {
        creature = newCreature(message, creatureId);
    } else {
        throw stdext::exception("ProtocolGame::getCreature: invalid creature opcode");
    }
    readCreatureState(message, creature, creatureId, type == NewCreature);
    return creature;
}

CreaturePtr ProtocolGame::newCreature(const InputMessagePtr& message, uint32_t& creatureId)
{
    const uint32_t removeId = message->getU32();
    creatureId = message->getU32();
    CreaturePtr creature;
    if (removeId == creatureId)
        creature = g_map.getCreatureById(creatureId);
    else
        g_map.removeCreatureById(removeId);

    uint8_t type;
    uint32_t masterId = 0;
    if (g_game.getClientVersion() >= 910) {
        type = message->getU8();
        if (g_game.getClientVersion() >= 1281 && type == kind::OwnSummon) {
            masterId = message->getU32();
            type = summonKind(masterId);
        }
    } else {
        type = kindOfId(creatureId);
    }

    const std::string name = g_game.formatCreatureName(message->getString());

    if (!creature) {
        const LocalPlayerPtr& player = g_game.getLocalPlayer();
        const bool isPlayerById = player && player->getCreatureId() == creatureId;
        const bool isPlayerByName = player && type == kind::Player && player->getCreatureId() == 0 && player->getName() == name;
        if (isPlayerById || isPlayerByName) {
            creature = player;
        } else if (type <= kind::Hidden) {
            creature = createCreatureOfType(type);
            // Scripts see the creature before it has an id or a name.
            creature->onCreate();
        } else {
            g_logger.traceError("ProtocolGame::getCreature: creature type is invalid");
            return nullptr;
        }
    }

    creature->setCreatureId(creatureId);
    creature->setName(name);
    creature->setMasterId(masterId);
    g_map.storeCreature(creature);
    return creature;
}

void ProtocolGame::readCreatureState(const InputMessagePtr& message, const CreaturePtr& creature, uint32_t creatureId, bool isNew)
{
    const uint8_t healthPercent = message->getU8();
    const uint8_t direction = message->getU8();
    const Outfit outfit = getOutfit(message, true);
    const uint8_t lightIntensity = message->getU8();
    const uint8_t lightColor = message->getU8();
    const uint16_t speed = message->getU16();
    const bool modern = g_game.getClientVersion() >= 1281;
    if (modern)
        addCreatureIcon(message, creatureId);
    const uint8_t skull = message->getU8();
    const uint8_t shield = message->getU8();
    const uint8_t emblem = g_game.getFeature(Kvc::GameCreatureEmblems) && isNew ? message->getU8() : 0;

    uint8_t type = 0;
    uint32_t masterId = 0;
    auto storeVocation = [&](uint8_t vocation) {
        if (creature)
            creature->setVocation(vocation);
    };
    const bool marks = g_game.getFeature(Kvc::GameThingMarks);
    if (marks) {
        type = message->getU8();
        if (modern) {
            if (type == kind::OwnSummon) {
                masterId = message->getU32();
                type = summonKind(masterId);
            } else if (type == kind::Player) {
                storeVocation(message->getU8());
            }
        }
    } else if (modern) {
        storeVocation(message->getU8());
    }

    const uint8_t icon = g_game.getFeature(Kvc::GameCreatureIcons) ? message->getU8() : 0;

    if (marks) {
        const uint8_t mark = message->getU8();
        if (!modern)
            skip(message, 2);
        if (creature)
            showMark(*creature, mark);
    }
    if (modern)
        skip(message, 1);

    const bool unpassable = g_game.getClientVersion() < 854 || message->getU8() != 0;

    if (g_game.getFeature(Kvc::GameCreaturePaperdoll)) {
        const uint8_t count = message->getU8();
        for (int i = 0; i < count; ++i) {
            const PaperdollPtr paperdoll = getPaperdoll(message);
            if (creature && paperdoll)
                creature->attachPaperdoll(paperdoll);
        }
    }

    const std::string shader = g_game.getFeature(Kvc::GameCreatureShader) ? message->getString() : std::string();

    // No reservation by the count: a short message fails on its bytes first.
    std::vector<uint16_t> effectIds;
    if (g_game.getFeature(Kvc::GameCreatureAttachedEffect)) {
        const uint8_t count = message->getU8();
        for (int i = 0; i < count; ++i)
            effectIds.push_back(message->getU16());
    }

    if (!creature)
        return;

    creature->setHealthPercent(healthPercent);
    creature->turn(direction);
    creature->setOutfit(outfit, true);
    creature->setSpeed(speed);
    creature->setSkull(skull);
    creature->setShield(shield);
    creature->setPassable(!unpassable);
    creature->setLight({ lightIntensity, lightColor });
    creature->setMasterId(masterId);
    creature->setShader(shader);
    creature->detachTemporaryEffects();

    // Taken once, so an id the server lists twice attaches twice.
    std::vector<uint16_t> attached;
    for (const AttachedEffectPtr& effect : creature->getAttachedEffects())
        attached.push_back(effect->getId());
    for (const uint16_t id : effectIds) {
        if (std::ranges::find(attached, id) != attached.end())
            continue;
        if (const AttachedEffectPtr effect = g_attachedEffects.getById(id)) {
            effect->setPermanent(false);
            creature->attachEffect(effect);
        }
    }

    if (emblem != 0)
        creature->setEmblem(emblem);
    if (type != 0)
        creature->setType(type);
    if (icon != 0)
        creature->setIcon(icon);

    if (creature->isLocalPlayer()) {
        const auto player = std::static_pointer_cast<LocalPlayer>(creature);
        if (!player->isKnown())
            player->setKnown(true);
    }
}

void ProtocolGame::parseCreatureData(const InputMessagePtr& message)
{
    const uint32_t id = message->getU32();
    const uint8_t type = message->getU8();
    const CreaturePtr creature = g_map.getCreatureById(id);
    if (!creature)
        g_logger.traceDebug("ProtocolGame::parseCreatureData: could not get creature with id {}", id);

    if (type == datatype::Description) {
        getCreature(message, 0);
    } else if (type >= datatype::FirstVocation && type <= datatype::LastVocation) {
        const uint8_t vocation = message->getU8();
        if (creature)
            creature->setVocation(vocation);
    } else if (type == datatype::Icons) {
        addCreatureIcon(message, id);
    }
}
