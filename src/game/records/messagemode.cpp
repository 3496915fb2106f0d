#include "game/records/messagemode.h"

#include <array>

namespace {

constexpr int ColumnCount = 7;
constexpr int TranslatedModes = 57;

// Server values of each client mode by protocol column (740, 840, 861, 900,
// 1036, 1041, 1055 and up); -1 where the mode has none.
constexpr std::array<std::array<int8_t, ColumnCount>, TranslatedModes> ServerModes{ {
    {  0,  0,  0,  0,  0,  0,  0 }, // None
    {  1,  1,  1,  1,  1,  1,  1 }, // Say
    {  2,  2,  2,  2,  2,  2,  2 }, // Whisper
    {  3,  3,  3,  3,  3,  3,  3 }, // Yell
    {  4,  6,  6,  4,  4,  4,  4 }, // PrivateFrom
    {  4,  6,  6,  5,  5,  5,  5 }, // PrivateTo
    { -1,  8,  8,  6,  6,  6,  6 }, // ChannelManagement
    {  5,  7,  7,  7,  7,  7,  7 }, // Channel
    { 12, 15, 12,  8,  8,  8,  8 }, // ChannelHighlight
    { -1, -1, -1,  9,  9,  9,  9 }, // Spell
    { -1, -1,  5, 10, 10, 11, 11 }, // NpcFrom
    { -1,  4,  4, 11, 12, 12, 12 }, // NpcTo
    {  9, 12,  9, 12, 13, 13, 13 }, // GamemasterBroadcast
    { 10, 13, 10, 13, 14, 14, 14 }, // GamemasterChannel
    { 11, 14, 11, 14, 15, 15, 15 }, // GamemasterPrivateFrom
    { 11, 14, 11, 15, 16, 16, 16 }, // GamemasterPrivateTo
    { 20, 23, 17, 16, 17, 17, 17 }, // Login
    { 18, 21, 15, 17, 18, 18, 18 }, // Warning
    { 19, 22, 16, 18, 19, 19, 19 }, // Game
    { 23, 26, 20, 19, 20, 20, 21 }, // Failure
    { 22, 25, 19, 20, 21, 21, 22 }, // Look
    { -1, -1, -1, 21, 22, 22, 23 }, // DamageDealed
    { -1, -1, -1, 22, 23, 23, 24 }, // DamageReceived
    { -1, -1, -1, 23, 24, 24, 25 }, // Heal
    { -1, -1, -1, 24, 25, 25, 26 }, // Exp
    { -1, -1, -1, 25, 26, 26, 27 }, // DamageOthers
    { -1, -1, -1, 26, 27, 27, 28 }, // HealOthers
    { -1, -1, -1, 27, 28, 28, 29 }, // ExpOthers
    { 21, 24, 18, 28, 29, 29, 30 }, // Status
    { -1, -1, -1, 29, 30, 30, 31 }, // Loot
    { -1, -1, -1, 30, 31, 31, 32 }, // TradeNpc
    { -1, -1, -1, 31, 32, 32, 33 }, // Guild
    { -1, -1, -1, 32, 33, 33, 34 }, // PartyManagement
    { -1, -1, -1, 33, 34, 34, 35 }, // Party
    { -1, -1, -1, 34, 35, 35, 36 }, // BarkLow
    { -1, -1, -1, 35, 36, 36, 37 }, // BarkLoud
    { -1, -1, -1, 36, 37, 37, 38 }, // Report
    { -1, -1, -1, 37, 38, 38, 39 }, // HotkeyUse
    { -1, -1, -1, 38, 39, 49, 40 }, // TutorialHint
    { -1, -1, -1, 39, 40, 40, 41 }, // Thankyou
    { -1, -1, -1, 40, 41, 41, 42 }, // Market
    { -1, -1, -1, 41, 42, -1, 43 }, // Mana
    { -1, -1, -1, 42, 43, -1, 44 }, // BeyondLast
    { 17, 20, 14, -1, -1, -1, -1 }, // MonsterYell
    { 16, 19, 13, -1, -1, -1, -1 }, // MonsterSay
    { 25, 18, 22, -1, -1, -1, -1 }, // Red
    { 24, 27, 21, -1, -1, -1, -1 }, // Blue
    {  6,  9, -1, -1, -1, -1, -1 }, // RVRChannel
    {  7, 10, -1, -1, -1, -1, -1 }, // RVRAnswer
    {  8, 11, -1, -1, -1, -1, -1 }, // RVRContinue
    { -1, -1, -1, -1, -1, -1, 20 }, // GameHighlight
    { -1,  5, -1, -1, -1, 10, 10 }, // NpcFromStartBlock
    { -1, -1, -1, -1, -1, -1, 48 }, // Attention
    { -1, -1, -1, -1, -1, -1, 49 }, // BoostedCreature
    { -1, -1, -1, -1, -1, -1, 50 }, // OfflineTrainning
    { -1, -1, -1, -1, -1, -1, 51 }, // Transaction
    { -1, -1, -1, -1, -1, -1, 52 }, // Potion
} };

std::array<int16_t, TranslatedModes> g_toServer = [] {
    std::array<int16_t, TranslatedModes> empty{};
    empty.fill(-1);
    return empty;
}();
std::array<int16_t, 256> g_fromServer = [] {
    std::array<int16_t, 256> empty{};
    empty.fill(-1);
    return empty;
}();

int columnOf(int version)
{
    if (version < 740)
        return -1;
    if (version < 840)
        return 0;
    if (version <= 860)
        return 1;
    if (version < 900)
        return 2;
    if (version < 1036)
        return 3;
    if (version < 1041)
        return 4;
    if (version < 1055)
        return 5;
    return 6;
}

} // namespace

void buildMessageModesMap(int protocolVersion)
{
    g_toServer.fill(-1);
    g_fromServer.fill(-1);
    const int column = columnOf(protocolVersion);
    if (column < 0)
        return;
    for (int mode = 0; mode < TranslatedModes; ++mode) {
        const int server = ServerModes[mode][column];
        if (server < 0)
            continue;
        g_toServer[mode] = static_cast<int16_t>(server);
        // A shared value answers the first mode, except the gamemaster's
        // private pair, which answers the message sent to the gamemaster.
        const bool gamemasterTo = mode == static_cast<int>(Kvc::MessageMode::GamemasterPrivateTo);
        if (g_fromServer[server] < 0 || gamemasterTo)
            g_fromServer[server] = static_cast<int16_t>(mode);
    }
}

int translateMessageModeToServer(uint8_t mode)
{
    return mode < TranslatedModes ? g_toServer[mode] : -1;
}

int translateMessageModeFromServer(uint8_t serverMode)
{
    return g_fromServer[serverMode];
}
