#include "game/protocol/core/protocolgame.h"
#include "game/protocol/core/protocolgameitemrecord.h"

#include "app/core/logger.h"
#include "app/stdext/exception.h"
#include "game/objects/attachedeffect.h"
#include "game/creatures/creature.h"
#include "game/session/game.h"
#include "game/objects/item.h"
#include "game/map/core/map.h"
#include "game/creatures/paperdoll.h"
#include "game/creatures/paperdollmanager.h"
#include "game/things/types/thingtypemanager.h"
#include "net/gamefeature.h"
#include "net/inputmessage.h"

#include <bitset>
#include <vector>

namespace {

constexpr int CreatureDescription = 97;
constexpr int DirectionUpdate = 99;
constexpr uint16_t MappedCreature = 0xFFFF;
constexpr uint16_t InvisibleCreatureEffect = 13;
constexpr uint16_t ContainerEffect = 252;
constexpr uint8_t KeepPriority = 255;

namespace container {
constexpr uint8_t OneValue = 1;
constexpr uint8_t OneValueToo = 2;
constexpr uint8_t TwoValues = 3;
constexpr uint8_t Effect = 4;
constexpr uint8_t OneValueAlso = 8;
constexpr uint8_t Grown = 9;
constexpr uint8_t GrownTwice = 11;
}

// The server's container types differ only in how many uint32 follow.
uint32_t containerPayload(uint8_t type)
{
    const bool wide = g_game.getClientVersion() >= 1332;
    switch (type) {
        case container::OneValue:
        case container::OneValueToo:
        case container::OneValueAlso: return 4;
        case container::TwoValues: return 8;
        case container::Grown: return wide ? 8 : 4;
        case container::GrownTwice: return wide ? 12 : 8;
        default: return 0;
    }
}

size_t typeCount(ThingCategory category)
{
    return g_things.getThingTypes(category).size();
}

// The features under which an item that is no container may carry more
// than its id and count.
std::bitset<Game::FeatureCount> itemFieldFeatures()
{
    std::bitset<Game::FeatureCount> features;
    for (const uint8_t feature : { Kvc::GameThingMarks, Kvc::GameItemAnimationPhase, Kvc::GameThingPodium,
                                   Kvc::GameThingUpgradeClassification, Kvc::GameThingClock, Kvc::GameThingCounter,
                                   Kvc::GameWrapKit, Kvc::GameItemShader, Kvc::GameItemTooltipV8 })
        features.set(feature);
    return features;
}

const std::bitset<Game::FeatureCount> ItemFieldFeatures = itemFieldFeatures();

}

Position ProtocolGame::getPosition(const InputMessagePtr& message)
{
    const uint16_t x = message->getU16();
    const uint16_t y = message->getU16();
    const uint8_t z = message->getU8();
    return { x, y, z };
}

ThingPtr ProtocolGame::getThing(const InputMessagePtr& message)
{
    const uint16_t id = message->getU16();
    if (id == 0)
        throw stdext::exception("ProtocolGame::getThing: invalid thing id");
    if (id >= CreatureDescription && id <= DirectionUpdate)
        return getCreature(message, id);
    return getItem(message, id);
}

bool ProtocolGame::itemsCarryIdAndCountOnly()
{
    return (g_game.getFeatures() & ItemFieldFeatures).none();
}

void ProtocolGame::throwInvalidItem(int id)
{
    throw stdext::exception(stdext::format("ProtocolGame::getItem: unable to create item with invalid id {}", id));
}

ItemPtr ProtocolGame::getItem(const InputMessagePtr& message, int id)
{
    if (id == 0)
        id = message->getU16();
    ItemPtr item = Item::create(id);
    if (item->getId() == 0)
        throwInvalidItem(id);

    // The type's flag word, read once: a map brings thousands of items.
    const ThingType* type = item->getRawThingType();
    const uint64_t bits = type ? type->getFlags() : 0;
    // Most items of most sessions carry an id and at most a count: the
    // features that could add more are tested together.
    if ((bits & ItemContainerBit) == 0 && itemsCarryIdAndCountOnly()) {
        if ((bits & ItemCountedBits) != 0) {
            item->setCountOrSubType(g_game.getFeature(Kvc::GameCountU16) ? message->getU16() : message->getU8());
            item->refreshPatterns();
        }
        return item;
    }
    const auto has = [bits](int bit) { return (bits >> bit & 1) != 0; };

    if (g_game.getClientVersion() < 1281 && g_game.getFeature(Kvc::GameThingMarks))
        skip(message, 1);

    if (has(5) || has(11) || has(12) || has(9)) {
        item->setCountOrSubType(g_game.getFeature(Kvc::GameCountU16) ? message->getU16() : message->getU8());
        item->refreshPatterns();
    }

    if (g_game.getFeature(Kvc::GameItemAnimationPhase) && item->getAnimationPhases() > 1)
        skip(message, 1);

    if (has(4)) {
        if (g_game.getFeature(Kvc::GameContainerTypes)) {
            const uint8_t type = message->getU8();
            if (type == container::Effect) {
                // Without effect type 252 loaded the error is logged and the item stays bare.
                if (const AttachedEffectPtr effect = AttachedEffect::create(ContainerEffect, ThingCategoryEffect)) {
                    effect->setPermanent(true);
                    effect->setOnTop(true);
                    effect->setDrawOrder(DrawOrderFifth);
                    item->attachEffect(effect);
                }
            } else {
                skip(message, containerPayload(type));
            }
        } else {
            if (g_game.getFeature(Kvc::GameThingQuickLoot) && message->getU8() != 0)
                skip(message, 4);
            if (g_game.getFeature(Kvc::GameThingQuiver) && message->getU8() != 0)
                skip(message, 4);
        }
    }

    if (g_game.getFeature(Kvc::GameThingPodium) && has(42)) {
        if (message->getU16() != 0)
            skip(message, 5);
        else if (g_game.getFeature(Kvc::GameThingPodiumItemType))
            skip(message, 2);
        if (message->getU16() != 0)
            skip(message, 4);
        skip(message, 2);
    }

    if (g_game.getFeature(Kvc::GameThingUpgradeClassification) && item->getClassification() != 0)
        item->setTier(message->getU8());

    if (g_game.getFeature(Kvc::GameThingClock) && (has(39) || has(40) || has(41))) {
        item->setDurationTime(message->getU32());
        skip(message, 1);
    }

    if (g_game.getFeature(Kvc::GameThingCounter) && has(38)) {
        item->setCharges(message->getU32());
        skip(message, 1);
    }

    if (g_game.getFeature(Kvc::GameWrapKit) && item->isDecoKit())
        skip(message, 2);

    if (g_game.getFeature(Kvc::GameItemShader))
        item->setShader(message->getString());

    if (g_game.getFeature(Kvc::GameItemTooltipV8))
        item->setTooltip(message->getString());

    return item;
}

Outfit ProtocolGame::getOutfit(const InputMessagePtr& message, bool parseMount)
{
    Outfit outfit;
    uint16_t lookType = g_game.getFeature(Kvc::GameLooktypeU16) ? message->getU16() : message->getU8();
    if (lookType != 0) {
        outfit.setCategory(ThingCategoryCreature);
        outfit.setHead(message->getU8());
        outfit.setBody(message->getU8());
        outfit.setLegs(message->getU8());
        outfit.setFeet(message->getU8());
        outfit.setAddons(g_game.getFeature(Kvc::GamePlayerAddons) ? message->getU8() : 0);
        if (lookType >= typeCount(ThingCategoryCreature)) {
            g_logger.traceError("invalid outfit looktype {}", lookType);
            lookType = 0;
        }
        outfit.setId(lookType);
    } else {
        const uint16_t lookTypeEx = message->getU16();
        if (lookTypeEx != 0) {
            outfit.setCategory(ThingCategoryItem);
            if (lookTypeEx >= typeCount(ThingCategoryItem)) {
                g_logger.traceError("invalid outfit looktypeex {}", lookTypeEx);
                outfit.setAuxId(0);
            } else {
                outfit.setAuxId(lookTypeEx);
            }
        } else {
            outfit.setCategory(ThingCategoryEffect);
            outfit.setAuxId(InvisibleCreatureEffect);
        }
    }

    if (g_game.getFeature(Kvc::GamePlayerMounts)) {
        if (!parseMount)
            return outfit;
        const uint16_t mount = message->getU16();
        outfit.setMount(mount);
        if (g_game.getClientVersion() >= 1281 && mount != 0)
            skip(message, 4);
    }

    if (parseMount && g_game.getFeature(Kvc::GameWingsAurasEffectsShader)) {
        outfit.setWing(message->getU16());
        outfit.setAura(message->getU16());
        outfit.setEffect(message->getU16());
        outfit.setShader(message->getString());
    }
    return outfit;
}

void ProtocolGame::addCreatureIcon(const InputMessagePtr& message, uint32_t creatureId)
{
    const uint8_t count = message->getU8();
    // No reservation by the count: a short message fails on its bytes first.
    std::vector<Creature::Icon> icons;
    for (int i = 0; i < count; ++i) {
        const uint8_t icon = message->getU8();
        const uint8_t category = message->getU8();
        const uint16_t iconCount = message->getU16();
        icons.emplace_back(icon, category, iconCount);
    }
    if (const CreaturePtr creature = g_map.getCreatureById(creatureId))
        creature->setIcons(icons);
    else
        g_logger.traceDebug("ProtocolGame::addCreatureIcon: could not get creature with id {}", creatureId);
}

PaperdollPtr ProtocolGame::getPaperdoll(const InputMessagePtr& message)
{
    const uint16_t id = message->getU16();
    const uint8_t priority = message->getU8();
    const uint8_t color = message->getU8();
    const uint8_t head = message->getU8();
    const uint8_t body = message->getU8();
    const uint8_t legs = message->getU8();
    const uint8_t feet = message->getU8();
    const std::string shader = message->getString();

    const PaperdollPtr registered = g_paperdolls.getById(id);
    if (!registered)
        return nullptr;
    const PaperdollPtr paperdoll = registered->clone();
    if (priority != KeepPriority)
        paperdoll->setPriority(priority);
    if (color != 0)
        paperdoll->setColor(color);
    if (head != 0)
        paperdoll->setHeadColor(head);
    if (body != 0)
        paperdoll->setBodyColor(body);
    if (legs != 0)
        paperdoll->setLegsColor(legs);
    if (feet != 0)
        paperdoll->setFeetColor(feet);
    if (!shader.empty())
        paperdoll->setShader(shader);
    return paperdoll;
}

ThingPtr ProtocolGame::getMappedThing(const InputMessagePtr& message)
{
    const uint16_t x = message->getU16();
    if (x == MappedCreature) {
        const uint32_t id = message->getU32();
        CreaturePtr creature = g_map.getCreatureById(id);
        if (!creature)
            g_logger.traceError("ProtocolGame::getMappedThing: no creature with id {}", id);
        return creature;
    }
    const uint16_t y = message->getU16();
    const uint8_t z = message->getU8();
    const uint8_t stackPos = message->getU8();
    const Position position(x, y, z);
    ThingPtr thing = g_map.getThing(position, stackPos);
    if (!thing)
        g_logger.traceError("no thing at pos:{}, stackpos:{}", position.toString(), stackPos);
    return thing;
}
