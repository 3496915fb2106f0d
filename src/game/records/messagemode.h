#pragma once

#include <cstdint>

namespace Kvc {

// The client's numbering of message modes; servers number them per protocol generation.
enum class MessageMode : uint8_t
{
    None = 0,
    Say = 1,
    Whisper = 2,
    Yell = 3,
    PrivateFrom = 4,
    PrivateTo = 5,
    ChannelManagement = 6,
    Channel = 7,
    ChannelHighlight = 8,
    Spell = 9,
    NpcFrom = 10,
    NpcTo = 11,
    GamemasterBroadcast = 12,
    GamemasterChannel = 13,
    GamemasterPrivateFrom = 14,
    GamemasterPrivateTo = 15,
    Login = 16,
    Warning = 17,
    Game = 18,
    Failure = 19,
    Look = 20,
    DamageDealed = 21,
    DamageReceived = 22,
    Heal = 23,
    Exp = 24,
    DamageOthers = 25,
    HealOthers = 26,
    ExpOthers = 27,
    Status = 28,
    Loot = 29,
    TradeNpc = 30,
    Guild = 31,
    PartyManagement = 32,
    Party = 33,
    BarkLow = 34,
    BarkLoud = 35,
    Report = 36,
    HotkeyUse = 37,
    TutorialHint = 38,
    Thankyou = 39,
    Market = 40,
    Mana = 41,
    BeyondLast = 42,
    MonsterYell = 43,
    MonsterSay = 44,
    Red = 45,
    Blue = 46,
    RVRChannel = 47,
    RVRAnswer = 48,
    RVRContinue = 49,
    GameHighlight = 50,
    NpcFromStartBlock = 51,
    Attention = 52,
    BoostedCreature = 53,
    OfflineTrainning = 54,
    Transaction = 55,
    Potion = 56,
    ValuableLoot = 57, // display only, never translated
    Invalid = 255
};

} // namespace Kvc

// Replaces the whole table with the column of the protocol version (empty below 740).
void buildMessageModesMap(int protocolVersion);
// -1 where the mode has no server value.
int translateMessageModeToServer(uint8_t mode);
// -1 where no client mode has this server value.
int translateMessageModeFromServer(uint8_t serverMode);
