#pragma once

#include "game/records/questrecords.h"

#include <vector>

// Script tables of the quest, bosstiary, soulseal and blessing records,
// keyed by their field names. A boss slot's data key is there only when the
// server sent the data.
int push_luavalue(const BosstiaryEntry& entry);
int push_luavalue(const BossSlotData& data);
int push_luavalue(const UnlockedBoss& boss);
int push_luavalue(const BosstiarySlots& slots);
int push_luavalue(const SoulsealEntry& entry);
// The list of every race: the outfit's fields and the stack's room are
// looked at once for the list, not once an entry.
int push_luavalue(const std::vector<SoulsealEntry>& entries);
int push_luavalue(const BlessEntry& entry);
int push_luavalue(const BlessLogEntry& entry);
int push_luavalue(const BlessDialogData& data);
