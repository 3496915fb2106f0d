#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The window of an NPC conversation, as the server sends it: the NPCs
// taking part and the answers offered as buttons.
struct NpcChatButton
{
    uint16_t id{ 0 };
    std::string text;
};

struct NpcChatWindowData
{
    std::vector<uint32_t> npcIds;
    std::vector<NpcChatButton> buttons;
};
