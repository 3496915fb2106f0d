#pragma once

#include <string>

// The player's sound options, copied from the scripts' settings so that a
// protocol sound's decision costs no settings lookup.
struct SoundSettings
{
    // Reads every option again; a missing or unreadable one gets its default.
    void refresh();

    // Leading sign and digits, blanks around; the default otherwise.
    static int readIntSetting(const std::string& key, int defaultValue);
    // "true" and "1", "false" and "0", in any case, blanks around.
    static bool readBoolSetting(const std::string& key, bool defaultValue);

    int battleSoundOwnBattle{ 100 };
    int battleSoundOtherPlayers{ 100 };
    int battleSoundCreature{ 100 };
    int soundItems{ 100 };
    int soundEventVolume{ 100 };
    int soundUI{ 100 };
    int soundAmbience{ 100 };

    bool battleSoundOwnBattleSubChannelsAttack{ true };
    bool battleSoundOwnBattleSoundSubChannelsHealing{ true };
    bool battleSoundOwnBattleSoundSubChannelsSupport{ true };
    bool battleSoundOwnBattleSoundSubChannelsWeapons{ true };
    bool battleSoundOtherPlayersSubChannelsAttack{ true };
    bool battleSoundOtherPlayersSubChannelsHealing{ true };
    bool battleSoundOtherPlayersSubChannelsSupport{ true };
    bool battleSoundOtherPlayersSubChannelsWeapons{ true };
    bool battleSoundCreatureSubChannelsNoises{ true };
    bool battleSoundCreatureSubChannelsNoisesDeath{ true };
    bool battleSoundCreatureSubChannelsAttacksAndSpells{ true };
    bool soundFoodAndBeverages{ true };
    bool soundMoveItem{ true };
    bool soundUIsubChannelsInteractions{ true };
    bool soundUIsubChannelsJoinLeaveParty{ true };
    bool soundUIsubChannelsVipLoginLogout{ true };
    bool soundNotificationConsoleMessages{ true };
    bool soundNotificationsubChannelsParty{ true };
    bool soundNotificationsubChannelsGuild{ true };
    bool soundNotificationsubChannelsLocalChat{ true };
    bool soundNotificationsubChannelsPrivateMessages{ true };
    bool soundNotificationsubChannelsNPC{ true };
    bool soundNotificationsubChannelsGlobal{ true };
    bool soundNotificationsubChannelsTeamFinder{ true };
    bool soundNotificationsubChannelsRaidAnnouncements{ true };
    bool soundNotificationsubChannelsSystemAnnouncements{ true };
};
