#include "game/protocol/core/protocolgame.h"

#include "game/luavalues/chatluavalues.h"
#include "game/session/game.h"
#include "game/base/gameenums.h"
#include "net/gamefeature.h"
#include "net/inputmessage.h"
#include "script/luaglobalfield.h"

#include <string>
#include <vector>

// Counts are never reserved: a count the bytes left cannot hold fails on
// the read instead of allocating for it.

namespace {

struct ChannelHeader
{
    uint16_t id{ 0 };
    std::string name;
};

// The player lists that may follow are read past: scripts ask for them again.
ChannelHeader readChannel(const InputMessagePtr& message)
{
    ChannelHeader channel;
    channel.id = message->getU16();
    channel.name = message->getString();
    if (!g_game.getFeature(Kvc::GameChannelPlayerList))
        return channel;
    for (int list = 0; list < 2; ++list) {
        const uint16_t count = message->getU16();
        for (uint16_t i = 0; i < count; ++i)
            message->getString();
    }
    return channel;
}

} // namespace

void ProtocolGame::parseChannels(const InputMessagePtr& message)
{
    const uint8_t count = message->getU8();
    std::vector<Game::Channel> channels;
    for (uint8_t i = 0; i < count; ++i) {
        Game::Channel& channel = channels.emplace_back();
        channel.id = message->getU16();
        channel.name = message->getString();
    }
    g_game.processChannelList(channels);
}

void ProtocolGame::parseOpenChannel(const InputMessagePtr& message)
{
    const ChannelHeader channel = readChannel(message);
    g_game.processOpenChannel(channel.id, channel.name);
}

void ProtocolGame::parseOpenPrivateChannel(const InputMessagePtr& message)
{
    g_game.processOpenPrivateChannel(g_game.formatCreatureName(message->getString()));
}

void ProtocolGame::parseOpenOwnChannel(const InputMessagePtr& message)
{
    const ChannelHeader channel = readChannel(message);
    g_game.processOpenOwnPrivateChannel(channel.id, channel.name);
}

void ProtocolGame::parseChannelEvent(const InputMessagePtr& message)
{
    const uint16_t channelId = message->getU16();
    const std::string name = message->getString();
    const uint8_t type = message->getU8();
    g_lua.callGlobalField("g_game", "onChannelEvent", channelId, name, type);
}

void ProtocolGame::parseNpcChatWindow(const InputMessagePtr& message)
{
    if (message->getU8() != 0) {
        g_lua.callGlobalField("g_game", "onNpcChatWindowClose");
        return;
    }
    NpcChatWindowData data;
    const uint8_t ids = message->getU8();
    for (uint8_t i = 0; i < ids; ++i)
        data.npcIds.push_back(message->getU32());
    const uint8_t buttons = message->getU8();
    for (uint8_t i = 0; i < buttons; ++i) {
        NpcChatButton& button = data.buttons.emplace_back();
        button.id = message->getU8();
        button.text = message->getString();
    }
    g_lua.callGlobalField("g_game", "onNpcChatWindow", data);
}

void ProtocolGame::parseVipAdd(const InputMessagePtr& message)
{
    const uint32_t id = message->getU32();
    const std::string name = g_game.formatCreatureName(message->getString());
    std::string description;
    uint32_t iconId = 0;
    bool notify = false;
    if (g_game.getFeature(Kvc::GameAdditionalVipInfo)) {
        description = message->getString();
        iconId = message->getU32();
        notify = message->getU8() != 0;
    }
    const uint8_t state = message->getU8();
    std::vector<uint8_t> groups;
    if (g_game.getFeature(Kvc::GameVipGroups)) {
        const uint8_t count = message->getU8();
        for (uint8_t i = 0; i < count; ++i)
            groups.push_back(message->getU8());
    }
    g_game.processVipAdd(id, name, state, description, static_cast<int>(iconId), notify, groups);
}

void ProtocolGame::parseVipState(const InputMessagePtr& message)
{
    const uint32_t id = message->getU32();
    const uint8_t state =
        g_game.getFeature(Kvc::GameLoginPending) ? message->getU8() : static_cast<uint8_t>(Kvc::VipState::Online);
    g_game.processVipStateChange(id, state);
}

// With VIP groups the byte carries the group list instead of a logout.
void ProtocolGame::parseVipLogout(const InputMessagePtr& message)
{
    if (!g_game.getFeature(Kvc::GameVipGroups)) {
        g_game.processVipStateChange(message->getU32(), static_cast<uint8_t>(Kvc::VipState::Offline));
        return;
    }
    const uint8_t count = message->getU8();
    std::vector<Game::VipGroup> groups;
    for (uint8_t i = 0; i < count; ++i) {
        const uint8_t groupId = message->getU8();
        const std::string name = message->getString();
        groups.emplace_back(groupId, name, message->getU8() != 0);
    }
    const uint8_t groupsLeft = message->getU8();
    g_game.processVipGroupChange(groups, groupsLeft);
}
