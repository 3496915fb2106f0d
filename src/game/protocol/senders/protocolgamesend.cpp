#include "game/protocol/core/protocolgame.h"

#include "app/core/logger.h"
#include "game/session/game.h"
#include "net/gamefeature.h"
#include "net/outputmessage.h"

#include <algorithm>
#include <limits>

namespace {

namespace clientop {
constexpr uint8_t ChangeMapAwareRange = 0x33;
constexpr uint8_t AutoWalk = 0x64;
constexpr uint8_t WalkNorth = 0x65;
constexpr uint8_t WalkEast = 0x66;
constexpr uint8_t WalkSouth = 0x67;
constexpr uint8_t WalkWest = 0x68;
constexpr uint8_t Stop = 0x69;
constexpr uint8_t WalkNorthEast = 0x6A;
constexpr uint8_t WalkSouthEast = 0x6B;
constexpr uint8_t WalkSouthWest = 0x6C;
constexpr uint8_t WalkNorthWest = 0x6D;
constexpr uint8_t TutorialChangeVocation = 0x6E;
constexpr uint8_t TurnNorth = 0x6F;
constexpr uint8_t TurnEast = 0x70;
constexpr uint8_t TurnSouth = 0x71;
constexpr uint8_t TurnWest = 0x72;
constexpr uint8_t GmTeleport = 0x73;
constexpr uint8_t StartOfflineTraining = 0x74;
constexpr uint8_t EquipItem = 0x77;
constexpr uint8_t Move = 0x78;
constexpr uint8_t UseItem = 0x82;
constexpr uint8_t UseItemWith = 0x83;
constexpr uint8_t UseOnCreature = 0x84;
constexpr uint8_t RotateItem = 0x85;
constexpr uint8_t WrapItem = 0x8B;
constexpr uint8_t Look = 0x8C;
constexpr uint8_t LookCreature = 0x8D;
constexpr uint8_t Attack = 0xA1;
constexpr uint8_t Follow = 0xA2;
constexpr uint8_t CancelAttackAndFollow = 0xBE;
constexpr uint8_t Mount = 0xD4;
}

constexpr uint8_t LastTrainingSkill = 6;

uint8_t stepCodeOf(Kvc::Direction direction)
{
    switch (direction) {
        case Kvc::North: return 3;
        case Kvc::East: return 1;
        case Kvc::South: return 7;
        case Kvc::West: return 5;
        case Kvc::NorthEast: return 2;
        case Kvc::SouthEast: return 8;
        case Kvc::SouthWest: return 6;
        case Kvc::NorthWest: return 4;
        default: return 0;
    }
}

}

OutputMessagePtr ProtocolGame::requestOf(uint8_t opcode)
{
    if (!m_request || m_request.use_count() > 1)
        m_request = std::make_shared<OutputMessage>();
    else
        m_request->reset();
    m_request->addU8(opcode);
    return m_request;
}

void ProtocolGame::addPosition(const OutputMessagePtr& message, const Position& position)
{
    message->addU16(static_cast<uint16_t>(position.x));
    message->addU16(static_cast<uint16_t>(position.y));
    message->addU8(static_cast<uint8_t>(position.z));
}

void ProtocolGame::addThing(const OutputMessagePtr& message, const Position& position, uint16_t thingId, uint8_t stackPos)
{
    addPosition(message, position);
    message->addU16(thingId);
    message->addU8(stackPos);
}

void ProtocolGame::addCount(const OutputMessagePtr& message, uint32_t count, bool wide)
{
    // A count the field cannot hold is sent as the most it can, never as its low bits.
    if (wide)
        message->addU16(static_cast<uint16_t>(std::min<uint32_t>(count, std::numeric_limits<uint16_t>::max())));
    else
        message->addU8(static_cast<uint8_t>(std::min<uint32_t>(count, std::numeric_limits<uint8_t>::max())));
}

void ProtocolGame::sendOpcode(uint8_t opcode) { send(requestOf(opcode)); }

void ProtocolGame::sendWalkNorth() { sendOpcode(clientop::WalkNorth); }
void ProtocolGame::sendWalkEast() { sendOpcode(clientop::WalkEast); }
void ProtocolGame::sendWalkSouth() { sendOpcode(clientop::WalkSouth); }
void ProtocolGame::sendWalkWest() { sendOpcode(clientop::WalkWest); }
void ProtocolGame::sendWalkNorthEast() { sendOpcode(clientop::WalkNorthEast); }
void ProtocolGame::sendWalkSouthEast() { sendOpcode(clientop::WalkSouthEast); }
void ProtocolGame::sendWalkSouthWest() { sendOpcode(clientop::WalkSouthWest); }
void ProtocolGame::sendWalkNorthWest() { sendOpcode(clientop::WalkNorthWest); }
void ProtocolGame::sendTurnNorth() { sendOpcode(clientop::TurnNorth); }
void ProtocolGame::sendTurnEast() { sendOpcode(clientop::TurnEast); }
void ProtocolGame::sendTurnSouth() { sendOpcode(clientop::TurnSouth); }
void ProtocolGame::sendTurnWest() { sendOpcode(clientop::TurnWest); }
void ProtocolGame::sendStop() { sendOpcode(clientop::Stop); }
void ProtocolGame::sendCancelAttackAndFollow() { sendOpcode(clientop::CancelAttackAndFollow); }

void ProtocolGame::sendChangeMapAwareRange(uint8_t xRange, uint8_t yRange)
{
    if (!g_game.getFeature(Kvc::GameChangeMapAwareRange))
        return;
    const auto message = requestOf(clientop::ChangeMapAwareRange);
    message->addU8(xRange);
    message->addU8(yRange);
    send(message);
}

void ProtocolGame::sendAutoWalk(const std::vector<Kvc::Direction>& path)
{
    const auto message = requestOf(clientop::AutoWalk);
    message->addU8(static_cast<uint8_t>(path.size()));
    for (const Kvc::Direction direction : path)
        message->addU8(stepCodeOf(direction));
    send(message);
}

void ProtocolGame::sendTutorialChangeVocation(uint8_t vocation) { sendU8Request(clientop::TutorialChangeVocation, vocation); }

void ProtocolGame::sendGmTeleport(const Position& position)
{
    const auto message = requestOf(clientop::GmTeleport);
    addPosition(message, position);
    send(message);
}

void ProtocolGame::sendStartOfflineTraining(uint8_t skill)
{
    if (skill > LastTrainingSkill)
        return;
    sendU8Request(clientop::StartOfflineTraining, skill);
}

void ProtocolGame::sendEquipItemWithTier(uint16_t itemId, uint8_t tier)
{
    const auto message = requestOf(clientop::EquipItem);
    message->addU16(itemId);
    message->addU8(tier);
    send(message);
}

void ProtocolGame::sendEquipItemWithCountOrSubType(uint16_t itemId, uint16_t countOrSubType)
{
    const auto message = requestOf(clientop::EquipItem);
    message->addU16(itemId);
    addCount(message, countOrSubType, g_game.getFeature(Kvc::GameCountU16));
    send(message);
}

void ProtocolGame::sendMove(const Position& from, uint16_t thingId, uint8_t stackPos, const Position& to, uint16_t count)
{
    const auto message = requestOf(clientop::Move);
    addThing(message, from, thingId, stackPos);
    addPosition(message, to);
    addCount(message, count, g_game.getFeature(Kvc::GameCountU16));
    send(message);
}

void ProtocolGame::sendUseItem(const Position& position, uint16_t itemId, uint8_t stackPos, uint8_t index)
{
    const auto message = requestOf(clientop::UseItem);
    addThing(message, position, itemId, stackPos);
    message->addU8(index);
    send(message);
}

void ProtocolGame::sendUseItemWith(const Position& from, uint16_t itemId, uint8_t fromStackPos, const Position& to,
                                   uint16_t toThingId, uint8_t toStackPos)
{
    const auto message = requestOf(clientop::UseItemWith);
    addThing(message, from, itemId, fromStackPos);
    addThing(message, to, toThingId, toStackPos);
    send(message);
}

void ProtocolGame::sendUseOnCreature(const Position& from, uint16_t itemId, uint8_t fromStackPos, uint32_t creatureId)
{
    const auto message = requestOf(clientop::UseOnCreature);
    addThing(message, from, itemId, fromStackPos);
    message->addU32(creatureId);
    send(message);
}

void ProtocolGame::sendThingRequest(uint8_t opcode, const Position& position, uint16_t thingId, uint8_t stackPos)
{
    const auto message = requestOf(opcode);
    addThing(message, position, thingId, stackPos);
    send(message);
}

void ProtocolGame::sendRotateItem(const Position& position, uint16_t thingId, uint8_t stackPos)
{
    sendThingRequest(clientop::RotateItem, position, thingId, stackPos);
}

void ProtocolGame::sendWrapItem(const Position& position, uint16_t thingId, uint8_t stackPos)
{
    sendThingRequest(clientop::WrapItem, position, thingId, stackPos);
}

void ProtocolGame::sendLook(const Position& position, uint16_t thingId, uint8_t stackPos)
{
    sendThingRequest(clientop::Look, position, thingId, stackPos);
}

void ProtocolGame::sendU8Request(uint8_t opcode, uint8_t value)
{
    const auto message = requestOf(opcode);
    message->addU8(value);
    send(message);
}

void ProtocolGame::sendU16Request(uint8_t opcode, uint16_t value)
{
    const auto message = requestOf(opcode);
    message->addU16(value);
    send(message);
}

void ProtocolGame::sendU32Request(uint8_t opcode, uint32_t value)
{
    const auto message = requestOf(opcode);
    message->addU32(value);
    send(message);
}

void ProtocolGame::sendStringRequest(uint8_t opcode, const std::string& text)
{
    const auto message = requestOf(opcode);
    message->addString(text);
    send(message);
}

void ProtocolGame::sendLookCreature(uint32_t creatureId) { sendU32Request(clientop::LookCreature, creatureId); }

void ProtocolGame::sendTargetRequest(uint8_t opcode, uint32_t creatureId, uint32_t sequence)
{
    const auto message = requestOf(opcode);
    message->addU32(creatureId);
    if (g_game.getFeature(Kvc::GameAttackSeq))
        message->addU32(sequence);
    send(message);
}

void ProtocolGame::sendAttack(uint32_t creatureId, uint32_t sequence) { sendTargetRequest(clientop::Attack, creatureId, sequence); }

void ProtocolGame::sendFollow(uint32_t creatureId, uint32_t sequence) { sendTargetRequest(clientop::Follow, creatureId, sequence); }

void ProtocolGame::sendMountStatus(bool mount)
{
    if (!g_game.getFeature(Kvc::GamePlayerMounts)) {
        g_logger.error("ProtocolGame::sendMountStatus does not support the current protocol.");
        return;
    }
    sendU8Request(clientop::Mount, mount ? 1 : 0);
}
