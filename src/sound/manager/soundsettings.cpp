#include "sound/manager/soundsettings.h"

#include "app/stdext/string.h"
#include "resources/config/configmanager.h"

#include <stdexcept>

namespace {

std::string settingText(const std::string& key)
{
    const ConfigPtr settings = g_configs.getSettings();
    std::string text = settings ? settings->getValue(key) : std::string();
    stdext::trim(text);
    return text;
}

}

int SoundSettings::readIntSetting(const std::string& key, int defaultValue)
{
    const std::string text = settingText(key);
    if (text.empty())
        return defaultValue;
    try {
        return std::stoi(text, nullptr, 10);
    } catch (const std::logic_error&) {
        return defaultValue;
    }
}

bool SoundSettings::readBoolSetting(const std::string& key, bool defaultValue)
{
    std::string text = settingText(key);
    stdext::tolower(text);
    if (text == "true" || text == "1")
        return true;
    if (text == "false" || text == "0")
        return false;
    return defaultValue;
}

void SoundSettings::refresh()
{
    battleSoundOwnBattle = readIntSetting("battleSoundOwnBattle", 100);
    battleSoundOtherPlayers = readIntSetting("battleSoundOtherPlayers", 100);
    battleSoundCreature = readIntSetting("battleSoundCreature", 100);
    soundItems = readIntSetting("soundItems", 100);
    soundEventVolume = readIntSetting("soundEventVolume", 100);
    soundUI = readIntSetting("soundUI", 100);
    soundAmbience = readIntSetting("soundAmbience", 100);

    battleSoundOwnBattleSubChannelsAttack = readBoolSetting("battleSoundOwnBattleSubChannelsAttack", true);
    battleSoundOwnBattleSoundSubChannelsHealing = readBoolSetting("battleSoundOwnBattleSoundSubChannelsHealing", true);
    battleSoundOwnBattleSoundSubChannelsSupport = readBoolSetting("battleSoundOwnBattleSoundSubChannelsSupport", true);
    battleSoundOwnBattleSoundSubChannelsWeapons = readBoolSetting("battleSoundOwnBattleSoundSubChannelsWeapons", true);
    battleSoundOtherPlayersSubChannelsAttack = readBoolSetting("battleSoundOtherPlayersSubChannelsAttack", true);
    battleSoundOtherPlayersSubChannelsHealing = readBoolSetting("battleSoundOtherPlayersSubChannelsHealing", true);
    battleSoundOtherPlayersSubChannelsSupport = readBoolSetting("battleSoundOtherPlayersSubChannelsSupport", true);
    battleSoundOtherPlayersSubChannelsWeapons = readBoolSetting("battleSoundOtherPlayersSubChannelsWeapons", true);
    battleSoundCreatureSubChannelsNoises = readBoolSetting("battleSoundCreatureSubChannelsNoises", true);
    battleSoundCreatureSubChannelsNoisesDeath = readBoolSetting("battleSoundCreatureSubChannelsNoisesDeath", true);
    battleSoundCreatureSubChannelsAttacksAndSpells = readBoolSetting("battleSoundCreatureSubChannelsAttacksAndSpells", true);
    soundFoodAndBeverages = readBoolSetting("soundFoodAndBeverages", true);
    soundMoveItem = readBoolSetting("soundMoveItem", true);
    soundUIsubChannelsInteractions = readBoolSetting("soundUIsubChannelsInteractions", true);
    soundUIsubChannelsJoinLeaveParty = readBoolSetting("soundUIsubChannelsJoinLeaveParty", true);
    soundUIsubChannelsVipLoginLogout = readBoolSetting("soundUIsubChannelsVipLoginLogout", true);
    // The interface notification switch is the console messages' default.
    const bool interactions = readBoolSetting("soundNotificationUIInteractions", true);
    soundNotificationConsoleMessages = readBoolSetting("soundNotificationConsoleMessages", interactions);
    soundNotificationsubChannelsParty = readBoolSetting("soundNotificationsubChannelsParty", true);
    soundNotificationsubChannelsGuild = readBoolSetting("soundNotificationsubChannelsGuild", true);
    soundNotificationsubChannelsLocalChat = readBoolSetting("soundNotificationsubChannelsLocalChat", true);
    soundNotificationsubChannelsPrivateMessages = readBoolSetting("soundNotificationsubChannelsPrivateMessages", true);
    soundNotificationsubChannelsNPC = readBoolSetting("soundNotificationsubChannelsNPC", true);
    soundNotificationsubChannelsGlobal = readBoolSetting("soundNotificationsubChannelsGlobal", true);
    soundNotificationsubChannelsTeamFinder = readBoolSetting("soundNotificationsubChannelsTeamFinder", true);
    soundNotificationsubChannelsRaidAnnouncements = readBoolSetting("soundNotificationsubChannelsRaidAnnouncements", true);
    soundNotificationsubChannelsSystemAnnouncements = readBoolSetting("soundNotificationsubChannelsSystemAnnouncements", true);
}
