#include "game/protocol/core/protocolgame.h"

#include "app/core/logger.h"
#include "game/session/game.h"
#include "net/gamefeature.h"
#include "net/outputmessage.h"

#include <limits>

namespace {

namespace clientop {
constexpr uint8_t PartyAnalyzerAction = 0x2B;
constexpr uint8_t Typing = 0x38;
constexpr uint8_t Talk = 0x96;
constexpr uint8_t RequestChannels = 0x97;
constexpr uint8_t JoinChannel = 0x98;
constexpr uint8_t LeaveChannel = 0x99;
constexpr uint8_t OpenPrivateChannel = 0x9A;
constexpr uint8_t CloseNpcChannel = 0x9E;
constexpr uint8_t InviteToParty = 0xA3;
constexpr uint8_t JoinParty = 0xA4;
constexpr uint8_t RevokeInvitation = 0xA5;
constexpr uint8_t PassLeadership = 0xA6;
constexpr uint8_t LeaveParty = 0xA7;
constexpr uint8_t ShareExperience = 0xA8;
constexpr uint8_t OpenOwnChannel = 0xAA;
constexpr uint8_t InviteToOwnChannel = 0xAB;
constexpr uint8_t ExcludeFromOwnChannel = 0xAC;
constexpr uint8_t AddVip = 0xDC;
constexpr uint8_t RemoveVip = 0xDD;
constexpr uint8_t EditVip = 0xDE;
constexpr uint8_t EditVipGroups = 0xDF;
}

constexpr size_t MaxTalkLength = 255;
constexpr uint8_t UntranslatedMode = 255;

bool talksOnChannel(Kvc::MessageMode mode)
{
    using enum Kvc::MessageMode;
    return mode == ChannelManagement || mode == Channel || mode == ChannelHighlight || mode == GamemasterChannel;
}

bool talksToReceiver(Kvc::MessageMode mode)
{
    using enum Kvc::MessageMode;
    return mode == PrivateTo || mode == GamemasterPrivateTo || mode == RVRAnswer;
}

}

void ProtocolGame::sendTyping(bool typing) { sendU8Request(clientop::Typing, typing ? 1 : 0); }

void ProtocolGame::sendTalk(Kvc::MessageMode mode, uint16_t channelId, const std::string& receiver, const std::string& text)
{
    if (text.empty())
        return;
    if (text.size() > MaxTalkLength) {
        g_logger.traceError("message too large");
        return;
    }
    const auto message = requestOf(clientop::Talk);
    const int serverMode = translateMessageModeToServer(static_cast<uint8_t>(mode));
    message->addU8(serverMode < 0 ? UntranslatedMode : static_cast<uint8_t>(serverMode));
    if (talksOnChannel(mode))
        message->addU16(channelId);
    else if (talksToReceiver(mode))
        message->addString(receiver);
    message->addString(text);
    send(message);
}

void ProtocolGame::sendRequestChannels() { sendOpcode(clientop::RequestChannels); }
void ProtocolGame::sendJoinChannel(uint16_t channelId) { sendU16Request(clientop::JoinChannel, channelId); }
void ProtocolGame::sendLeaveChannel(uint16_t channelId) { sendU16Request(clientop::LeaveChannel, channelId); }
void ProtocolGame::sendOpenPrivateChannel(const std::string& name) { sendStringRequest(clientop::OpenPrivateChannel, name); }
void ProtocolGame::sendCloseNpcChannel() { sendOpcode(clientop::CloseNpcChannel); }
void ProtocolGame::sendInviteToParty(uint32_t creatureId) { sendU32Request(clientop::InviteToParty, creatureId); }
void ProtocolGame::sendJoinParty(uint32_t creatureId) { sendU32Request(clientop::JoinParty, creatureId); }
void ProtocolGame::sendRevokeInvitation(uint32_t creatureId) { sendU32Request(clientop::RevokeInvitation, creatureId); }
void ProtocolGame::sendPassLeadership(uint32_t creatureId) { sendU32Request(clientop::PassLeadership, creatureId); }
void ProtocolGame::sendLeaveParty() { sendOpcode(clientop::LeaveParty); }
void ProtocolGame::sendOpenOwnChannel() { sendOpcode(clientop::OpenOwnChannel); }
void ProtocolGame::sendInviteToOwnChannel(const std::string& name) { sendStringRequest(clientop::InviteToOwnChannel, name); }
void ProtocolGame::sendExcludeFromOwnChannel(const std::string& name) { sendStringRequest(clientop::ExcludeFromOwnChannel, name); }
void ProtocolGame::sendAddVip(const std::string& name) { sendStringRequest(clientop::AddVip, name); }
void ProtocolGame::sendRemoveVip(uint32_t playerId) { sendU32Request(clientop::RemoveVip, playerId); }

void ProtocolGame::sendShareExperience(bool active)
{
    const auto message = requestOf(clientop::ShareExperience);
    message->addU8(active ? 1 : 0);
    if (g_game.getClientVersion() < 910)
        message->addU8(0);
    send(message);
}

void ProtocolGame::sendEditVip(uint32_t playerId, const std::string& description, uint32_t iconId, bool notifyLogin,
                               const Bytes& groupIds)
{
    const bool groups = g_game.getFeature(Kvc::GameVipGroups);
    // The count is one byte: a longer list would tell the server fewer ids than follow.
    if (groups && groupIds.size() > std::numeric_limits<uint8_t>::max()) {
        g_logger.error("ProtocolGame::sendEditVip: too many groups");
        return;
    }
    const auto message = requestOf(clientop::EditVip);
    message->addU32(playerId);
    message->addString(description);
    message->addU32(iconId);
    message->addU8(notifyLogin ? 1 : 0);
    if (groups) {
        message->addU8(static_cast<uint8_t>(groupIds.size()));
        for (const uint8_t id : groupIds)
            message->addU8(id);
    }
    send(message);
}

void ProtocolGame::sendEditVipGroups(Kvc::GroupsEditInfoType_t type, uint8_t groupId, const std::string& name)
{
    if (type != Kvc::VipGroupAdd && type != Kvc::VipGroupEdit && type != Kvc::VipGroupRemove)
        return;
    const auto message = requestOf(clientop::EditVipGroups);
    message->addU8(type);
    if (type != Kvc::VipGroupAdd)
        message->addU8(groupId);
    if (type != Kvc::VipGroupRemove)
        message->addString(name);
    send(message);
}

void ProtocolGame::sendPartyAnalyzerAction(uint8_t action, const std::vector<std::pair<uint16_t, uint64_t>>& /*prices*/)
{
    sendU8Request(clientop::PartyAnalyzerAction, action);
}
