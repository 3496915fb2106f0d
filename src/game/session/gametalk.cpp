#include "game/session/game.h"

void Game::talk(const std::string& text)
{
    if (canAct() && !text.empty())
        m_protocolGame->sendTalk(Kvc::MessageMode::Say, 0, {}, text);
}

void Game::talkChannel(Kvc::MessageMode mode, uint16_t channelId, const std::string& text)
{
    if (canAct() && !text.empty())
        m_protocolGame->sendTalk(mode, channelId, {}, text);
}

void Game::talkPrivate(Kvc::MessageMode mode, const std::string& receiver, const std::string& text)
{
    if (canAct() && !receiver.empty() && !text.empty())
        m_protocolGame->sendTalk(mode, 0, receiver, text);
}

void Game::removeVip(uint32_t playerId)
{
    if (canAct() && m_vips.erase(playerId) > 0)
        m_protocolGame->sendRemoveVip(playerId);
}

void Game::editVip(uint32_t playerId, const std::string& description, uint32_t iconId, bool notifyLogin,
                   const std::vector<uint8_t>& groupIds)
{
    if (!canAct())
        return;
    const auto it = m_vips.find(playerId);
    if (it == m_vips.end())
        return;
    Vip& vip = it->second;
    vip.description = description;
    vip.iconId = static_cast<int>(iconId);
    vip.notifyLogin = notifyLogin;
    vip.groups = groupIds;
    if (getFeature(Kvc::GameAdditionalVipInfo))
        m_protocolGame->sendEditVip(playerId, description, iconId, notifyLogin,
                                    getFeature(Kvc::GameVipGroups) ? groupIds : std::vector<uint8_t>{});
}
