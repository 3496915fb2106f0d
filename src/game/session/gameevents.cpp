#include "game/session/game.h"

#include "game/objects/container.h"
#include "game/luavalues/gameluavalues.h"
#include "game/objects/item.h"
#include "game/creatures/localplayer.h"
#include "net/gamefeature.h"
#include "script/luaglobalfield.h"

namespace {

template<typename... T>
void raiseGameEvent(std::string_view hook, const T&... values)
{
    g_lua.callGlobalField("g_game", hook, values...);
}

} // namespace

std::string Game::formatCreatureName(const std::string& name) const
{
    std::string formatted = name;
    if (!getFeature(Kvc::GameFormatCreatureName))
        return formatted;
    for (size_t i = 0; i < formatted.size(); ++i) {
        char& c = formatted[i];
        if ((i == 0 || formatted[i - 1] == ' ') && c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return formatted;
}

void Game::processUpdateNeeded(const std::string& signature)
{
    m_loginEndReported = true;
    raiseGameEvent("onUpdateNeeded", signature);
}
void Game::processLoginError(const std::string& error)
{
    m_loginEndReported = true;
    raiseGameEvent("onLoginError", error);
}
void Game::processLoginAdvice(const std::string& message) { raiseGameEvent("onLoginAdvice", message); }
void Game::processLoginWait(const std::string& message, uint8_t seconds)
{
    m_loginEndReported = true;
    raiseGameEvent("onLoginWait", message, seconds);
}
void Game::processSessionEnd(uint8_t reason) { raiseGameEvent("onSessionEnd", reason); }
void Game::processTutorialHint(uint8_t hintId) { raiseGameEvent("onTutorialHint", hintId); }
void Game::processRuleViolationLock() { raiseGameEvent("onRuleViolationLock"); }
void Game::processRuleViolationChannel(uint16_t channelId) { raiseGameEvent("onRuleViolationChannel", channelId); }
void Game::processRuleViolationRemove(const std::string& reporter) { raiseGameEvent("onRuleViolationRemove", reporter); }
void Game::processRuleViolationCancel(const std::string& reporter) { raiseGameEvent("onRuleViolationCancel", reporter); }
void Game::processCloseNpcTrade() { raiseGameEvent("onCloseNpcTrade"); }
void Game::processCloseTrade() { raiseGameEvent("onCloseTrade"); }
void Game::processPlayerHelpers(uint16_t helpers) { raiseGameEvent("onPlayerHelpersUpdate", helpers); }
void Game::processTextMessage(Kvc::MessageMode mode, const std::string& text) { raiseGameEvent("onTextMessage", mode, text); }

void Game::processTalk(const std::string& name, uint16_t level, Kvc::MessageMode mode, const std::string& text,
                       uint16_t channelId, const Position& position)
{
    raiseGameEvent("onTalk", name, level, mode, text, channelId, position);
}

void Game::processOpenChannel(uint16_t channelId, const std::string& name) { raiseGameEvent("onOpenChannel", channelId, name); }
void Game::processOpenPrivateChannel(const std::string& name) { raiseGameEvent("onOpenPrivateChannel", name); }

void Game::processOpenOwnPrivateChannel(uint16_t channelId, const std::string& name)
{
    raiseGameEvent("onOpenOwnPrivateChannel", channelId, name);
}

void Game::processCloseChannel(uint16_t channelId) { raiseGameEvent("onCloseChannel", channelId); }
void Game::processChannelList(const std::vector<Channel>& channels) { raiseGameEvent("onChannelList", channels); }

void Game::processAddAutomapFlag(const Position& position, uint8_t icon, const std::string& description)
{
    raiseGameEvent("onAddAutomapFlag", position, icon, description);
}

void Game::processRemoveAutomapFlag(const Position& position, uint8_t icon, const std::string& description)
{
    raiseGameEvent("onRemoveAutomapFlag", position, icon, description);
}

void Game::processEditText(uint32_t windowId, uint16_t itemId, uint16_t maxLength, const std::string& text,
                           const std::string& writer, const std::string& date)
{
    raiseGameEvent("onEditText", windowId, itemId, maxLength, text, writer, date);
}

void Game::processEditList(uint32_t windowId, uint8_t doorId, const std::string& text) { raiseGameEvent("onEditList", windowId, doorId, text); }
void Game::processInspectionState(uint32_t creatureId, uint8_t state) { raiseGameEvent("onInspectionState", creatureId, state); }

void Game::processCyclopediaCharacterInspection(const CharacterInspectionData& data)
{
    raiseGameEvent("onParseCyclopediaCharacterInspection", data);
}

void Game::processPlayerModes(Kvc::FightModes fightMode, Kvc::ChaseModes chaseMode, bool safeFight, Kvc::PVPModes pvpMode)
{
    m_fightMode = fightMode;
    m_chaseMode = chaseMode;
    m_safeFight = safeFight;
    m_pvpMode = pvpMode;
    raiseGameEvent("onFightModeChange", fightMode);
    raiseGameEvent("onChaseModeChange", chaseMode);
    raiseGameEvent("onSafeFightChange", safeFight);
    raiseGameEvent("onPVPModeChange", pvpMode);
}

void Game::processOpenPvpSituationsChange(uint8_t count)
{
    if (!canAct() || count == m_openPvpSituations)
        return;
    m_openPvpSituations = count;
    raiseGameEvent("onOpenPvpSituationsChange", count);
}

void Game::processUnjustifiedStats(const UnjustifiedPoints& points)
{
    if (!canAct() || !getFeature(Kvc::GameUnjustifiedPoints) || points == m_unjustifiedPoints)
        return;
    m_unjustifiedPoints = points;
    raiseGameEvent("onUnjustifiedPointsChange", points);
}

void Game::processGMActions(const std::vector<uint8_t>& actions)
{
    m_gmActions = actions;
    raiseGameEvent("onGMActions", actions);
}

void Game::processPlayerGoods(uint64_t money, const PlayerGoods& goods) { raiseGameEvent("onPlayerGoods", money, goods); }

void Game::processInventoryChange(Kvc::InventorySlot slot, const ItemPtr& item)
{
    if (item)
        item->setPosition(Position(65535, slot, 0));
    if (m_localPlayer)
        m_localPlayer->setInventoryItem(slot, item);
}

void Game::processOpenContainer(uint8_t id, const ItemPtr& containerItem, const std::string& name, uint8_t capacity,
                                bool hasParent, const std::vector<ItemPtr>& items, bool unlocked, bool hasPages, uint16_t size,
                                uint16_t firstIndex)
{
    const auto container = std::make_shared<Container>(id, capacity, name, containerItem, hasParent, unlocked, hasPages, size,
                                                       firstIndex);
    const ContainerPtr previous = std::exchange(m_containers[id], container);
    container->onAddItems(items);
    container->onOpen(previous);
    if (previous)
        previous->onClose();
}

void Game::processCloseContainer(uint8_t id)
{
    const ContainerPtr container = getContainer(id);
    if (!container)
        return;
    m_containers.erase(id);
    container->onClose();
}

void Game::processContainerAddItem(uint8_t id, const ItemPtr& item, uint16_t slot)
{
    if (const ContainerPtr container = getContainer(id))
        container->onAddItem(item, slot);
}

void Game::processContainerUpdateItem(uint8_t id, uint16_t slot, const ItemPtr& item)
{
    if (const ContainerPtr container = getContainer(id))
        container->onUpdateItem(slot, item);
}

void Game::processContainerRemoveItem(uint8_t id, uint16_t slot, const ItemPtr& lastItem)
{
    if (const ContainerPtr container = getContainer(id))
        container->onRemoveItem(slot, lastItem);
}

void Game::processVipAdd(uint32_t id, const std::string& name, uint32_t status, const std::string& description, int iconId,
                         bool notifyLogin, const std::vector<uint8_t>& groups)
{
    m_vips[id] = Vip{ name, status, description, iconId, notifyLogin, groups };
    raiseGameEvent("onAddVip", id, name, status, description, iconId, notifyLogin, groups);
}

void Game::processVipStateChange(uint32_t id, uint32_t status)
{
    Vip& vip = m_vips[id];
    vip.status = status;
    raiseGameEvent("onVipStateChange", id, status, vip.groups);
}

void Game::processVipGroupChange(const std::vector<VipGroup>& groups, uint8_t groupsLeft)
{
    raiseGameEvent("onVipGroupChange", groups, groupsLeft);
}

ContainerPtr Game::getContainer(int id) const
{
    const auto it = m_containers.find(id);
    return it != m_containers.end() ? it->second : nullptr;
}

void Game::setContainer(int id, const ContainerPtr& container)
{
    m_containers[id] = container;
}
