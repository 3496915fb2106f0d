#pragma once

#include "game/records/chatrecords.h"

// {npcIds = {...}, buttons = {{id = ..., text = ...}, ...}}; ids are numbers.
int push_luavalue(const NpcChatButton& button);
int push_luavalue(const NpcChatWindowData& data);
